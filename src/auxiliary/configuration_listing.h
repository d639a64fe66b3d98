#pragma once
// The printed settings table of a whole configuration, built from the stored
// records in the order a read-all reads them: the control unit's
// configuration and the front panel, the channel modules, the routing table,
// the interface blocks slot by slot, and — when a command service uses the
// high-frequency channel — the auxiliary module with its blocks. The program
// and the command-line tool build it the same way before an archive is
// written, so their listings are the same. Every editor's rows come from its
// own listing rule; this only puts them in order.
#include <QLocale>

class TDeviceImage;
class TListing;

// Empties the table and its text lines, then lists the configuration.
void LIST_CONFIGURATION(const TDeviceImage& d, TListing& out);
