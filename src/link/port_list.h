#pragma once
// The serial ports present on the machine, each under its tty name and, when
// udev made one, its stable name: the /dev/serial/by-id/ link, which names the
// adapter (maker, model, serial number) and keeps naming it when a re-plug
// gives it another tty number. Everything is looked up under a root folder:
// "/" on a real system, a fixture tree of sysfs and dev links in tests.
#include <QString>
#include <vector>

// Where udev keeps the stable names of serial adapters.
inline constexpr char SERIAL_BY_ID[] = "/dev/serial/by-id/";

struct TSerialPortInfo {
    QString NAME;        // "ttyUSB0"
    QString DEVICE;      // "/dev/ttyUSB0"
    QString BYID;        // "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", or empty
    QString DESCRIPTION; // the adapter from sysfs ("FTDI FT232R USB UART"), else the driver's name; may be empty

    // What the settings keep: the by-id link when there is one, else the tty name.
    QString stableName() const { return BYID.isEmpty() ? NAME : BYID; }
    // One line of the port list: the tty, the adapter and its by-id name.
    QString label() const;
};

// Every tty under <root>/sys/class/tty/ that has a driver (device/driver/),
// with its by-id link and description, sorted as COMPAREALPHABETANDNUMBER
// sorts names. With check, only ports that open as a terminal (RS232PORTEXISTS
// on the real device: meaningful with root "/").
std::vector<TSerialPortInfo> SERIALPORTS(bool check, const QString& root = QStringLiteral("/"));

// A name under /dev/serial/ (a udev link).
bool ISSTABLEPORTNAME(const QString& name);
// The device a port name stands for now: a /dev/serial/ link is followed
// (under root) to the node it points to, e.g. "/dev/ttyUSB1"; empty when the
// link is missing or leads outside /dev/. Any other name comes back as its
// long name ("ttyUSB0" → "/dev/ttyUSB0").
QString RESOLVEPORT(const QString& name, const QString& root = QStringLiteral("/"));
// The by-id link under root that points to the device ("ttyUSB0" or
// "/dev/ttyUSB0"); a by-id name is returned as it is; empty when there is none.
QString BYIDNAME(const QString& device, const QString& root = QStringLiteral("/"));
