#pragma once
// Configurations compared as the settings listing shows them: the listing of
// an image built as a save builds it, printed as text, and two listings
// compared field by field; also what differs between a block as written and
// as the terminal gave it back.
#include "exchange/blocks.h"
#include "model/listing.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

class TDeviceImage;

// The settings listing of the configuration in the image (LIST_CONFIGURATION),
// as grid rows without the title row and the trailing empty row.
QList<TListRow> CONFIGURATION_ROWS(const TDeviceImage& d, TListing& listing);

// The rows as aligned text: a section on a line of its own, then its
// settings with their values and notes.
QString LISTING_TEXT(const QList<TListRow>& rows);

// One setting that differs: where it is ("section / subsection / setting",
// with a count when a name repeats within its section) and its values in A
// and B; a setting only one side lists has "—" on the other.
struct TListingDiff {
    QString field;
    QString a;
    QString b;
    friend bool operator==(const TListingDiff&, const TListingDiff&) = default;
};
std::vector<TListingDiff> DIFF_LISTINGS(const QList<TListRow>& a, const QList<TListRow>& b);
// "field: a → b", one line each.
QString DIFF_TEXT(const std::vector<TListingDiff>& diffs);

// The settings that differ between a block as written (sent) and as read back
// (got), named as the listing names them, on the image's other records; the
// bytes themselves where the listing shows no difference.
std::vector<TListingDiff> writeDifferences(
    const TDeviceImage& base, TBlockId block, int slot, const QByteArray& sent, const QByteArray& got);
