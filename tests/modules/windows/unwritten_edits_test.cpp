// An engineer's edits against a terminal on a line that loses answers: a
// window with unwritten edits keeps them through every answer for its block,
// asks before they are thrown away, and a record takes what was written only
// when the terminal confirms it; the block is then read back and compared.
#include "auxiliary/windows/bmk_param_form.h"
#include "exchange/dispatch.h"
#include "exchange/exchange_rig.h"
#include "exchange/windows/main_form.h"
#include "exchange/windows/program.h"
#include "model/device_image.h"
#include "modules/windows/kd_form.h"
#include "modules/windows/param_form.h"
#include "modules/windows/um_form.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using EditChoice = TPrompter::EditChoice;

// What the engineer does: the signals a user's own change sends.
void choose(QComboBox* cb, const QString& text)
{
    ASSERT_NE(cb, nullptr);
    const int i = cb->findText(text);
    // findText gives -1 for a missing entry, which stops here before it could clear the selection.
    ASSERT_GE(i, 0) << text.toStdString();
    cb->setCurrentIndex(i);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is sent by hand.
    emit cb->activated(i);
}

// Replaces the whole text. QLineEdit does not emit textEdited for setText, so the signal that
// marks a user's typing is sent separately.
void type(QLineEdit* ed, const QString& text)
{
    ASSERT_NE(ed, nullptr);
    ed->setText(text);
    emit ed->textEdited(text);
}

// The module's context and slots are read (its window would poll them) until
// it reports the module out of work.
bool moduleTakenOut(ExchangeRig& rig)
{
    // At most 40 rounds are made, and the loop ends as soon as an amplifier block may be written.
    // The return below asks once more, because the last round may be the one that succeeded.
    for (int i = 0; i < 40 && !rig.ex().canWrite(TBlockId::ParamUm); ++i) {
        rig.ex().readBlock(TBlockId::ContextBmk);
        rig.ex().readBlock(TBlockId::FormularBmk);
        rig.tick(40);
    }
    return rig.ex().canWrite(TBlockId::ParamUm);
}

// The count runs from the start of the rig, so tests that look for a new request take it
// beforehand and compare.
int count(const ExchangeRig& rig, const QString& id)
{
    return int(rig.sentWith(id).size());
}

// The configuration window, linked, the configuration read, the terminal out of work.
struct ParamRig {
    // Declared before the form, which is built on its exchange and must be destroyed first.
    ExchangeRig rig;
    Tparam_form form{rig.ex()};

    // Waits for the configuration to be read, passes the access check, triggers the take-out
    // action and then runs until writing is enabled. False means that one of these waits ran out,
    // so callers assert on it.
    bool takenOut()
    {
        if (!rig.linked() || !rig.runUntil([&] { return rig.ex().state().FLAG_READ_PARAM; }))
            return false;
        rig.sys->access.setPassed();
        form.action("aVivod")->trigger();
        return rig.runUntil([&] { return form.action("aWriteParam")->isEnabled(); });
    }
    // Widget names count from zero, so the eighth slot is number 7, the same index as in
    // SETFORMULAR.
    QComboBox* slot8() const { return form.findChild<QComboBox*>("cbSlot7_tip"); }
    // Slot entries lie two bytes apart from offset 22, so index 7 is read at 22 + 14 = 36. This is
    // the simulator's own block, not the record the program keeps.
    uint8_t simSlot8() { return uint8_t(rig.sim.block(STATION_BU, SUPERVIZOR)[22 + 2 * 7]); }
};

TEST(UnwrittenEdits, ASlotChangedBeforeALineLosingAnswersInBurstsIsWhatTheTerminalReceives)
{
    ParamRig t;
    ASSERT_TRUE(t.takenOut());
    const uint8_t before = t.rig.img().PARAM_.SETFORMULAR[7].TIP;
    // If the slot already held this kind, the later comparisons would pass without the edit having
    // had any effect.
    ASSERT_NE(before, I_SIGN_K);
    choose(t.slot8(), "СИГН-К");
    EXPECT_TRUE(t.form.isWindowModified());
    // The title text keeps Qt's "[*]" placeholder, which is drawn as an asterisk only while the
    // window is marked modified.
    EXPECT_TRUE(t.form.windowTitle().endsWith("[*]"));
    EXPECT_EQ(t.form.statusText(0), "Изменения не записаны в терминал");
    // The slot kind is the window's edit: the shared configuration keeps what the terminal holds.
    EXPECT_EQ(t.rig.img().PARAM_.SETFORMULAR[7].TIP, before);

    // Bursts of lost answers: a request fails through its repeats, the link
    // drops, and the next context reads the configuration again.
    TSimFaults lossy;
    lossy.LOSE_BURST = 4;
    lossy.LOSE_PERIOD = 25;
    t.rig.sim.setFaults(lossy);
    const int reads = count(t.rig, "rdParam");
    ASSERT_TRUE(t.rig.runUntil([&] { return !t.rig.ex().linked(); }));
    // The higher request count is needed beside the flag, so that the read made before the link
    // dropped cannot satisfy the wait.
    ASSERT_TRUE(
        t.rig.runUntil([&] { return count(t.rig, "rdParam") > reads && t.rig.ex().state().FLAG_READ_PARAM; }, 40000));
    // Faults end here, so the write below tests the kept edit and not the line.
    t.rig.sim.setFaults({});
    ASSERT_TRUE(t.rig.runUntil([&] { return t.form.action("aWriteParam")->isEnabled(); }));

    EXPECT_EQ(t.slot8()->currentText(), "СИГН-К") << "the answer did not overwrite the edit";
    EXPECT_TRUE(t.form.isWindowModified());
    EXPECT_EQ(t.form.statusText(0), "Прочитан заново; ваши изменения сохранены");

    t.form.action("aWriteParam")->trigger();
    ASSERT_TRUE(t.rig.runUntil([&] { return t.form.statusText(1) == "Записаны параметры БУ — проверено"; }));
    // Both sides are checked: the terminal received the edit, and the record took it over after
    // the confirmation.
    EXPECT_EQ(t.simSlot8(), I_SIGN_K);
    EXPECT_EQ(t.rig.img().PARAM_.SETFORMULAR[7].TIP, I_SIGN_K);
    EXPECT_FALSE(t.form.isWindowModified());
    EXPECT_FALSE(t.form.windowTitle().contains("[*]"));
}

TEST(UnwrittenEdits, AWriteTheTerminalNeverConfirmsLeavesTheRecordAndTheEdit)
{
    ParamRig t;
    ASSERT_TRUE(t.takenOut());
    const uint8_t before = t.rig.img().PARAM_.SETFORMULAR[7].TIP;
    choose(t.slot8(), "СИГН-К");
    // Only the configuration write goes unanswered; other requests still reach the simulator, so
    // the rest of the exchange carries on.
    t.rig.script = [](const QString& id, const TSimRequest&) {
        return id == "wrParam" ? ExchangeRig::silence() : ExchangeRig::toSim();
    };
    t.form.action("aWriteParam")->trigger();
    // Three sendings are the first attempt and its repeats. The further ticks let a late change to
    // the record or the window show itself before the checks.
    ASSERT_TRUE(t.rig.runUntil([&] { return count(t.rig, "wrParam") == 3; }));
    t.rig.tick(50);
    EXPECT_EQ(t.rig.img().PARAM_.SETFORMULAR[7].TIP, before);
    EXPECT_NE(t.simSlot8(), I_SIGN_K);
    EXPECT_TRUE(t.form.isWindowModified());
    EXPECT_FALSE(t.form.statusText(1).startsWith("Записаны"));
}

TEST(UnwrittenEdits, ReadingAgainAndClosingAskFirst)
{
    ParamRig t;
    ASSERT_TRUE(t.takenOut());
    FakePrompter& p = t.rig.prompter;
    type(t.form.findChild<QLineEdit*>("edTrestart"), "77");
    ASSERT_TRUE(t.form.isWindowModified());

    // "Прочитать": No keeps the edit and reads nothing.
    const int reads = count(t.rig, "rdParam");
    // The answer is queued before the action is triggered, because the question is asked while the
    // trigger is being handled.
    p.yesNo = {false};
    t.form.action("aReadParam")->trigger();
    t.rig.tick(20);
    EXPECT_EQ(count(t.rig, "rdParam"), reads);
    EXPECT_EQ(t.form.findChild<QLineEdit*>("edTrestart")->text(), "77");

    // Closing: Cancel keeps the window open, with its edit.
    t.form.show();
    p.editChoices = {EditChoice::Cancel};
    EXPECT_FALSE(t.form.close());
    EXPECT_TRUE(t.form.isVisible());
    EXPECT_TRUE(p.questions.last().contains("В окне «КОНФИГУРАЦИЯ» есть изменения, не записанные в терминал"));
    // Write: the edit goes to the terminal, then the window closes.
    p.editChoices = {EditChoice::Write};
    EXPECT_TRUE(t.form.close());
    // close() has already returned true, while the write and its read-back finish only as the rig
    // runs on.
    ASSERT_TRUE(t.rig.runUntil([&] { return t.form.statusText(1) == "Записаны параметры БУ — проверено"; }));
    EXPECT_FALSE(t.form.isWindowModified());
    EXPECT_EQ(uint8_t(t.rig.sim.block(STATION_BU, SUPERVIZOR)[0]), 77) << "the restart time went out";

    // "Прочитать" with Yes throws the edit away and reads the block.
    type(t.form.findChild<QLineEdit*>("edTrestart"), "55");
    p.yesNo = {true};
    t.form.action("aReadParam")->trigger();
    EXPECT_FALSE(t.form.isWindowModified());
    ASSERT_TRUE(t.rig.runUntil([&] { return t.form.statusText(1) == "Прочитаны параметры БУ"; }));
    // The field shows 77, the value written on closing, and not the discarded 55.
    EXPECT_EQ(t.form.findChild<QLineEdit*>("edTrestart")->text(), "77");
}

TEST(UnwrittenEdits, AReadBackThatDiffersNamesTheSettings)
{
    ParamRig t;
    ASSERT_TRUE(t.takenOut());
    type(t.form.findChild<QLineEdit*>("edTrestart"), "42");
    // Reads made before the write must be answered truthfully, so the script starts altering them
    // only once wrParam has been seen.
    bool written = false;
    // A terminal that keeps another restart time than it confirmed.
    t.rig.script = [&](const QString& id, const TSimRequest&) {
        if (id == "wrParam")
            written = true;
        if (id != "rdParam" || !written)
            return ExchangeRig::toSim();
        // The change is made to a copy: the reply carries 43 in its first byte, while the
        // simulator's own block stays as it was.
        QByteArray b = t.rig.sim.block(STATION_BU, SUPERVIZOR);
        b[0] = char(43);
        return ExchangeRig::data(b);
    };
    t.form.action("aWriteParam")->trigger();
    ASSERT_TRUE(t.rig.runUntil([&] { return !t.rig.prompter.errors.isEmpty(); }));
    const QString box = t.rig.prompter.errors.last();
    EXPECT_TRUE(box.startsWith("Прочитанное после записи отличается от записанного:")) << box.toStdString();
    EXPECT_TRUE(box.contains("записано 42")) << box.toStdString();
    EXPECT_TRUE(box.contains("прочитано 43")) << box.toStdString();
    EXPECT_EQ(t.form.statusText(0), "Прочитано не то, что записано");
    // The record shows what the terminal holds.
    EXPECT_EQ(t.rig.img().PARAM_.TRESTART, 43);
}

TEST(UnwrittenEdits, NoReadBackWhenTheSettingIsOff)
{
    ExchangeRig rig({}, "[main_form]\nverify_writes=0\n");
    Tkd_form form(rig.ex());
    ASSERT_TRUE(rig.linked());
    EXPECT_FALSE(rig.ex().verifyWrites);
    rig.sys->access.setPassed();
    form.action("aVivod")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return form.action("aWriteParamKd")->isEnabled(); }));
    // Counted after the form is ready for writing, so that only a read caused by the write could
    // raise it.
    const int reads = count(rig, "rdParamKd");
    form.action("aWriteParamKd")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(1) == "Записаны параметры службы связи"; }));
    // Leaves time for a read-back to be sent, since its absence can be judged only after a while.
    rig.tick(30);
    EXPECT_EQ(count(rig, "rdParamKd"), reads);
    EXPECT_EQ(form.statusText(1), "Записаны параметры службы связи");
}

TEST(UnwrittenEdits, AnAmplifierWriteChangesTheRecordOnlyOnConfirmation)
{
    ExchangeRig rig;
    Tbmk_param_form module(rig.ex());
    Tum_form um(rig.ex());
    ASSERT_TRUE(rig.linked());
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().FLAG_READ_PARAM; }));
    rig.sys->access.setPassed();
    module.action("aVivod")->trigger();
    // The amplifier block can be written only while its module is out of work, so this comes
    // before the amplifier window is used.
    ASSERT_TRUE(moduleTakenOut(rig));
    ASSERT_TRUE(um.setSlot(0));
    um.opened();
    ASSERT_TRUE(rig.runUntil([&] { return um.statusText(1) == "Прочитаны параметры блока УМ"; }));
    um.updateActions();
    // The raw bytes of the record for slot 0 serve as the reference: they must be equal after the
    // lost write and different after the confirmed one.
    const QByteArray before = RECORD_BYTES(rig.img(), TBlockId::ParamUm, 0);

    // Another peak power than the stored one.
    auto* first = um.findChild<QRadioButton*>("rgPower_0");
    // Whichever of the two buttons is not checked gets clicked, so the edit is a real change
    // whatever power the simulator starts with.
    auto* second = um.findChild<QRadioButton*>("rgPower_1");
    ASSERT_TRUE(first && second);
    (first->isChecked() ? second : first)->click();
    ASSERT_TRUE(um.isWindowModified());

    rig.script = [](const QString& id, const TSimRequest&) {
        return id == "wrParam_um" ? ExchangeRig::silence() : ExchangeRig::toSim();
    };
    um.updateActions();
    ASSERT_TRUE(um.action("aWrParam")->isEnabled());
    um.action("aWrParam")->trigger();
    // The silent write uses up its three sendings and takes the link down with it, yet the edit
    // must outlive the lost link.
    ASSERT_TRUE(rig.runUntil([&] { return !rig.ex().linked(); })) << "the write fails through its repeats";
    EXPECT_EQ(count(rig, "wrParam_um"), 3);
    EXPECT_EQ(RECORD_BYTES(rig.img(), TBlockId::ParamUm, 0), before) << "a dropped write changes nothing";
    EXPECT_TRUE(um.isWindowModified());

    rig.script = nullptr;
    // Writing has to become possible again after the link was lost, so the module is polled anew
    // before the same edit is sent a second time.
    ASSERT_TRUE(moduleTakenOut(rig));
    um.action("aWrParam")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return um.statusText(1).endsWith(" — проверено"); }));
    EXPECT_NE(RECORD_BYTES(rig.img(), TBlockId::ParamUm, 0), before);
    EXPECT_FALSE(um.isWindowModified());
}

} // namespace

namespace {

TEST(UnwrittenEdits, EndingTheProgramAsksForEveryModifiedWindow)
{
    ExchangeRig rig;
    TProgram program(*rig.sys, rig.prompter);
    ASSERT_TRUE(rig.linked());
    // The program hands out its windows by identifier as a general type; the cast gives access to
    // this form's status text and fails the test if another kind of window is registered there.
    auto* kd = dynamic_cast<Tkd_form*>(program.window(TFormId::kd));
    ASSERT_NE(kd, nullptr);
    program.mainForm().openWindow(TFormId::kd);
    // The stored block must have arrived before the typing, so that there is something to return
    // to when the edit is discarded.
    ASSERT_TRUE(rig.runUntil([&] { return kd->statusText(1) == "Прочитаны параметры службы связи"; }));
    type(kd->findChild<QLineEdit*>("edKoefAru"), "1234567");
    ASSERT_TRUE(kd->isWindowModified());

    program.mainForm().show();
    // Cancel in answer to one modified window is enough to stop the main window from closing, and
    // the edit stays in place.
    rig.prompter.editChoices = {EditChoice::Cancel};
    EXPECT_FALSE(program.mainForm().close()) << "the engineer kept the program running";
    EXPECT_TRUE(kd->isWindowModified());
    rig.prompter.editChoices = {EditChoice::Discard};
    EXPECT_TRUE(program.mainForm().close());
    // Discarding clears the modified mark and also puts the field back, so the typed number does
    // not linger in a window that counts as unmodified.
    EXPECT_FALSE(kd->isWindowModified());
    EXPECT_NE(kd->findChild<QLineEdit*>("edKoefAru")->text(), "1234567") << "the stored block is shown again";
}

} // namespace
