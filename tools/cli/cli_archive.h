#pragma once
// Configurations as largon-cli compares them: a parameter archive laid over
// an image of its own (the program's archive loader, unpacking into a
// temporary folder so the home folder is not touched), the settings listing
// of an image built as a save builds it, the listing printed as text, and two
// listings compared field by field.
#include "auxiliary/configuration_diff.h"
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
