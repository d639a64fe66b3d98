#pragma once
// Configurations as largon-cli compares them: a parameter archive laid over
// an image of its own (the program's archive loader, unpacking into a
// temporary folder so the home folder is not touched), the settings listing
// of an image built as a save builds it, the listing printed as text, and two
// listings compared field by field.
#include "model/listing.h"

#include <QList>
#include <QString>
#include <vector>

class TDeviceImage;

// A block file of an archive as it was laid over its record: its key and,
// for a slot block, the rack or module slot its copy went into.
struct TArchiveBlock {
    QString key;
    int slot = 0;
    friend bool operator==(const TArchiveBlock&, const TArchiveBlock&) = default;
};

struct TLoadedArchive {
    bool ok = false;
    QString error;               // why the archive was refused
    QList<TArchiveBlock> blocks; // in the order they were loaded
};
// Refuses a missing file, an event, oscillogram or cut archive, a zip that
// does not unpack, and an archive with a block missing or of the wrong size.
TLoadedArchive LOAD_ARCHIVE_IMAGE(const QString& archive, TDeviceImage& d, TListing& listing);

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
