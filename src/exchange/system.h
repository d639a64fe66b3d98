#pragma once
// Everything one program run shares: the device image, the event store and
// its decoder, the settings listing, the access lock and the exchange
// controller (which owns the link and its request descriptors). The main
// program creates one TSystem with its home folder and hands references to
// the windows; nothing here is global.
#include "events/event_decoder.h"
#include "events/event_store.h"
#include "exchange/exchange.h"
#include "exchange/home_dirs.h"
#include "ident/access.h"
#include "model/device_image.h"
#include "model/listing.h"

#include <QString>

class TSystem {
public:
    // homeDir: one folder with "config.ini", "serial.ini" and "Files/".
    explicit TSystem(const QString& homeDir);
    // The settings and the data in folders of their own (see home_dirs.h).
    explicit TSystem(const THomeDirs& dirs);
    TSystem(const TSystem&) = delete;
    TSystem& operator=(const TSystem&) = delete;

    // The data folder: "Files/" and the exchange log live here.
    const QString& homeDir() const { return dirs_.data; }
    // The folder of "config.ini" and "serial.ini".
    const QString& configDir() const { return dirs_.config; }
    // The folder every file the program writes lives under ("Files/").
    QString filesDir() const;

private:
    THomeDirs dirs_;

public:
    // Declared in construction order: the controller refers to the others.
    TDeviceImage image;
    TEventStore events;
    TEventDecoder decoder{events};
    TListing listing;
    TAccess access;
    TExchange exchange;
};
