#pragma once
// "serial.ini" in the program's folder: the serial port's settings, the TCP
// peer and the polling period. Unreadable values fall back to the defaults.
#include <QString>
#include <cstdint>

struct TSerialIni {
    QString PORTNAME = QStringLiteral("ttyUSB0");
    int32_t BAUD = 9600;
    int32_t DATABITS = 8;
    int32_t STOPBITS = 2;
    char PARITY = 'E';
    bool HARDWAREFL = false;
    bool SOFTWAREFL = false;
    QString TCPADDR = QStringLiteral("127.0.1.1");
    QString TCPPORT = QStringLiteral("7778");
    int32_t TIME_POLLING = 50; // never 0 or less: that would spin the event loop
};

// Reads the file in folder into s (every key with its default); false when
// the file could not be read as settings.
bool READ_SERIAL_INI(const QString& folder, TSerialIni& s);
// Writes s back, keeping any other keys the file holds; false on failure.
bool WRITE_SERIAL_INI(const QString& folder, const TSerialIni& s);
