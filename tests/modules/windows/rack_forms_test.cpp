// The rack's interface block windows on the offscreen platform, without a
// terminal: each opens on its slot and shows that slot's records; records
// shown and packed again without an edit give back the bytes stored; what
// the window adds to the core rules (lamps, visibility, clicks) shows.
#include "exchange/system.h"
#include "model/device_image.h"
#include "model/format.h"
#include "modules/windows/boi_form.h"
#include "modules/windows/in_form.h"
#include "modules/windows/mmo_form.h"
#include "modules/windows/out_form.h"
#include "modules/windows/sdh_form.h"
#include "modules/windows/sign_form.h"
#include "modules/windows/ta_ats_form.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Readable failure messages for texts.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

template <class R>
QByteArray bytesOf(const R& r)
{
    QByteArray b(int(R::SIZE), '\0');
    r.store(reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

// A record filled byte by byte from a seed (every byte differs), its
// checksum word made right.
template <class R>
R patterned(int seed)
{
    QByteArray b(int(R::SIZE), '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(uint8_t(seed + 37 * i));
    R r;
    r.load(reinterpret_cast<const uint8_t*>(b.constData()));
    settingsBlock(r);
    return r;
}

QByteArray payload(const TPayload& p)
{
    if (const auto* r = std::get_if<TRefusal>(&p))
        return QByteArray("refused: ") + r->text().toUtf8();
    return std::get<QByteArray>(p);
}

class RackForms : public ::testing::Test {
protected:
    RackForms() { setFormatLocale(QLocale::c()); }
    ~RackForms() override { setFormatLocale(QLocale::system()); }

    // Opens a window on a slot, as the main window does.
    template <class W>
    std::unique_ptr<W> open(int slot)
    {
        auto w = std::make_unique<W>(sys.exchange);
        w->setSlot(slot);
        w->show();
        w->opened();
        return w;
    }
    template <class W>
    static W* child(QWidget& w, const QString& name)
    {
        auto* c = w.findChild<W*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }

    QTemporaryDir home;
    TSystem sys{home.path()};
    TDeviceImage& d = sys.image;
};

} // namespace

// Every window, shown without a terminal, names its slot and takes its
// stored records; packing them again without an edit sends what is stored,
// lossy displays, unknown codes, kept bytes and checksum word included.
TEST_F(RackForms, EachWindowRoundTripsItsSlotWithoutEdits)
{
    // Values that the displays round ("0.4" for 37 × 10 ms, odd 0.5 ms
    // steps, "%2.3f" coefficients) and codes no item stands for.
    d.PARAM_IN[2] = patterned<TParam_in>(3);
    d.PARAM_IN16[3] = patterned<TParam_in16>(5);
    TParam_out out = patterned<TParam_out>(7);
    std::fill(out.TDEL.begin() + 4, out.TDEL.end(), 0); // relays 5…8 are always written as 0
    settingsBlock(out);
    d.PARAM_OUT[1] = out;
    d.CONTEXT_OUT[1].VERSION = 14;
    d.PARAM_OUT16[0] = patterned<TParam_out16>(9);
    TParam_sign sign;
    sign.NKADR = 3;
    sign.UDERZRELE = 0x83;
    sign.MODE_RSAC = 7;
    sign.MAX_T_UDERZ_GUARD = 501;
    settingsBlock(sign);
    d.PARAM_SIGN[6] = sign;
    TParam_sdh sdh = patterned<TParam_sdh>(11);
    sdh.INTER_FACE = 0xC4; // port 1 MASTER, port 2 SLAVE, bits 6–7 kept
    sdh.SPEED_PARZ = 3;
    sdh.TIP_USER = 9;
    settingsBlock(sdh);
    d.PARAM_SDH[5] = sdh;
    d.PARAM_TA_ATS[6] = patterned<TParam_ta_ats>(13);
    TParam_mmo mmo = patterned<TParam_mmo>(15);
    mmo.TIP_PLAN = 12;
    settingsBlock(mmo);
    d.PARAM_MMO[6] = mmo;

    struct Case {
        std::function<std::unique_ptr<TRackForm>()> make;
        QString caption;
        QByteArray stored;
    };
    const Case cases[] = {
        {[&] { return open<Tin_form>(2); }, "ВХ3", bytesOf(d.PARAM_IN[2])},
        {[&] { return open<Tin16_form>(3); }, "ВХ16_4", bytesOf(d.PARAM_IN16[3])},
        {[&] { return open<Tout_form>(1); }, "ВЫХ2", bytesOf(d.PARAM_OUT[1])},
        {[&] { return open<Tout16_form>(0); }, "ВЫХ16_1", bytesOf(d.PARAM_OUT16[0])},
        {[&] { return open<Tsign_form>(6); }, "СИГН", bytesOf(d.PARAM_SIGN[6])},
        {[&] { return open<Tsdh_form>(5); }, "ЦК SDH", bytesOf(d.PARAM_SDH[5])},
        {[&] { return open<Tta_ats_form>(6); }, "ТА-АТС", bytesOf(d.PARAM_TA_ATS[6])},
        {[&] { return open<Tmmo_form>(6); }, "ММО", bytesOf(d.PARAM_MMO[6])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const std::unique_ptr<TRackForm> w = c.make();
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_EQ(payload(w->settingsPayload()).toHex(' ').toStdString(), c.stored.toHex(' ').toStdString());
        // Nothing can be written or read without a terminal.
        EXPECT_FALSE(w->action("aRdParam")->isEnabled());
        EXPECT_FALSE(w->action("aWrParam")->isEnabled());
    }
}

TEST_F(RackForms, BoiPartsRoundTripWithTheirPageChecksum)
{
    TParam_boi port = patterned<TParam_boi>(17);
    port.N_OK = 4;
    port.LENGTH_PA = 9; // not a whole number of slots: written back as it is
    port.MODE = 5;      // "код 5"
    port.RESERV = {};   // the reserve is always written as 0
    const QByteArray page = boiPortPage(port);
    d.PARAM_BOI2[4] = port;
    d.ADDITIONALPARAM_BOI[4].MODE = 0xA5;
    const auto w = open<Tboi_form>(4);
    EXPECT_EQ(w->windowTitle(), "БОИ");
    EXPECT_EQ(payload(w->partPayload(1)).toHex(' '), page.toHex(' '));
    EXPECT_EQ(payload(w->partPayload(2)).toHex(' '), "a5");
    EXPECT_EQ(child<QComboBox>(*w, "cbProtocol2")->currentText(), "код 5");
    EXPECT_EQ(child<QLineEdit>(*w, "edAddress2")->text(), "5");
    EXPECT_EQ(child<QLineEdit>(*w, "edCount2")->text(), "2");

    // An address outside 1…29 refuses the part, naming the field.
    child<QLineEdit>(*w, "edAddress2")->setText("0");
    const TPayload refused = w->partPayload(1);
    ASSERT_TRUE(std::holds_alternative<TRefusal>(refused));
    EXPECT_EQ(std::get<TRefusal>(refused).range, "1…29");
}

// The window shows its own slot's copy: opening it on another slot shows that one.
TEST_F(RackForms, AWindowShowsTheSlotItWasOpenedOn)
{
    d.CONTEXT_IN[1].TIP = I_VH;
    d.CONTEXT_IN[1].VERSION = 15;
    d.CONTEXT_IN[1].MODE = 2;
    d.CONTEXT_IN[1].CONDITION = 4;
    d.CONTEXT_IN[1].STATE_VH = 0x81;
    d.CONTEXT_IN[1].ALARM = 0x0401; // command 1, slot number error
    d.PARAM_IN[1].TON[0] = 7;
    d.PARAM_IN[5].TON[0] = 30;
    const auto w = open<Tin_form>(1);
    EXPECT_EQ(child<QLabel>(*w, "lblTip")->text(), "Блок : ВХ");
    EXPECT_EQ(child<QLabel>(*w, "lblVersion")->text(), "Версия ПО : 1.5");
    EXPECT_EQ(child<QLabel>(*w, "lblMode")->text(), "Режим : ВЫВЕДЕН");
    EXPECT_EQ(child<QLabel>(*w, "lblCondition")->text(), "Состояние : ГОТОВНОСТЬ");
    EXPECT_EQ(child<QLineEdit>(*w, "edTon1")->text(), "1.4");
    EXPECT_FALSE(child<QGroupBox>(*w, "gbTest")->isEnabled());

    w->setSlot(5);
    w->opened();
    EXPECT_EQ(w->windowTitle(), "ВХ6");
    EXPECT_EQ(child<QLineEdit>(*w, "edTon1")->text(), "6.0");
    // A record of another slot changes nothing here.
    d.PARAM_IN[1].TON[0] = 50;
    w->recordChanged(TBlockId::ParamIn, 1);
    EXPECT_EQ(child<QLineEdit>(*w, "edTon1")->text(), "6.0");
    w->recordChanged(TBlockId::ParamIn, 5);
    EXPECT_EQ(w->statusText(1), "Прочитаны параметры блока ВХ6");
}

TEST_F(RackForms, InputValuesThatDoNotFitAreRefusedAndGroupsFillByDoubleClick)
{
    const auto w = open<Tin_form>(0);
    // 60 ms is 300 steps of 0.2 ms: it does not fit the byte and is not wrapped to 44.
    child<QLineEdit>(*w, "edTon3")->setText("60");
    const TPayload p = w->settingsPayload();
    ASSERT_TRUE(std::holds_alternative<TRefusal>(p));
    EXPECT_EQ(std::get<TRefusal>(p).range, "0…51 мс");

    child<QLineEdit>(*w, "edTon3")->setText("2,4");
    QMouseEvent dbl(
        QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(child<QLineEdit>(*w, "edTon3"), &dbl);
    EXPECT_EQ(child<QLineEdit>(*w, "edTon1")->text(), "2.4");
    EXPECT_EQ(child<QLineEdit>(*w, "edTon8")->text(), "2.4");
    EXPECT_EQ(child<QLineEdit>(*w, "edToff1")->text(), "0.0");
    const TPayload filled = w->settingsPayload();
    ASSERT_TRUE(std::holds_alternative<QByteArray>(filled));
    EXPECT_EQ(std::get<QByteArray>(filled).mid(2, 8).toHex(' '), "0c 0c 0c 0c 0c 0c 0c 0c");
}

TEST_F(RackForms, OutputLampsAndRelayButtons)
{
    d.CONTEXT_OUT[0].IN_PA = 0x03;
    d.CONTEXT_OUT[0].STATE_CVIH = 0x01;
    d.CONTEXT_OUT[0].ALARM = 0x0004;   // "ВЫХ 1"
    d.CONTEXT_OUT[0].MODE = MODE_TEST; // the test group is open
    const auto w = open<Tout_form>(0);
    const QList<TVrxLed*> lamps = w->findChildren<TVrxLed*>();
    ASSERT_EQ(lamps.size(), 11 + 8);
    EXPECT_EQ(lamps[2]->state(), RED_LED);
    EXPECT_EQ(lamps[11]->state(), BLUE_LED); // command and driven output
    EXPECT_EQ(lamps[12]->state(), RED_LED);  // command only
    EXPECT_EQ(lamps[13]->state(), GRAY_LED);
    // The relay buttons follow the control unit's receiver service, on every refresh.
    auto* relay3 = child<QPushButton>(*w, "btnRelay3");
    EXPECT_FALSE(relay3->isEnabled());
    d.CONTEXT.MODE.PA_PRM = MODE_TEST;
    w->recordChanged(TBlockId::Context, -1);
    EXPECT_TRUE(relay3->isEnabled());
    relay3->setChecked(true);
    EXPECT_EQ(w->pressedRelays(), 0x04);
    d.CONTEXT.MODE.PA_PRM = MODE_VVEDEN;
    w->recordChanged(TBlockId::Context, -1);
    EXPECT_FALSE(relay3->isEnabled());
}

TEST_F(RackForms, SixteenOutputsReleaseAllButtons)
{
    d.CONTEXT_OUT16[2].MODE = MODE_TEST;
    d.CONTEXT_OUT16[2].IN_PA_HI = 0x80;
    const auto w = open<Tout16_form>(2);
    EXPECT_TRUE(child<QPushButton>(*w, "btnRelay9")->isEnabled());
    child<QPushButton>(*w, "btnRelay1")->setChecked(true);
    child<QPushButton>(*w, "btnRelay9")->setChecked(true);
    EXPECT_EQ(w->pressedRelays(), 0x0101);
    child<QPushButton>(*w, "btnReset")->click();
    EXPECT_EQ(w->pressedRelays(), 0);
    EXPECT_EQ(child<QComboBox>(*w, "cbTestMode")->count(), 2);
}

TEST_F(RackForms, SignalHoldTimeShowsForItsModeOnly)
{
    TParam_sign p;
    p.MODE_RSAC = 3;
    d.PARAM_SIGN[7] = p;
    const auto w = open<Tsign_form>(7);
    auto* hold = child<QLineEdit>(*w, "edHoldTime");
    EXPECT_TRUE(hold->isVisible());
    child<QComboBox>(*w, "cbRsac")->setCurrentIndex(1);
    EXPECT_FALSE(hold->isVisible());
    d.PARAM_SIGN[7].MODE_RSAC = 6; // a mode no item stands for
    w->recordChanged(TBlockId::ParamSign, 7);
    EXPECT_EQ(child<QComboBox>(*w, "cbRsac")->currentText(), "код 6");
    EXPECT_FALSE(hold->isVisible());
}

TEST_F(RackForms, SdhTimeSlotPlannerAndAddresses)
{
    d.CONTEXT_SDH[5].VERSION = 19; // older firmware: no receive addresses
    const auto w = open<Tsdh_form>(5);
    EXPECT_FALSE(child<QSpinBox>(*w, "seAddress1")->isVisible());
    EXPECT_TRUE(child<QSpinBox>(*w, "seAddress0")->isVisible());
    child<QComboBox>(*w, "cbSpeed")->setCurrentIndex(2);    // "256 Кбит/с (4хЕо)"
    child<QComboBox>(*w, "cbUserType")->setCurrentIndex(2); // "ТФ (2хЕо)"
    emit w->slotLamps(ROW_PORT1)[4]->clicked();
    const auto& row = w->slotLamps(ROW_PORT1);
    for (int k = 0; k < 32; ++k) {
        const TLed_sost want = k >= 4 && k <= 7 ? RED_LED : (k == 8 || k == 9) ? YELLOW_LED : GRAY_LED;
        EXPECT_EQ(row[size_t(k)]->state(), want) << k;
    }
    const TPayload p = w->settingsPayload();
    ASSERT_TRUE(std::holds_alternative<QByteArray>(p));
    EXPECT_EQ(std::get<QByteArray>(p).mid(2, 4).toHex(' '), "f0 03 00 00");
    // "ВКЛ" of the retransmission row, a click on its lamp 3.
    child<QPushButton>(*w, "btnOn3")->click();
    emit w->slotLamps(ROW_RETR)[3]->clicked();
    EXPECT_EQ(std::get<QByteArray>(w->settingsPayload()).mid(11, 4).toHex(' '), "f6 ff ff ff");

    d.CONTEXT_SDH[5].VERSION = 20;
    d.CONTEXT_SDH[5].PRM1_ADR = 7;
    w->recordChanged(TBlockId::ContextSdh, 5);
    EXPECT_TRUE(child<QSpinBox>(*w, "seAddress1")->isVisible());
    EXPECT_EQ(child<QGroupBox>(*w, "gbRx1")->title(), "Прием - [7]");
    EXPECT_EQ(child<QGroupBox>(*w, "gbRx2")->title(), "Прием - [_]");
}

TEST_F(RackForms, MmoDeveloperTabsOnlyInTheExtendedMode)
{
    const auto w = open<Tmmo_form>(6);
    auto* tabs = child<QTabWidget>(*w, "PageControl1");
    EXPECT_TRUE(tabs->isTabVisible(0));
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_FALSE(tabs->isTabVisible(2));
    EXPECT_EQ(w->action("aWrControlReg"), nullptr);
    child<QLineEdit>(*w, "edCoef1")->setText("2.5");
    child<QLineEdit>(*w, "edCoef2")->setText("1");
    EXPECT_EQ(payload(w->settingsPayload()).mid(3, 4).toHex(' '), "ff fe 7f ff");
}

TEST_F(RackForms, BoiStatePanelsAndMaskEditing)
{
    TContext_boi& c = d.CONTEXT_BOI[4];
    c.TIP = I_BOI;
    c.VERSION = 12;
    c.CONDITION_PRD = 0x24;
    c.ALARM = 0x0C00;
    c.PA1_PRM = 0x1;
    c.PA1_PRM_FIX = 0x3;
    const auto w = open<Tboi_form>(4);
    EXPECT_EQ(child<QLabel>(*w, "lblTip")->text(), "Блок БОИ");
    EXPECT_EQ(child<QLabel>(*w, "lblVersion")->text(), "Версия 1.2");
    EXPECT_EQ(child<QLabel>(*w, "lblStatePrd")->text(), boiStateText(0x24, true));
    EXPECT_EQ(w->paPanel(0, false)->lamp(0), BLUE_LED);
    EXPECT_EQ(w->paPanel(0, false)->lamp(1), RED_LED);
    EXPECT_EQ(w->paPanel(0, false)->lamp(2), GRAY_LED);
    EXPECT_EQ(w->action("aRdContext")->text(), "Чтение контекста СИГН");

    // A grey lamp of the port-1 mask panel, row 0 with the view at row 3, bit 5.
    TBoiIndikPanel* mask = w->maskPanel(0);
    mask->WRITE_VIEW_START(3);
    emit mask->lampAt(0, 5)->clicked();
    EXPECT_EQ(mask->model().rows[3], 1u << 5);
    EXPECT_EQ(mask->lampAt(0, 5)->state(), GREEN_LED);
    // Row 28's high half lies under the page checksum: those lamps do nothing.
    mask->WRITE_VIEW_START(25);
    emit mask->lampAt(3, 20)->clicked();
    EXPECT_EQ(mask->model().rows[28], 0u);
    child<QPushButton>(*w, "btnSetMask1")->click();
    EXPECT_EQ(mask->model().rows[25], 0xFFFFFFFFu);
    child<QPushButton>(*w, "btnClearMask1")->click();
    EXPECT_EQ(mask->model().rows[3], 0u);
    // Retransmission lamps do not react.
    emit w->retrPanel(0)->lampAt(0, 0)->clicked();
    EXPECT_EQ(w->retrPanel(0)->model().rows[0], 0u);
}
