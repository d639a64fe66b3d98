// The port combo: each entry shows its tty and, in the opened list, the
// adapter and its stable name; the list is scanned anew each time it opens;
// while on TCP the combo shows the peer's address and takes no choice.
#include "exchange/connection.h"
#include "exchange/system.h"
#include "exchange/windows/main_form.h"
#include "exchange/windows/port_combo.h"
#include "exchange/windows/status_panel.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Stands in for the dialogs so that no test blocks on a modal box: questions get no, cancel or no
// text, and a password request returns the given name without a password. Errors and information
// both end up in the one list.
class QuietPrompter : public TPrompter {
public:
    bool askYesNo(const QString&, const QString&) override { return false; }
    bool askOkCancel(const QString&, const QString&) override { return false; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return {}; }
    Password askPassword(const QString& name) override { return {name, std::nullopt}; }
    void error(const QString& text) override { messages << text; }
    void information(const QString& text) override { messages << text; }
    QStringList messages;
};

// Both adapters carry the same product text on purpose. Only the serial part of the by-id name
// differs, A50285BI against A9XK2LQ1, so a label without that name could not tell them apart.
std::vector<TSerialPortInfo> twoAdapters()
{
    return {
        {QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0"),
            QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"),
            QStringLiteral("FTDI FT232R USB UART")},
        {QStringLiteral("ttyUSB1"), QStringLiteral("/dev/ttyUSB1"),
            QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XK2LQ1-if00-port0"),
            QStringLiteral("FTDI FT232R USB UART")},
    };
}

} // namespace

TEST(PortCombo, EntriesTellAdaptersApartAndOnlyTheUserChooses)
{
    TPortCombo combo;
    QStringList chosen;
    QObject::connect(&combo, &TPortCombo::portChosen, [&](const QString& name) { chosen << name; });
    // The text is set while the list is still empty. A plain QComboBox makes the first item
    // inserted into an empty list current, which here would replace ttyUSB1 with ttyUSB0.
    combo.showPort(QStringLiteral("ttyUSB1"));
    combo.setPorts(twoAdapters());
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("ttyUSB1")) << "a rescan keeps the text";
    EXPECT_EQ(combo.itemText(0), QStringLiteral("ttyUSB0"));
    const QString label = combo.itemData(1, TPortCombo::LabelRole).toString();
    EXPECT_EQ(label, QStringLiteral("ttyUSB1 — FTDI FT232R USB UART — usb-FTDI_FT232R_USB_UART_A9XK2LQ1-if00-port0"));
    // The label is far longer than the tty name in the closed combo, so the opened view has to be
    // sized from the label or its end, the distinguishing part, would be cut.
    EXPECT_GE(combo.view()->minimumWidth(), combo.view()->fontMetrics().horizontalAdvance(label));
    EXPECT_TRUE(combo.itemData(1, Qt::ToolTipRole).toString().contains(QStringLiteral("A9XK2LQ1")));
    EXPECT_EQ(chosen.count(), 0) << "filling and showing are no choice";

    combo.setCurrentIndex(0); // the user picks the first adapter
    // Comparing the whole list also catches a signal emitted twice for one pick.
    EXPECT_EQ(chosen, QStringList{QStringLiteral("ttyUSB0")});

    // On TCP: the peer's address, nothing to choose, no list to open.
    int opening = 0;
    QObject::connect(&combo, &TPortCombo::aboutToShowList, [&] { ++opening; });
    combo.showTcp(QStringLiteral("127.0.0.1:7820"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("127.0.0.1:7820"));
    EXPECT_FALSE(combo.isEnabled());
    // Disabling a widget stops user input but not a direct call, so the combo itself has to refuse
    // to open.
    combo.showPopup();
    EXPECT_EQ(opening, 0);
    // The one entry is the earlier pick; showing the address added none.
    EXPECT_EQ(chosen.count(), 1);
    combo.showPort(QStringLiteral("ttyUSB0"));
    EXPECT_TRUE(combo.isEnabled());
    EXPECT_EQ(chosen.count(), 1);
}

TEST(PortCombo, TheMainWindowScansWhenTheListOpensAndShowsTheTcpPeer)
{
    // Declared before the system and the form, so both directories outlive everything that uses
    // them.
    QTemporaryDir home, root;
    ASSERT_TRUE(home.isValid() && root.isValid());
    QuietPrompter prompter;
    auto sys = std::make_unique<TSystem>(home.path());
    auto form = std::make_unique<Tmain_form>(*sys, prompter);
    sys->exchange.setView(form.get());
    sys->exchange.setPrompter(&prompter);
    TConnection& c = sys->exchange.connection();
    // Scans now read the temporary tree, so adapters plugged into the machine running the test
    // cannot change the counts below.
    c.setDeviceRoot(root.path());
    sys->exchange.START({TLinkChoice::Kind::Tcp, QStringLiteral("127.0.0.1"), QStringLiteral("1"), {}});
    form->afterStart();
    TPortCombo* combo = form->status->cbPort;
    EXPECT_EQ(combo->currentText(), QStringLiteral("127.0.0.1:1"));
    EXPECT_FALSE(combo->isEnabled());

    // Back on the serial port: an adapter plugged in meanwhile is listed when the list opens.
    form->action(QStringLiteral("aEthernet"))->trigger();
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(combo->count(), 0);
    QDir r(root.path());
    // The product file supplies the middle of the label and the by-id link's name its last part.
    ASSERT_TRUE(r.mkpath(QStringLiteral("sys/class/tty/ttyUSB0/device/driver")));
    ASSERT_TRUE(r.mkpath(QStringLiteral("dev/serial/by-id")));
    QFile product(r.filePath(QStringLiteral("sys/class/tty/ttyUSB0/product")));
    ASSERT_TRUE(product.open(QIODevice::WriteOnly));
    // The line break at the end must not reach the label expected below.
    product.write("CP2102 USB to UART Bridge Controller\n");
    product.close();
    // From dev/serial/by-id the target resolves to dev/ttyUSB0 under the root, which is never
    // created, so matching the link to its tty cannot depend on the device node existing.
    ASSERT_TRUE(QFile::link(QStringLiteral("../../ttyUSB0"),
        r.filePath(QStringLiteral("dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0"))));
    form->show();
    combo->showPopup();
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemData(0, TPortCombo::LabelRole).toString(),
        QStringLiteral("ttyUSB0 — CP2102 USB to UART Bridge Controller — usb-Silicon_Labs_CP2102_0001-if00-port0"));
    combo->hidePopup();
    combo->setCurrentIndex(0);
    EXPECT_EQ(c.portName(), QStringLiteral("ttyUSB0"));
    // The stable path is kept as the device, and without the temporary root in front.
    EXPECT_EQ(c.SDEVICE(), QStringLiteral("/dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0"));
    // Pulled out: the next opening lists nothing, and the text typed stays.
    ASSERT_TRUE(QDir(r.filePath(QStringLiteral("sys/class/tty/ttyUSB0"))).removeRecursively());
    // Only the sysfs entry was removed; the by-id link is still there and must not be enough to
    // list the adapter.
    combo->showPopup();
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("ttyUSB0"));
    combo->hidePopup();
    EXPECT_EQ(c.portName(), QStringLiteral("ttyUSB0"));
    // An empty rescan is no choice, so the connection keeps the port picked before.
    EXPECT_EQ(c.SDEVICE(), QStringLiteral("/dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0"));
    // The exchange was given a raw pointer to the form, so it is detached first; the form goes
    // before the system it was built on.
    sys->exchange.setView(nullptr);
    form.reset();
    sys.reset();
}
