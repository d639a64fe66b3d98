// The configuration window on the real controller, against the in-process
// simulator: read the configuration, change a slot's module type, write it,
// read it back.
#include "exchange/exchange_rig.h"
#include "modules/windows/param_form.h"
#include <QAction>
#include <QComboBox>
#include <gtest/gtest.h>
#include <map>

TEST(ParamFormOnSimulator, EditedSlotTypeIsWrittenAndReadBack)
{
    ExchangeRig rig;
    Tparam_form form(rig.ex());
    ASSERT_TRUE(rig.linked());
    rig.sys->access.setPassed(); // the write takes the terminal out of work without a question
    // The first context of a connection reads the configuration.
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().FLAG_READ_PARAM; }));
    EXPECT_EQ(form.statusText(1), "Прочитаны параметры БУ");
    const QByteArray before = rig.sim.block(STATION_BU, SUPERVIZOR);

    auto* slot5 = form.findChild<QComboBox*>("cbSlot4_tip");
    ASSERT_NE(slot5, nullptr);
    slot5->setCurrentIndex(slot5->findText("ЦК SDH"));
    EXPECT_NE(rig.img().PARAM_.SETFORMULAR[4].TIP, I_SDH) << "the image changes when the terminal confirms";

    // The configuration is written with the terminal out of work.
    EXPECT_FALSE(form.action("aWriteParam")->isEnabled());
    form.action("aVivod")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return form.action("aWriteParam")->isEnabled(); }));
    form.action("aWriteParam")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(1) == "Записаны параметры БУ — проверено"; }));
    ASSERT_FALSE(rig.sentWith("wrSetIdle").empty()) << "taken out of work first";
    TParam sent = rig.img().PARAM_; // what the window packed, confirmed and read back
    const QByteArray expected = paramBlock(sent);
    EXPECT_EQ(rig.sentWith("wrParam").back().req.DATA.toHex(' '), expected.toHex(' '));
    const QByteArray stored = rig.sim.block(STATION_BU, SUPERVIZOR);
    EXPECT_EQ(stored.toHex(' '), expected.toHex(' '));
    EXPECT_EQ(stored[22 + 2 * 4], char(I_SDH));
    EXPECT_NE(stored, before);

    rig.img().PARAM_ = TParam{};
    form.setStatusText(1, {});
    form.action("aReadParam")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(1) == "Прочитаны параметры БУ"; }));
    TParam readBack = rig.img().PARAM_;
    EXPECT_EQ(paramBlock(readBack).toHex(' '), expected.toHex(' '));
    EXPECT_EQ(slot5->currentText(), "ЦК SDH");
}

TEST(ParamFormOnSimulator, RapidPageSwitchesQueueOneReadPerBlock)
{
    ExchangeRig rig;
    Tparam_form form(rig.ex());
    ASSERT_TRUE(rig.linked());
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().FLAG_READ_PARAM; }));
    // The configuration read of the first context has left the queue.
    ASSERT_TRUE(rig.runUntil([&] { return rig.link().READ_REQ().ID != "rdParam"; }));
    rig.sent.clear();

    // Twenty switches between the two pages while the status batch is served.
    for (int i = 0; i < 20; ++i)
        form.setCurrentPage(1 - form.currentPage());
    std::map<std::pair<QString, int>, int> waiting; // (identifier, station) → entries
    for (const TRequest_bus& e : rig.link().queued())
        ++waiting[{e.ID, e.ADRESS}];
    EXPECT_EQ((waiting[{"rdParam", STATION_BU}]), 1);
    EXPECT_EQ((waiting[{"rdParamPui", STATION_PUI}]), 1);
    for (const auto& [key, n] : waiting)
        EXPECT_EQ(n, 1) << key.first.toStdString() << " at station " << key.second;

    // Each block is read once, and the window shows the last page's answer.
    ASSERT_TRUE(rig.runUntil([&] { return rig.sentWith("rdParam").size() + rig.sentWith("rdParamPui").size() >= 2; }));
    rig.tick(40);
    EXPECT_EQ(rig.sentWith("rdParam").size(), 1u);
    EXPECT_EQ(rig.sentWith("rdParamPui").size(), 1u);
    EXPECT_EQ(form.currentPage(), 0);
    EXPECT_EQ(form.statusText(1), "Прочитаны параметры БУ");
}
