// The port list and the stable names, on a fixture tree laid out as sysfs and
// udev lay out a machine with two USB adapters, a modem and a built-in port.
#include "link/port_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds small /sys and /dev trees in a temporary directory and runs the port list and the stable
// name functions on them, so the results do not depend on the machine. SetUp lays out four ports
// and a console for each test anew; its links are relative, so following them stays inside the
// root. The tests hand root.path() to the functions: one goes from the tree to the list, one from
// stable names to ttys and back while links change as udev changes them, and one spoils the
// attribute files.
class PortTree : public ::testing::Test {
protected:
    QTemporaryDir root;

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The links below are made inside this directory, and making a link does not create its
        // parent.
        dir("sys/class/tty");
        // Two FTDI-style adapters: the tty port under the USB interface under the USB device.
        usbSerial("ttyUSB0", "1-1", "ftdi_sio", "FTDI", "FT232R USB UART");
        usbSerial("ttyUSB1", "1-2", "pl2303", "Prolific Technology Inc.", "USB-Serial Controller");
        // A modem: the interface itself is the tty's device; no maker given.
        dir("sys/devices/pci0000:00/usb1/1-3/1-3:1.0/tty/ttyACM0");
        dir("sys/bus/usb/drivers/cdc_acm");
        // Relative to the directory that holds the link: five steps up from 1-3:1.0 lead to sys.
        link("../../../../../bus/usb/drivers/cdc_acm", "sys/devices/pci0000:00/usb1/1-3/1-3:1.0/driver");
        link("../../../1-3:1.0", "sys/devices/pci0000:00/usb1/1-3/1-3:1.0/tty/ttyACM0/device");
        // Attributes belong to the USB device, one level above the interface. The newline is part
        // of the file, as in sysfs, and must not reach the description.
        write("sys/devices/pci0000:00/usb1/1-3/product", "Arduino Uno\n");
        link("../../devices/pci0000:00/usb1/1-3/1-3:1.0/tty/ttyACM0", "sys/class/tty/ttyACM0");
        // A built-in port: no USB device above it, only its driver.
        dir("sys/devices/platform/serial8250/tty/ttyS0");
        dir("sys/bus/platform/drivers/serial8250");
        link("../../../bus/platform/drivers/serial8250", "sys/devices/platform/serial8250/driver");
        link("../../../serial8250", "sys/devices/platform/serial8250/tty/ttyS0/device");
        link("../../devices/platform/serial8250/tty/ttyS0", "sys/class/tty/ttyS0");
        // A virtual console: no device, no port.
        dir("sys/devices/virtual/tty/tty1");
        // It has no device link, so the list must leave it out; the tests expect four ports, not
        // five.
        link("../../devices/virtual/tty/tty1", "sys/class/tty/tty1");

        dir("dev/serial/by-id");
        // Two steps up from by-id is dev. The tty files themselves are not created, so these links
        // dangle and have to be read, not opened.
        link("../../ttyUSB0", "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        link("../../ttyUSB1", "dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0");
        link("../../ttyACM0", "dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_75833353-if00");
    }

    QString at(const QString& rel) const { return root.filePath(rel); }
    void dir(const QString& rel) { ASSERT_TRUE(QDir(root.path()).mkpath(rel)); }
    void link(const QString& target, const QString& rel)
    {
        // The target is stored as given and need not exist.
        ASSERT_TRUE(QFile::link(target, at(rel))) << qPrintable(rel);
    }
    void write(const QString& rel, const QByteArray& text)
    {
        QFile f(at(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    void usbSerial(const char* tty, const char* usb, const char* driver, const char* maker, const char* product)
    {
        const QString device = QStringLiteral("sys/devices/pci0000:00/usb1/") + usb;
        // For ttyUSB0 on 1-1 this is .../usb1/1-1/1-1:1.0/ttyUSB0, one level deeper than the
        // modem, whose tty sits on the interface itself.
        const QString port = device + QLatin1Char('/') + usb + QStringLiteral(":1.0/") + tty;
        dir(port + QStringLiteral("/tty/") + tty);
        dir(QStringLiteral("sys/bus/usb-serial/drivers/") + driver);
        // Six steps up to sys, against five for the modem, because of the extra port level.
        link(QStringLiteral("../../../../../../bus/usb-serial/drivers/") + driver, port + QStringLiteral("/driver"));
        link(QStringLiteral("../../../") + tty, port + QStringLiteral("/tty/") + tty + QStringLiteral("/device"));
        write(device + QStringLiteral("/product"), QByteArray(product) + "\n");
        write(device + QStringLiteral("/manufacturer"), QByteArray(maker) + "\n");
        link(QStringLiteral("../../devices/pci0000:00/usb1/") + usb + QLatin1Char('/') + usb + QStringLiteral(":1.0/") +
                tty + QStringLiteral("/tty/") + tty,
            QStringLiteral("sys/class/tty/") + tty);
    }
};

} // namespace

TEST_F(PortTree, EachPortWithItsStableNameAndAdapter)
{
    const std::vector<TSerialPortInfo> ports = SERIALPORTS(false, root.path());
    struct Want {
        const char* name;
        const char* byId;
        const char* description;
    };
    // In the order the list must have. ttyS0 has no USB device above it, so its driver name serves
    // as the description.
    const Want want[] = {
        {"ttyACM0", "usb-Arduino__www.arduino.cc__0043_75833353-if00", "Arduino Uno"},
        {"ttyS0", "", "serial8250"},
        {"ttyUSB0", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FTDI FT232R USB UART"},
        {"ttyUSB1", "usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0",
            "Prolific Technology Inc. USB-Serial Controller"},
    };
    // Must stop the test on a mismatch, since the loop indexes want by the size of ports.
    ASSERT_EQ(ports.size(), std::size(want));
    for (size_t i = 0; i < ports.size(); ++i) {
        const TSerialPortInfo& p = ports[i];
        const QString byId = *want[i].byId ? QLatin1String(SERIAL_BY_ID) + QLatin1String(want[i].byId) : QString();
        EXPECT_EQ(p.NAME, QLatin1String(want[i].name));
        // The device is the real path under /dev, without the fixture root in front.
        EXPECT_EQ(p.DEVICE, QStringLiteral("/dev/") + QLatin1String(want[i].name));
        EXPECT_EQ(p.BYID, byId) << want[i].name;
        EXPECT_EQ(p.DESCRIPTION, QString::fromUtf8(want[i].description)) << want[i].name;
        // A port without a by-id link falls back to its short name.
        EXPECT_EQ(p.stableName(), byId.isEmpty() ? p.NAME : byId);
    }
    // Which adapter is which, in one line.
    EXPECT_EQ(ports[2].label(),
        QStringLiteral("ttyUSB0 — FTDI FT232R USB UART — usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
    // A missing stable name leaves no empty part or separator behind.
    EXPECT_EQ(ports[1].label(), QStringLiteral("ttyS0 — serial8250"));
}

TEST_F(PortTree, StableNamesFollowTheAdapterToItsTty)
{
    const QString ftdi = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    struct Case {
        QString name;
        QString device;
    };
    // Names outside by-id are only completed to a /dev path. A by-id name that cannot be resolved
    // gives an empty string, and so does the one with dots, though its path would come out at
    // /dev/ttyUSB0.
    const Case cases[] = {
        {ftdi, "/dev/ttyUSB0"}, {"ttyUSB1", "/dev/ttyUSB1"}, // not a stable name: the long name
        {"/dev/pts/3", "/dev/pts/3"},
        {"/dev/serial/by-id/usb-Missing-if00-port0", ""}, // unplugged: udev removed the link
        {"/dev/serial/by-id/../../ttyUSB0", ""}, {"/dev/serial/by-id/escape", ""}, {"/dev/serial/by-id/elsewhere", ""},
        {"/dev/serial/by-id/absolute", "/dev/pts/7"}, // an absolute link is a path of the system
    };
    // Three steps up from by-id leave dev, so the target is no device.
    link("../../../etc/passwd", "dev/serial/by-id/escape");
    // Ends in a proper tty name but lies in tmp: the last component alone must not be enough.
    link("../../../tmp/ttyUSB0", "dev/serial/by-id/elsewhere");
    link("/dev/pts/7", "dev/serial/by-id/absolute");
    for (const Case& c : cases)
        EXPECT_EQ(RESOLVEPORT(c.name, root.path()), c.device) << qPrintable(c.name);

    // The adapter is pulled and plugged back as ttyUSB4: the same name finds it.
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("dev") + ftdi.mid(4))));
    EXPECT_EQ(RESOLVEPORT(ftdi, root.path()), QString());
    // mid(4) cuts "/dev", so the link lands under the fixture's own dev directory.
    link("../../ttyUSB4", QStringLiteral("dev") + ftdi.mid(4));
    EXPECT_EQ(RESOLVEPORT(ftdi, root.path()), QStringLiteral("/dev/ttyUSB4"));

    // And back from a tty to its stable name.
    EXPECT_EQ(BYIDNAME(QStringLiteral("ttyUSB4"), root.path()), ftdi);
    EXPECT_EQ(BYIDNAME(QStringLiteral("/dev/ttyUSB4"), root.path()), ftdi);
    EXPECT_EQ(BYIDNAME(QStringLiteral("ttyS0"), root.path()), QString());
    // A name that is stable already comes back unchanged.
    EXPECT_EQ(BYIDNAME(ftdi, root.path()), ftdi);
    EXPECT_TRUE(ISSTABLEPORTNAME(ftdi));
    EXPECT_FALSE(ISSTABLEPORTNAME(QStringLiteral("ttyUSB0")));
    EXPECT_FALSE(ISSTABLEPORTNAME(QStringLiteral("/dev/serial/")));
}

TEST_F(PortTree, OddAttributesAreShownPrintableAndShort)
{
    // Replaces the product text of ttyUSB0. The two control bytes must vanish, while the printable
    // "[31m" after them stays.
    write(QStringLiteral("sys/devices/pci0000:00/usb1/1-1/product"),
        QByteArray("Bad\x01\x1b[31m ") + QByteArray(500, 'x'));
    // An empty maker must not leave a space in front of the product.
    write(QStringLiteral("sys/devices/pci0000:00/usb1/1-1/manufacturer"), QByteArray());
    const auto ports = SERIALPORTS(false, root.path());
    ASSERT_EQ(ports.size(), 4u);
    const QString d = ports[2].DESCRIPTION;
    EXPECT_TRUE(d.startsWith(QStringLiteral("Bad[31m x"))) << qPrintable(d);
    // Without the control bytes the text has 8 + 500 = 508 characters, so it has to be cut.
    EXPECT_LE(d.size(), 128);
    // Nothing at all under the root: no ports, no error.
    EXPECT_TRUE(SERIALPORTS(false, root.filePath(QStringLiteral("missing"))).empty());
}
