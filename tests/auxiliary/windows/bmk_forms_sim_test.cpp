// The auxiliary module's windows as the program creates them, against the
// simulated terminal: open the context window from the main window, take the
// module out of work, write its settings and read them back.
#include "auxiliary/windows/bmk_context_form.h"
#include "auxiliary/windows/bmk_param_form.h"
#include "exchange/exchange_rig.h"
#include "exchange/windows/main_form.h"
#include "exchange/windows/program.h"
#include "model/format.h"
#include "modules/windows/um_form.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

template <class W>
W* child(QWidget& form, const char* name)
{
    auto* w = form.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST(BmkFormsOnSimulator, TakeTheModuleOutWriteItsSettingsAndReadThemBack)
{
    setFormatLocale(QLocale::c());
    ExchangeRig rig;
    TProgram program(*rig.sys, rig.prompter);
    auto* context = qobject_cast<Tbmk_context_form*>(program.window(TFormId::bmk_context));
    auto* param = qobject_cast<Tbmk_param_form*>(program.window(TFormId::bmk_param));
    auto* um = qobject_cast<Tum_form*>(program.window(TFormId::um));
    ASSERT_TRUE(context && param && um);
    for (TFormId f : {TFormId::nch, TFormId::vch1, TFormId::vch2, TFormId::bmk_prd, TFormId::bmk_prm})
        EXPECT_NE(program.window(f), nullptr);
    ASSERT_TRUE(rig.linked());
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().FLAG_READ_PARAM; }));

    // The main window opens the context window, which reads the module.
    program.mainForm().openWindow(TFormId::bmk_context);
    ASSERT_TRUE(context->isVisible());
    ASSERT_TRUE(rig.runUntil([&] { return context->slotButton(2)->text() == "ВЧ1"; }));
    EXPECT_EQ(context->slotButton(0)->text(), "УМ");
    EXPECT_EQ(child<QLabel>(*context, "lblMode")->text(), "Режим: ВВЕДЁН");

    // A block window opens on its node's slot.
    context->tree()->setCurrentItem(context->interfacesNode()->child(0));
    ASSERT_TRUE(um->isVisible());
    EXPECT_EQ(um->slot(), 0);
    EXPECT_EQ(um->windowTitle(), "УМ");
    ASSERT_TRUE(rig.runUntil([&] { return um->statusText(1) == "Прочитаны параметры блока УМ"; }));

    // The settings window: written only with the module out of work.
    context->tree()->setCurrentItem(context->tree()->findItems("ТЧ БМК", Qt::MatchRecursive).value(0));
    ASSERT_TRUE(param->isVisible());
    ASSERT_TRUE(rig.runUntil([&] { return param->statusText(1) == "Прочитаны параметры ТЧ БМК"; }));
    EXPECT_EQ(context->statusText(1), "параметры ТЧ БМК");
    EXPECT_FALSE(param->action("aWrParam")->isEnabled());
    rig.sys->access.setPassed(); // the code was given earlier in this run
    param->action("aVivod")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return param->action("aWrParam")->isEnabled(); }));
    EXPECT_EQ(context->statusText(0), "БМК выведен");
    EXPECT_EQ(rig.sim.modes(STATION_BMK)[4], MODE_VIVEDEN);
    EXPECT_EQ(rig.sim.modes(STATION_BU)[4], MODE_VVEDEN);

    child<QComboBox>(*param, "cbSlot3")->setCurrentIndex(1); // "УМ-40-00"
    child<QComboBox>(*param, "cbSlot4")->setCurrentIndex(1);
    param->action("aWrParam")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return param->statusText(1) == "Записаны параметры ТЧ БМК — проверено"; }));
    const QByteArray stored = rig.sim.block(STATION_BMK, SUPERVIZOR);
    ASSERT_EQ(stored.size(), 22);
    EXPECT_EQ(uint8_t(stored[0]), 2);
    EXPECT_EQ(uint8_t(stored[4 + 2 * 3]), I_LUM_PRIMARY);
    EXPECT_EQ(uint8_t(stored[4 + 2 * 4]), I_LUM_SECONDARY);
    EXPECT_EQ(stored.mid(1, 3), QByteArray::fromHex("d43000")) << "the coefficient goes back as read";

    rig.img().PARAM_BMK = TParam_bmk{};
    param->action("aRdParam")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return param->statusText(1) == "Прочитаны параметры ТЧ БМК"; }));
    EXPECT_EQ(child<QComboBox>(*param, "cbSlot3")->currentText(), "УМ-40-00");
    EXPECT_EQ(child<QComboBox>(*param, "cbSlot4")->currentText(), "УМ-40-00");
    QByteArray readBack(22, '\0');
    rig.img().PARAM_BMK.store(reinterpret_cast<uint8_t*>(readBack.data()));
    EXPECT_EQ(readBack.toHex(' '), stored.toHex(' '));
    // The new configuration is compared with the fitted blocks: slots 4 and 5 are missing.
    ASSERT_TRUE(rig.runUntil([&] { return context->slotButton(3)->text() == "УМ-осн"; }));

    // And back into work.
    context->action("aVvod")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return !param->action("aWrParam")->isEnabled(); }));
    EXPECT_EQ(context->statusText(0), "БМК введен");
    setFormatLocale(QLocale::system());
}

} // namespace
