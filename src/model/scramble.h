#pragma once
// The listing file (".3Tp"): the listing grid saved as text lines, one cell a
// line after a version line, and scrambled with a two-byte XOR key so the
// file is not edited by hand by accident.
//
// A cell's line breaks are escaped so that one cell stays one line:
// a carriage return is written as "-#- " (the form older files use) and a
// line feed as "-#n-". Reading turns both back, so a grid comes back exactly
// as it was saved; a cell holding those marker texts literally cannot.
#include "model/listing.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

inline constexpr std::array<uint8_t, 2> LISTING_FILE_KEY = {0x5C, 0xA3};
inline const QString LISTING_FILE_VERSION = QStringLiteral("Версия 5.1.000");

// The version line, then every cell row by row, line breaks escaped.
QStringList listingGridToLines(const QList<TListRow>& grid);
// The inverse: skips the first line (not checked) and fills rows of six
// cells; a line with an escaped carriage return or line feed makes its row
// double height. At least one row is returned.
QList<TListRow> listingLinesToGrid(const QStringList& lines);

// XORs even bytes with the key's first byte and odd bytes with its second;
// applying it twice gives the input back.
QByteArray scrambleListing(QByteArray data);

// Writes the grid as a listing file; false when the file cannot be written
// (a failed write leaves no file behind).
bool writeListingFile(const QString& path, const QList<TListRow>& grid);
// Reads a listing file into grid; false (grid untouched) when it cannot be read.
bool readListingFile(const QString& path, QList<TListRow>& grid);
