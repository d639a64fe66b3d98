#pragma once
// What "largon-cli status" prints from one status batch: the terminal's
// clock, the versions and revisions of the control unit and the front panel,
// the mode and condition of the four services with their alarm and warning
// items, the common signal lamps, the four display lines and the configured
// and fitted blocks of the rack's slots — the texts the status panel shows,
// as one JSON object or as aligned text.
#include <QByteArray>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>

class TDeviceImage;

QJsonObject STATUS_JSON(const TDeviceImage& d, const QByteArray& jki);
QString STATUS_TEXT(const TDeviceImage& d, const QByteArray& jki, const QLocale& locale);

// A version byte (× 10) as "5.2"; a revision record (revision × 10, day,
// month, year of the century) as "2.1" and "2015-04-03" (empty for a date
// that is none).
QString VERSION_NUMBER(uint8_t version);
QString REVISION_NUMBER(const std::array<uint8_t, 4>& rev);
QString REVISION_DATE(const std::array<uint8_t, 4>& rev);
