#pragma once
// What "largon-cli restore" writes: every settings block of a parameter
// archive ("Param…" files) with the request that writes it, checked before
// anything is sent. A block passes its own checks when
//   - its bytes have the size its write request carries (the routing table:
//     a count of 1…1000 bytes that decodes as a table);
//   - its checksum word is the sum of the bytes before it (the optical
//     block's parts: the page checksum of each port's page);
//   - its editor takes it: unpacked as a window shows it and packed back, it
//     is not refused (no value outside what its window accepts).
// What is sent is the archive's own bytes, never a re-packed copy. A block
// the archive holds but its save never read (a rack slot configured for
// another block, the auxiliary module without a high-frequency channel) is
// skipped, since its file holds no terminal's data.
#include "exchange/blocks.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

class TDeviceImage;
struct TArchiveBlock;

// A raw write of one part (the optical block's parts go one by one).
struct TRestorePart {
    QString id;
    QByteArray payload;
};

struct TRestoreItem {
    QString key; // the archive's file key ("Param_in2", "Param_sign")
    TBlockId block = TBlockId::Param;
    int slot = -1;                   // rack or module slot; -1 for a block without copies
    QByteArray payload;              // what writeBlock takes (the routing table: the table itself)
    std::vector<TRestorePart> parts; // the optical block: its three parts instead
    QString problem;                 // why it fails its own checks; empty when it passes
    QString skipped;                 // why it is not written; empty when it is
};

// The settings blocks of an archive laid over `archive`, in the archive's order.
std::vector<TRestoreItem> RESTORE_PLAN(const TDeviceImage& archive, const QList<TArchiveBlock>& blocks);

// The name a line of the restore shows: the key, with the slot for a slot
// block whose key does not carry it ("Param_sign, слот 8").
QString RESTORE_NAME(const TRestoreItem& item);

// Whether the terminal's block (as read back into `live`) holds what the
// archive holds: the whole record, the routing table's bytes, the optical
// block's exchanged pages. Otherwise *where says where they first differ.
bool SAME_AS_ARCHIVE(const TDeviceImage& live, const TDeviceImage& archive, const TRestoreItem& item, QString* where);
