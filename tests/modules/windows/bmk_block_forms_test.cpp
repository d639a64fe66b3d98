// The windows of the auxiliary module's blocks ("УМ", "ВЧ1", "ВЧ2", "НЧ") on
// the real controller against the in-process simulator: what they show from
// their own slot, what they send and when they refuse.
#include "auxiliary/windows/bmk_context_form.h"
#include "exchange/exchange_rig.h"
#include "model/format.h"
#include "modules/um_block.h"
#include "modules/vch_blocks.h"
#include "modules/windows/nch_form.h"
#include "modules/windows/um_form.h"
#include "modules/windows/vch1_form.h"
#include "modules/windows/vch2_form.h"
#include "modules/windows/vrxled.h"
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Finds a control by its object name, so renaming one in a window breaks these tests. EXPECT is
// used because an ASSERT cannot stand in a function that returns a value; the message names the
// control that was not found.
template <class W>
W* child(QWidget& form, const char* name)
{
    auto* w = form.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The module's context and formulars as the simulator reports them.
void readModule(ExchangeRig& rig)
{
    ASSERT_TRUE(rig.ex().readBlock(TBlockId::ContextBmk));
    ASSERT_TRUE(rig.ex().readBlock(TBlockId::FormularBmk));
    // The formular says which block sits in which slot, and the windows compare their own kind
    // with it, so tests that rely on the simulator's slots wait for it before opening a window.
    ASSERT_TRUE(rig.runUntil([&] { return rig.img().FORMULARS_BMK[0].TIP != 0; }));
}

// Counts the requests sent so far, answered or not. Tests compare it with an earlier count or with
// a known total.
int sentCount(const ExchangeRig& rig, const char* id)
{
    return int(rig.sentWith(QLatin1String(id)).size());
}

// The number format is a program-wide setting: the constructor fixes it to the C locale so that
// texts such as "0.98000" compare equal on any machine, and the destructor puts the system's back
// for the tests that follow. The windows are locals of the test bodies, so they are gone before
// the rig they refer to.
struct BmkBlockForms : ::testing::Test {
    BmkBlockForms() { setFormatLocale(QLocale::c()); }
    ~BmkBlockForms() override { setFormatLocale(QLocale::system()); }
    ExchangeRig rig;
};

TEST_F(BmkBlockForms, AmplifierShowsItsSlotAndReadsTheStateOnceForEitherView)
{
    Tum_form form(rig.ex());
    ASSERT_TRUE(rig.linked());
    readModule(rig);
    // The slot is chosen before opened(), which starts the read for that slot.
    form.setSlot(0);
    form.opened();
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(1) == "Прочитаны параметры блока УМ"; }));
    const TContext_um& c = rig.img().CONTEXT_UM[0];
    ASSERT_EQ(c.TIP, I_LUM);
    // No locale is passed, so this uses the one the fixture has set, the same as the window.
    const TUmFields f = UM_FIELDS(c);
    EXPECT_EQ(child<QLineEdit>(form, "edU")->text(), f.U);
    EXPECT_EQ(child<QLineEdit>(form, "edF")->text(), f.F);
    EXPECT_EQ(child<QLabel>(form, "lblBlock")->text(), "Блок : УМ");
    EXPECT_EQ(child<QLabel>(form, "lblSoftware")->text(), "Версия ПО : 2.0");
    const TUmLamps lamps = UM_LAMPS(c, TUmView::current);
    // Lamps without a value are skipped, as UM_LAMPS gives no colour to compare for them.
    for (size_t i = 0; i < N_UM_LAMPS; ++i)
        if (lamps.led[i])
            EXPECT_EQ(
                child<TVrxLed>(form, QStringLiteral("led%1").arg(i).toLatin1().constData())->state(), *lamps.led[i])
                << i;
    EXPECT_EQ(form.settings().power, 1) << "40 Вт";
    EXPECT_EQ(form.settings().position, 0) << "single amplifier";

    // "Триггер": the reset button, grey lamps, and one read of the state.
    const int before = sentCount(rig, "rdContext_um");
    // A child reports isVisible() only when its window is shown too, so without show() the button
    // check below would fail.
    form.show();
    child<QRadioButton>(form, "rgView_1")->click();
    EXPECT_TRUE(child<QPushButton>(form, "btnReset")->isVisible());
    ASSERT_TRUE(rig.runUntil([&] { return sentCount(rig, "rdContext_um") > before; }));
    // Waiting for the first request is not enough: the extra time lets a surplus read show up
    // before the exact count is checked.
    rig.tick(200);
    EXPECT_EQ(sentCount(rig, "rdContext_um"), before + 1);
    child<QRadioButton>(form, "rgView_0")->click();
    EXPECT_FALSE(child<QPushButton>(form, "btnReset")->isVisible());
    rig.tick(200);
    EXPECT_EQ(sentCount(rig, "rdContext_um"), before + 2) << "one read, not one per lamp";
}

TEST_F(BmkBlockForms, AmplifierSettingsAreWrittenOnlyWhileTheModuleIsOutAndOnlyToItsSlot)
{
    Tum_form form(rig.ex());
    ASSERT_TRUE(rig.linked());
    readModule(rig);
    form.setSlot(0);
    form.opened();
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(1) == "Прочитаны параметры блока УМ"; }));
    EXPECT_FALSE(form.action("aWrParam")->isEnabled()) << "the module is in work";
    // The mode is put straight into the image, so the window has to be told by hand; the -1 stands
    // for a record that belongs to no slot.
    rig.img().CONTEXT_BMK.MODE.SUPER = MODE_VIVEDEN;
    form.recordChanged(TBlockId::ContextBmk, -1);
    ASSERT_TRUE(form.action("aWrParam")->isEnabled());

    child<QRadioButton>(form, "rgPower_3")->click(); // "10 Вт"
    form.action("aWrParam")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return sentCount(rig, "wrParam_um") == 1; }));
    const SentRequest w = rig.sentWith("wrParam_um").front();
    EXPECT_EQ(w.req.STATION, 16);
    // Item 3 is "10 Вт", whose stored code is 4, in the first byte of the record. All nine bytes
    // are sent although only the power was changed.
    EXPECT_EQ(uint8_t(w.req.DATA[0]), 4);
    EXPECT_EQ(w.req.DATA.size(), 9);

    // The slot now reports a "ВЧ1": the amplifier's settings are not sent there.
    rig.img().FORMULARS_BMK[0].TIP = I_VCH1;
    // Both the formular read and the one in the module's settings are changed, so the two agree
    // that slot 0 now holds another block.
    rig.img().PARAM_BMK.SETFORMULAR[0].TIP = I_VCH1;
    form.action("aWrParam")->trigger();
    rig.tick(100);
    EXPECT_EQ(sentCount(rig, "wrParam_um"), 1);
    // The message counts slots from 1, so index 0 is reported as slot 1. value(0) gives an empty
    // string when there was no error, which fails the comparison instead of reading past the list.
    EXPECT_EQ(rig.prompter.errors.value(0), "Запись отменена: в слоте 1 терминал сообщает «ВЧ1», окно показывает «УМ»");
}

// Follows one calibration through: the line-filter coefficients are read, which enables the
// action; a valid voltage is sent and the action goes off; the confirmation leads to a fresh read
// of the coefficients, which enables it again. The last part drops the answer and checks that the
// window does not stay locked.
TEST_F(BmkBlockForms, AmplifierCoefficientsAndCalibration)
{
    Tum_form form(rig.ex());
    Tbmk_context_form context(rig.ex(), rig.home.path()); // confirms the module's writes
    ASSERT_TRUE(rig.linked());
    readModule(rig);
    form.setSlot(0);
    form.opened();
    EXPECT_FALSE(form.action("aCalibrLf")->isEnabled()) << "offered once the line filter was read";

    // A zero coefficient is refused with its message and nothing is sent.
    child<QLineEdit>(form, "edKu")->setText("0");
    // Ki is valid, so the refusal can only concern Ku.
    child<QLineEdit>(form, "edKi")->setText("1");
    form.action("aWrCoefUm")->trigger();
    EXPECT_EQ(rig.prompter.errors.value(0), UM_KU_ZERO);

    form.action("aRdCoefLf")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return form.action("aCalibrLf")->isEnabled(); }));
    EXPECT_EQ(child<QLineEdit>(form, "edKuLf")->text(), "0.98000");
    child<QLineEdit>(form, "edUlf")->setText("0");
    form.action("aCalibrLf")->trigger();
    EXPECT_EQ(rig.prompter.errors.value(1), UM_ULF_ZERO);

    child<QLineEdit>(form, "edUlf")->setText("50,5");
    form.action("aCalibrLf")->trigger();
    EXPECT_FALSE(form.action("aCalibrLf")->isEnabled()) << "one calibration at a time";
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText2() == "Записано ULf"; }));
    // The line-filter coefficients are read back and calibrating is offered again.
    ASSERT_TRUE(rig.runUntil([&] { return form.action("aCalibrLf")->isEnabled(); }));
    // One read came from the action above and one from the window itself after the calibration.
    EXPECT_EQ(sentCount(rig, "rdCoefLf_um"), 2);

    // A calibration the amplifier never confirms can be tried again.
    rig.script = [](const QString& id, const TSimRequest&) {
        return id == QLatin1String("wrULf_um") ? ExchangeRig::silence() : ExchangeRig::toSim();
    };
    form.action("aCalibrLf")->trigger();
    EXPECT_FALSE(form.action("aCalibrLf")->isEnabled());
    // Answers are restored before waiting, so that the exchange can recover. The wait asks for the
    // link as well as the action.
    rig.script = {};
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().linked() && form.action("aCalibrLf")->isEnabled(); }));
}

TEST_F(BmkBlockForms, HighFrequencyBlocksShowAndWriteTheirSlot)
{
    Tvch1_form vch1(rig.ex());
    Tvch2_form vch2(rig.ex(), rig.home.path());
    ASSERT_TRUE(rig.linked());
    readModule(rig);
    vch1.setSlot(2);
    vch1.opened();
    vch2.setSlot(1);
    vch2.opened();
    ASSERT_TRUE(rig.runUntil([&] { return vch1.statusText(1) == "Прочитаны параметры блока ВЧ1"; }));
    ASSERT_TRUE(rig.runUntil([&] { return vch2.statusText(1) == "Прочитаны параметры блока ВЧ2"; }));
    EXPECT_EQ(child<QLineEdit>(vch1, "edFreq0")->text(), "10700000");
    EXPECT_EQ(child<QLabel>(vch1, "lblValue5")->text(), "Погрешн. ч-ты дискретизации = -2 Гц");
    EXPECT_EQ(child<QLineEdit>(vch2, "edFprm")->text(), "24000");
    EXPECT_EQ(child<QLabel>(vch2, "lblUprm")->text(), "Uпрм квадратур (I, Q) = 1.234 В");
    EXPECT_FALSE(vch1.action("aWrControlReg")->isEnabled()) << "the block is not in its test mode";

    // Meter calibration: offered for a positive value, kept in its file.
    EXPECT_FALSE(vch2.action("aCalibr")->isEnabled());
    // The simulator's reading is 1.234 V, so typing 617 gives 617 / 1234 = 0.5, the coefficient
    // checked below.
    child<QLineEdit>(vch2, "edCalibr")->setText("617");
    ASSERT_TRUE(vch2.action("aCalibr")->isEnabled());
    vch2.action("aCalibr")->trigger();
    EXPECT_DOUBLE_EQ(vch2.koefMv(), 0.5);
    EXPECT_EQ(vch2.statusText(1), VCH2_CALIBR_SAVED);
    // A second window on the same home directory picks the coefficient up from the file when it is
    // constructed.
    Tvch2_form again(rig.ex(), rig.home.path());
    EXPECT_DOUBLE_EQ(again.koefMv(), 0.5);

    // A "ВЧ2" window on any other slot neither reads nor writes.
    rig.img().CONTEXT_BMK.MODE.SUPER = MODE_VIVEDEN;
    const int reads = sentCount(rig, "rdParam_vch2");
    again.setSlot(2);
    again.opened();
    rig.tick(100);
    EXPECT_EQ(sentCount(rig, "rdParam_vch2"), reads);
    EXPECT_FALSE(again.action("aWrParam")->isEnabled());
    EXPECT_EQ(again.statusText(0), "В слоте 3 нет блока ВЧ2");
    // The same change does enable writing in the window whose slot really holds the block.
    vch2.recordChanged(TBlockId::ContextBmk, -1);
    EXPECT_TRUE(vch2.action("aWrParam")->isEnabled());
}

// A stored code no item stands for is shown as "код N" and written back as it was.
TEST_F(BmkBlockForms, UnknownCodesGoBackUnchanged)
{
    Tvch2_form form(rig.ex(), rig.home.path());
    ASSERT_TRUE(rig.linked());
    // The image is filled by hand instead of being read, so the codes are exactly the ones this
    // test needs.
    TDeviceImage& d = rig.img();
    d.FORMULARS_BMK[1].TIP = I_VCH2;
    d.CONTEXT_BMK.MODE.SUPER = MODE_VIVEDEN;
    TParam_vch2 p;
    p.FPRM = 30000;
    p.TIPPRM = 0x80 | 0x09; // inverted, mode 9
    p.KOEF_1 = 7;
    p.KOEF_2 = 3;
    // Taken before the window sees the record, so the comparison below covers the whole block,
    // including what the window does not show.
    const auto expected = BMK_BLOCK_BYTES(p);
    d.PARAM_VCH2[1] = p;
    form.setSlot(1);
    // Shows the image without sending a read, which would replace the codes set above. The actions
    // are then worked out again for the new mode.
    form.showStored();
    form.updateActions();
    EXPECT_EQ(child<QComboBox>(form, "cbMode")->currentText(), "код 9");
    EXPECT_EQ(child<QComboBox>(form, "cbGainHf")->currentText(), "код 7");
    EXPECT_EQ(child<QComboBox>(form, "cbGainLf")->currentText(), "+6 дБ");
    EXPECT_TRUE(child<QCheckBox>(form, "chkInvert")->isChecked());
    form.action("aWrParam")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return sentCount(rig, "wrParam_vch2") == 1; }));
    const SentRequest w = rig.sentWith("wrParam_vch2").front();
    EXPECT_EQ(w.req.STATION, STATION_VCH2);
    EXPECT_EQ(w.req.DATA.toHex(' '),
        QByteArray(reinterpret_cast<const char*>(expected.data()), int(expected.size())).toHex(' '));
}

// This window has a title and a close action; opening it leaves the first status panel empty.
TEST_F(BmkBlockForms, EmptyShellOfTheLowFrequencyBlock)
{
    Tnch_form form(rig.ex());
    form.show();
    EXPECT_EQ(form.windowTitle(), "НЧ");
    EXPECT_NE(form.action("aCloseNch"), nullptr);
    form.opened();
    EXPECT_EQ(form.statusText(0), "");
}

} // namespace
