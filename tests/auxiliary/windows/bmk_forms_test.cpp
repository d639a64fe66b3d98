// The auxiliary module's context, settings, transmitter and receiver windows
// on the real controller against the in-process simulator.
#include "auxiliary/bmk_param.h"
#include "auxiliary/bmk_prd_prm.h"
#include "auxiliary/windows/bmk_context_form.h"
#include "auxiliary/windows/bmk_param_form.h"
#include "auxiliary/windows/bmk_prd_form.h"
#include "auxiliary/windows/bmk_prm_form.h"
#include "exchange/exchange_rig.h"
#include "model/format.h"
#include "modules/windows/um_form.h"
#include "modules/windows/vrxled.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

// Finds a widget at any depth by its object name. A missing name is recorded as a failure but the
// null pointer still goes back to the caller, so a widget renamed in a window has to be renamed
// here too.
template <class W>
W* child(QWidget& form, const char* name)
{
    auto* w = form.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Counts the requests with this id that the rig has recorded as sent. A zero means something only
// after the exchange has had time to run, which is why tests call tick first.
int sentCount(const ExchangeRig& rig, const char* id)
{
    return int(rig.sentWith(QLatin1String(id)).size());
}

// Gives the record as the bytes of its block, for comparison with the data of a sent request.
// QByteArray copies them, so the result outlives the local array.
QByteArray bytesOf(auto rec)
{
    const auto b = BMK_BLOCK_BYTES(rec);
    return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

// Every test gets its own rig, with its own image, simulator and prompter. The C locale fixes the
// decimal point in the expected texts; it is global, so the destructor puts the system locale
// back.
struct BmkForms : ::testing::Test {
    BmkForms() { setFormatLocale(QLocale::c()); }
    ~BmkForms() override { setFormatLocale(QLocale::system()); }
    ExchangeRig rig;
};

// One call of the context window's openWindow hook. The defaulted comparison lets a whole sequence
// of calls be checked at once, including its order and any extra call.
struct Opened {
    TFormId form;
    QString caption;
    int slot;
    friend bool operator==(const Opened&, const Opened&) = default;
};

TEST_F(BmkForms, ContextShowsTheSupervisorAndItsLists)
{
    Tbmk_context_form form(rig.ex(), rig.home.path());
    form.show();
    // No link is made in this test: the record is filled by hand and recordChanged tells the
    // window to show it.
    TContext& c = rig.img().CONTEXT_BMK;
    c.VERSION = 22;
    c.MODE.SUPER = MODE_VIVEDEN;
    // Bits 0 and 15 are set, and the alarm list has one item per bit, so items 0 and 15 are
    // checked and item 1 is not.
    c.ALARM.SUPER = 0x8001;
    form.recordChanged(TBlockId::ContextBmk, -1);
    EXPECT_EQ(child<QLabel>(form, "lblVersion")->text(), "Версия ТЧ БМК : 2.2");
    EXPECT_EQ(child<QLabel>(form, "lblMode")->text(), "Режим: ВЫВЕДЁН");
    EXPECT_EQ(child<TVrxLed>(form, "ledMode")->state(), RED_LED);
    auto* alarm = child<QListWidget>(form, "clAlarm");
    EXPECT_TRUE(alarm->isVisible());
    EXPECT_FALSE(child<QListWidget>(form, "clWarning")->isVisible());
    EXPECT_EQ(alarm->item(0)->text(), "Иниц.");
    EXPECT_EQ(alarm->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(alarm->item(15)->checkState(), Qt::Checked);
    EXPECT_EQ(alarm->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(child<QGroupBox>(form, "gbSuper")->height(), BMK_SUPER_GROUP_LARGE);
    EXPECT_EQ(form.statusText(3), BMK_CONTEXT_STATUS);
    // Without alarms the group shrinks back to its small height, so the layout follows each new
    // record both ways.
    c.ALARM.SUPER = 0;
    form.recordChanged(TBlockId::ContextBmk, -1);
    EXPECT_EQ(child<QGroupBox>(form, "gbSuper")->height(), BMK_SUPER_GROUP_SMALL);

    // The tree: built once, "ОБЩЕЕ" selected.
    EXPECT_EQ(form.tree()->currentItem()->text(0), "ОБЩЕЕ");
    EXPECT_EQ(form.tree()->topLevelItem(0)->text(0), "БМК");
}

TEST_F(BmkForms, SlotsCompareFittedWithConfiguredAndLeaveTheTreeWhenNothingIsFitted)
{
    Tbmk_context_form form(rig.ex(), rig.home.path());
    TDeviceImage& d = rig.img();
    // Slot 1 holds a block other than the configured one: the button names the fitted block in
    // green and the label names the configured one in dark red. Slot 0 is configured but empty, so
    // its button carries the configured name in dark red.
    d.FORMULARS_BMK[1].TIP = I_VCH2;
    d.PARAM_BMK.SETFORMULAR[1].TIP = I_VCH1;
    d.PARAM_BMK.SETFORMULAR[0].TIP = I_LUM; // configured, not fitted
    form.recordChanged(TBlockId::FormularBmk, -1);
    EXPECT_EQ(form.slotButton(1)->text(), "ВЧ2");
    EXPECT_EQ(form.slotButton(1)->palette().color(QPalette::ButtonText), QColor(0, 0x80, 0));
    EXPECT_EQ(form.slotLabel(1)->text(), "ВЧ1");
    EXPECT_EQ(form.slotLabel(1)->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
    EXPECT_EQ(form.slotButton(0)->text(), "УМ");
    EXPECT_EQ(form.slotButton(0)->palette().color(QPalette::ButtonText), QColor(0x80, 0, 0));
    QTreeWidgetItem* node = form.interfacesNode();
    // A slot gets a node when it is either fitted or configured, which is why the empty slot 0
    // counts as well.
    ASSERT_EQ(node->childCount(), 2);
    EXPECT_EQ(node->child(0)->text(0), "УМ");
    EXPECT_EQ(node->child(1)->text(0), "ВЧ2");
    EXPECT_EQ(form.statusText(0), BMK_FORMULARS_PANEL0);
    EXPECT_EQ(form.statusText(2), BMK_FORMULARS_PANEL2);

    // A record with nothing fitted in any slot does not clear the view: the nodes and button texts
    // of the last one stay.
    d.FORMULARS_BMK = {};
    form.recordChanged(TBlockId::FormularBmk, -1);
    EXPECT_EQ(node->childCount(), 2);
    EXPECT_EQ(form.slotButton(1)->text(), "ВЧ2");
}

// Kinds 71 and 72 are both named "УМ-03": each node and button opens its own slot.
TEST_F(BmkForms, TwoAmplifiersOfOneNameOpenTheirOwnSlots)
{
    Tbmk_context_form form(rig.ex(), rig.home.path());
    Tum_form um(rig.ex());
    std::vector<Opened> opened;
    // Stands in for the program that normally opens windows: it notes the call and drives the
    // amplifier window itself. The slot is set before opened, because opened starts the reading
    // for that slot.
    form.openWindow = [&](TFormId f, const QString& caption, int slot) {
        opened.push_back({f, caption, slot});
        if (f == TFormId::um) {
            um.setSlot(slot);
            um.opened();
        }
    };
    TSimBmkConfig config;
    // Slot 0 is empty, so the tree has four nodes and a node's position is one less than its slot:
    // child 3 is slot 4. Taking the position for the slot would open the wrong block.
    config.FITTED = config.CONFIGURED = {0, I_VCH2, I_VCH1, I_LUM_V3_PRIMARY, I_LUM_V3_SECONDARY};
    config.SOFTWARE = {20, 15, 15, 20, 21};
    rig.sim.setBmk(config);
    ASSERT_TRUE(rig.linked());
    form.opened();
    ASSERT_TRUE(rig.runUntil([&] { return form.interfacesNode()->childCount() == 4; }));
    QTreeWidgetItem* node = form.interfacesNode();
    EXPECT_EQ(node->child(2)->text(0), "УМ-03");
    EXPECT_EQ(node->child(3)->text(0), "УМ-03");

    form.tree()->setCurrentItem(node->child(3));
    ASSERT_TRUE(rig.runUntil([&] { return um.statusText(1) == "Прочитаны параметры блока УМ"; }));
    // The station follows the slot: slot 4 is read at station 20 and slot 3, further down, at 19.
    // This tells the two blocks apart where their names cannot.
    EXPECT_EQ(rig.sentWith("rdContext_um").back().req.STATION, 20);
    EXPECT_EQ(rig.img().CONTEXT_UM[4].VERSION, 21);
    EXPECT_EQ(child<QLabel>(um, "lblSoftware")->text(), "Версия ПО : 2.1");
    EXPECT_EQ(child<QLabel>(um, "lblVersion")->text(), "Версия : 03");

    form.slotButton(3)->click();
    ASSERT_TRUE(rig.runUntil([&] { return rig.sentWith("rdContext_um").back().req.STATION == 19; }));
    // A second wait is needed, because the request is recorded as sent before its answer reaches
    // the label.
    ASSERT_TRUE(rig.runUntil([&] { return child<QLabel>(um, "lblSoftware")->text() == "Версия ПО : 2.0"; }));
    // Exactly two entries: selecting a node and clicking a button each open the window once, with
    // the same caption but different slots.
    EXPECT_EQ(opened, (std::vector<Opened>{{TFormId::um, "УМ-03", 4}, {TFormId::um, "УМ-03", 3}}));

    // The fixed nodes open their windows; "ВЧ2" only from slot 1.
    opened.clear();
    // The texts have to match the tree's nodes letter for letter, and the last one is spelled
    // differently from the others at its start. These windows belong to no slot, so they are
    // opened with slot -1.
    for (const char* text : {"ТЧ БМК", "БМК ПРД", "БМК ПРМ", "BMK ПА ПРМ"})
        form.tree()->setCurrentItem(form.tree()->findItems(QString::fromUtf8(text), Qt::MatchRecursive).value(0));
    form.slotButton(1)->click();
    // The menu action finds the slot itself: "ВЧ1" is fitted in slot 2 here, so 2 is passed, with
    // an empty caption.
    form.findChild<QAction*>("aViewVch1")->trigger();
    EXPECT_EQ(opened,
        (std::vector<Opened>{{TFormId::bmk_param, "", -1}, {TFormId::bmk_prd, "", -1}, {TFormId::bmk_prm, "", -1},
            {TFormId::bmk_pa_prm, "", -1}, {TFormId::vch2, "ВЧ2", 1}, {TFormId::vch1, "", 2}}));
}

TEST_F(BmkForms, TakingTheModuleOutAndBackIn)
{
    Tbmk_context_form form(rig.ex(), rig.home.path());
    ASSERT_TRUE(rig.linked());
    form.opened();
    // The status text shows that the context has been read. The two actions depend on the mode it
    // brings, so checking them sooner would test the state before the first answer.
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(3) == BMK_CONTEXT_STATUS; }));
    EXPECT_FALSE(form.action("aVvod")->isEnabled());
    ASSERT_TRUE(form.action("aVivod")->isEnabled());

    // "No", then a wrong code: nothing is sent.
    rig.prompter.yesNo = {false, true};
    rig.prompter.passwords = {{QStringLiteral("Иванов"), QStringLiteral("1234")}};
    form.action("aVivod")->trigger();
    form.action("aVivod")->trigger();
    EXPECT_EQ(rig.prompter.errors, QStringList{TXT_WRONG_PASSWORD});
    // Gives a wrongly queued request time to go out, so that the zero below has meaning.
    rig.tick(100);
    EXPECT_EQ(sentCount(rig, "wrSetIdleBmk"), 0);

    // The right code: the module alone goes out of work, and its mode is read again.
    rig.prompter.yesNo = {true};
    rig.prompter.passwords = {{QStringLiteral("Иванов"), QStringLiteral("6285")}};
    form.action("aVivod")->trigger();
    // Two steps are awaited: the status line reports the answer to the command, and the mode label
    // changes after the context has been read again.
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(0) == "БМК выведен"; }));
    ASSERT_TRUE(rig.runUntil([&] { return child<QLabel>(form, "lblMode")->text() == "Режим: ВЫВЕДЁН"; }));
    // The ids "wrSetIdle" and "wrSetIdleBmk" are different commands, the first for the control
    // unit and the second for this module.
    EXPECT_EQ(sentCount(rig, "wrSetIdle"), 0) << "the control unit stays in work";
    EXPECT_EQ(rig.sim.modes(STATION_BU)[4], MODE_VVEDEN);
    EXPECT_EQ(rig.sentWith("wrSetIdleBmk").front().req.DATA, BMK_IDLE_PAYLOAD);
    EXPECT_TRUE(form.action("aVvod")->isEnabled());
    EXPECT_FALSE(form.action("aVivod")->isEnabled());

    form.action("aVvod")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(0) == "БМК введен"; }));
    ASSERT_TRUE(rig.runUntil([&] { return child<QLabel>(form, "lblMode")->text() == "Режим: ВВЕДЁН"; }));
    EXPECT_EQ(rig.sentWith("wrSetWorkBmk").front().req.DATA, BMK_WORK_PAYLOAD);
}

TEST_F(BmkForms, ReceiverTwoCoefficientIsReadWhileItsToggleIsOn)
{
    Tbmk_context_form form(rig.ex(), rig.home.path());
    ASSERT_TRUE(rig.linked());
    // The form is not shown in this test, so isVisible would be false in any case; isVisibleTo
    // asks whether the label would appear along with the form.
    EXPECT_FALSE(child<QLabel>(form, "lblKoef")->isVisibleTo(&form));
    form.opened();
    // Opening the window with the toggle off must not start the reading, so some time passes
    // before the count is taken.
    rig.tick(50);
    EXPECT_EQ(sentCount(rig, "rdKoef_prm2"), 0);
    form.findChild<QAction*>("aKoefTch")->setChecked(true);
    ASSERT_TRUE(rig.runUntil([&] { return child<QLabel>(form, "lblKoef")->text() == "k = 0.480"; }));
    EXPECT_TRUE(child<QLabel>(form, "lblKoef")->isVisibleTo(&form));
    // Kept for the next run.
    Tbmk_context_form next(rig.ex(), rig.home.path());
    EXPECT_DOUBLE_EQ(next.koefTch(), 0.48);
    EXPECT_EQ(sentCount(rig, "wrKoef_prm2"), 0);
}

TEST_F(BmkForms, SettingsWindowDerivesTheSectionAndReadsTheReceiverOnlyWhenFitted)
{
    Tbmk_param_form form(rig.ex());
    form.show();
    TDeviceImage& d = rig.img();
    // "УМ-40" in slot 0 and "ВЧ2" in slot 1 at 24000 Hz with its 4-kHz receiver
    // type, the transmitter at 16000 Hz direct: both directions 8 kHz apart.
    d.PARAM_BMK.SETFORMULAR[0].TIP = I_LUM;
    d.PARAM_BMK.SETFORMULAR[1].TIP = I_VCH2;
    d.PARAM_VCH2[1].FPRM = 24000;
    d.PARAM_BMK_PRD.FPRD = 16000;
    // The coefficient lies low byte first: 0x30D4 is 12500, which at a scale of 10000 shows as
    // 1.250.
    d.PARAM_BMK.PUSTO = {0xD4, 0x30, 0x00};
    form.showStored();
    EXPECT_EQ(child<QComboBox>(form, "cbSlot0")->currentText(), "УМ-40");
    EXPECT_EQ(child<QComboBox>(form, "cbSlot1")->currentText(), "ВЧ2 ПРМ");
    EXPECT_EQ(child<QLabel>(form, "lblKoef")->text(), "Коэффициент = 1.250");
    EXPECT_EQ(form.derived().TYPEBMK, 3);
    EXPECT_EQ(child<QComboBox>(form, "cbNum")->currentText(), "ПС А (№ 1)");
    EXPECT_EQ(child<QComboBox>(form, "cbDfguard")->currentIndex(), 1);
    EXPECT_TRUE(form.plan().visible);
    EXPECT_TRUE(child<QWidget>(form, "pnlPlan")->isVisible());
    EXPECT_EQ(child<QLabel>(form, "LShifr")->text(), form.plan().cipher);
    EXPECT_FALSE(form.plan().cipher.isEmpty());

    // A user's change of a derived control lays the plan out again.
    child<QComboBox>(form, "cbNum")->setCurrentIndex(2);
    EXPECT_EQ(child<QLineEdit>(form, "edFprm")->text(), "8"); // 16 − 4 − 4

    // Choosing the amplifier type sets the slots; showing a block never does.
    child<QComboBox>(form, "cbTiplum")->setCurrentIndex(4);
    EXPECT_EQ(child<QComboBox>(form, "cbSlot3")->currentText(), "УМ-40-03");
    EXPECT_EQ(child<QComboBox>(form, "cbSlot0")->currentText(), "Отсутствует");
    // Puts a type straight into the stored record. Showing the block has to display that type as
    // it stands and not the pair of slots the amplifier choice above would set.
    d.PARAM_BMK.SETFORMULAR[4].TIP = I_LUM_V3_SECONDARY;
    form.showStored();
    EXPECT_EQ(child<QComboBox>(form, "cbSlot4")->currentText(), "УМ-40-03");

    // Opening reads "ВЧ2" only while one is fitted in slot 1.
    ASSERT_TRUE(rig.linked());
    // Cleared after linking, since the simulator does have a "ВЧ2" in slot 1 and the test needs
    // the moment before the fitted blocks are known.
    rig.img().FORMULARS_BMK = {};
    form.opened();
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(1) == "Прочитаны параметры ТЧ БМК"; }));
    // The decision rests on the fitted blocks and not on the configured ones: slot 1 is still
    // configured as "ВЧ2" here, yet nothing is read.
    EXPECT_EQ(sentCount(rig, "rdParam_vch2"), 0);
    // The filter leaves the three settings reads, whose order is part of the check: transmitter,
    // receiver, then the module's own settings.
    EXPECT_EQ(rig.sentIds().filter(QRegularExpression("^rd(ParamBmkPr|Param_bmk)")),
        (QStringList{"rdParamBmkPrd", "rdParamBmkPrm", "rdParam_bmk"}));
    // Outside the read-all the fitted blocks are read after the settings.
    ASSERT_TRUE(rig.runUntil([&] { return rig.img().FORMULARS_BMK[1].TIP == I_VCH2; }));
    form.opened();
    ASSERT_TRUE(rig.runUntil([&] { return sentCount(rig, "rdParam_vch2") == 1; }));
}

TEST_F(BmkForms, UnknownCodesOfTheModuleGoBackUnchanged)
{
    Tbmk_param_form param(rig.ex());
    Tbmk_prm_form prm(rig.ex());
    Tbmk_prd_form prd(rig.ex());
    ASSERT_TRUE(rig.linked());
    TDeviceImage& d = rig.img();
    // Set directly in the image, because the settings may be written only while the module is out
    // of work.
    d.CONTEXT_BMK.MODE.SUPER = MODE_VIVEDEN;
    d.CONTEXT_BMK.VERSION = 22;

    TParam_bmk p;
    p.TRESTART = 2;
    p.PUSTO = {1, 2, 3};
    p.SETFORMULAR[0].TIP = I_VCH2; // no item of slot 1 stands for it
    p.SETFORMULAR[3].TIP = 99;
    d.PARAM_BMK = p;
    param.showStored();
    EXPECT_EQ(child<QComboBox>(param, "cbSlot0")->currentText(), "код 65");
    EXPECT_EQ(child<QComboBox>(param, "cbSlot3")->currentText(), "код 99");

    TParamBmkPrm r;
    r.REG_CONTROL = 0x0104; // bits the window does not show
    r.MODE = 0x62;
    // 0x9A splits into 10 in the low half for the first gain and 9 in the high half for the
    // second; neither is in the list, so both show as codes.
    r.KU_NCH = 0x9A;
    d.PARAM_BMK_PRM = r;
    prm.showStored();
    EXPECT_EQ(child<QComboBox>(prm, "cbMode")->currentText(), "код 98");
    EXPECT_EQ(child<QComboBox>(prm, "cbGain1")->currentText(), "код 10");
    EXPECT_EQ(child<QComboBox>(prm, "cbGain2")->currentText(), "код 9");

    TParamBmkPrd t;
    t.FPRD = 123456;
    t.FP1 = 1800;
    t.INVSPEC1 = 0xF1;
    t.INVSPEC2 = 0x80;
    d.PARAM_BMK_PRD = t;
    prd.showStored();
    EXPECT_EQ(child<QLabel>(prd, "lblBand")->text(), "Нижняя");

    // The mode was changed in the image without telling the windows. Until the actions are updated
    // they stay disabled, and triggering a disabled action does nothing.
    for (TBlockForm* f : std::initializer_list<TBlockForm*>{&param, &prm, &prd})
        f->updateActions(); // the module's mode, as its context's answer would
    param.action("aWrParam")->trigger();
    prm.action("aWrParam")->trigger();
    prd.action("aWrParam")->trigger();
    ASSERT_TRUE(rig.runUntil([&] {
        return sentCount(rig, "wrParam_bmk") && sentCount(rig, "wrParamBmkPrm") && sentCount(rig, "wrParamBmkPrd");
    }));
    // The whole block is compared, so a changed bit fails even where no control displays it.
    // Hexadecimal text makes a difference readable in the failure message.
    EXPECT_EQ(rig.sentWith("wrParam_bmk").front().req.DATA.toHex(' '), bytesOf(p).toHex(' '));
    EXPECT_EQ(rig.sentWith("wrParamBmkPrm").front().req.DATA.toHex(' '), bytesOf(r).toHex(' '));
    EXPECT_EQ(rig.sentWith("wrParamBmkPrd").front().req.DATA.toHex(' '), bytesOf(t).toHex(' '));
}

TEST_F(BmkForms, ReceiverCoefficientsAreWrittenWithTheBytesLastRead)
{
    Tbmk_prm_form form(rig.ex());
    ASSERT_TRUE(rig.linked());
    form.show();
    EXPECT_FALSE(form.action("aWrKoefPrm1")->isEnabled());
    EXPECT_FALSE(form.firmware()) << "never the default version 0";
    form.opened();
    // Waits for everything a coefficient write needs: a measured value, and the stored coefficient
    // record of each receiver, whose other bytes have to be sent back.
    ASSERT_TRUE(rig.runUntil([&] { return form.meter().q1 != 0 && form.lastRead(1) && form.lastRead(2); }));
    EXPECT_EQ(form.firmware(), 22);
    ASSERT_TRUE(form.action("aWrKoefPrm1")->isEnabled());
    EXPECT_EQ(child<QLabel>(form, "lblCoef1")->text(), BMK_COEF_TEXT(*form.lastRead(1), 22));
    EXPECT_EQ(child<QLabel>(form, "lblSensor1")->text(), BMK_METER_TEXTS(form.meter().q1, 1.0).sensor);
    // Copied before the write, so later reads cannot change what the sent bytes are compared with.
    const TCoefBmkPrm before = *form.lastRead(1);
    // The two values have to differ, or the comparison of the last bytes would not notice them
    // being swapped.
    EXPECT_NE(before.K1, before.K2);

    child<QLineEdit>(form, "edUlin1")->setText("0");
    form.action("aWrKoefPrm1")->trigger();
    EXPECT_EQ(rig.prompter.errors.value(0), BMK_ULIN_ZERO);
    child<QLineEdit>(form, "edUlin1")->setText("750");
    form.action("aWrKoefPrm1")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return sentCount(rig, "wrKoef1BmkPrm") == 1; }));
    const QByteArray sent = rig.sentWith("wrKoef1BmkPrm").front().req.DATA;
    QByteArray read(8, '\0');
    before.store(reinterpret_cast<uint8_t*>(read.data()));
    // The block has eight bytes: the first four are the coefficient code, and K1 and K2 follow
    // from offset 4.
    EXPECT_EQ(sent.mid(4).toHex(' '), read.mid(4).toHex(' ')) << "K1 and K2 as read";
    TCoefBmkPrm c;
    c.load(reinterpret_cast<const uint8_t*>(sent.constData()));
    // The entered voltage divided by the root of the reading, times 1000000 for firmware 22. A
    // reading of 250000 would give 750 / 500 = 1.5 and the code 1500000. The reading is taken
    // again here, so it has to be the one the write used.
    EXPECT_EQ(c.code(), uint32_t(std::llround(750.0 / std::sqrt(double(form.meter().q1)) * 1e6)));

    // Thresholds outside 0…65535 are refused and nothing is sent.
    child<QLineEdit>(form, "edPorog1")->setText("70000");
    form.action("aWrPorog")->trigger();
    EXPECT_TRUE(form.statusText(0).contains(BMK_POROG1_CAPTION));
    rig.tick(50);
    EXPECT_EQ(sentCount(rig, "wrPorogBmkPrm"), 0);
}

} // namespace
