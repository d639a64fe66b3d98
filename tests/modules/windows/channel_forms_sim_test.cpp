// The channel module windows on the real controller against the in-process
// simulator: each is opened (it reads its block), one field is changed, the
// block is written with the terminal taken out of work, and read back. The
// voice transmitter's block goes in two pages and the simulator keeps the
// whole 148 bytes.
#include "exchange/exchange_rig.h"
#include "model/device_image.h"
#include "modules/windows/kd_form.h"
#include "modules/windows/mask_forms.h"
#include "modules/windows/tch_in_form.h"
#include "modules/windows/tch_out_form.h"
#include "modules/windows/vh_form.h"
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

struct TEditCase {
    const char* name;
    std::function<std::unique_ptr<TChannelForm>(TExchange&)> make;
    TBlockId block;
    int page; // the transmitters' page shown; -1 for one-page windows
    // Changes one field as a user would.
    std::function<void(TChannelForm&)> edit;
    int offset;    // the byte that changes…
    uint8_t value; // …and what it becomes
};

template <class W>
std::function<std::unique_ptr<TChannelForm>(TExchange&)> maker()
{
    return [](TExchange& ex) { return std::make_unique<W>(ex); };
}

std::function<void(TChannelForm&)> typeInto(const char* edit, const char* text)
{
    return
        [=](TChannelForm& f) { f.findChild<QLineEdit*>(QString::fromLatin1(edit))->setText(QString::fromUtf8(text)); };
}

std::function<void(TChannelForm&)> check(const char* list, int item)
{
    return [=](TChannelForm& f) {
        QListWidgetItem* it = f.findChild<QListWidget*>(QString::fromLatin1(list))->item(item);
        it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    };
}

// What the window packs now for the block it writes.
QByteArray packed(TChannelForm& f, int page)
{
    QByteArray buf;
    TPackResult r;
    if (auto* w = dynamic_cast<Tok_in_form*>(&f))
        r = w->READ_PARAM(buf);
    else if (auto* w = dynamic_cast<Tdk_in_form*>(&f))
        r = w->READ_PARAM(buf);
    else if (auto* w = dynamic_cast<Tok_out_form*>(&f))
        r = w->READ_PARAM(buf, page);
    else if (auto* w = dynamic_cast<Tdk_out_form*>(&f))
        r = w->READ_PARAM(buf, page);
    else if (auto* w = dynamic_cast<Tvh_form*>(&f))
        r = w->READ_PARAM(buf);
    else if (auto* w = dynamic_cast<Tkd_form*>(&f))
        r = w->READ_PARAM(buf);
    else if (auto* w = dynamic_cast<Ttch_in_form*>(&f))
        r = w->READ_PARAM(buf);
    else if (auto* w = dynamic_cast<Ttch_out_form*>(&f))
        r = w->READ_PARAM(buf);
    EXPECT_FALSE(r.has_value()) << r->text().toStdString();
    return buf;
}

void setPage(TChannelForm& f, int page)
{
    if (auto* w = dynamic_cast<Tok_out_form*>(&f))
        w->setCurrentPage(page);
    else if (auto* w = dynamic_cast<Tdk_out_form*>(&f))
        w->setCurrentPage(page);
}

const TEditCase CASES[] = {
    {"OkIn", maker<Tok_in_form>(), TBlockId::ParamOkPrm, -1, typeInto("edDelayOnPa", "4"), 18, 4},
    {"OkOutSerial", maker<Tok_out_form>(), TBlockId::ParamOkSerPrd, 1, typeInto("ok_out_ser_edDelayPa", "30"), 1, 30},
    {"Vh", maker<Tvh_form>(), TBlockId::ParamVh, -1, typeInto("edTzkPa01", "7"), 4, 7},
    {"DkIn", maker<Tdk_in_form>(), TBlockId::ParamDsPrm, -1, typeInto("edDelayOnPa", "9"), 42, 9},
    // DK_OUT's blocked commands (offset 36): command 2 added to command 1.
    {"DkOutParallel", maker<Tdk_out_form>(), TBlockId::ParamDsPrd, 0, check("dk_out_4_block_1", 1), 36, 0x03},
    // "Пороги: КС" −6 dB: round(400 · 10^(−0.3)) = 200.
    {"TchIn", maker<Ttch_in_form>(), TBlockId::ParamTchPrm, -1, typeInto("edDb0", "-6,0"), 71, 200},
    // "Уровень КЧ, %" 50: 16384, high byte 0x40.
    {"TchOut", maker<Ttch_out_form>(), TBlockId::ParamTchPrd, -1, typeInto("edAmplKs", "50"), 9, 0x40},
    {"Kd", maker<Tkd_form>(), TBlockId::ParamKd, -1, typeInto("edTypeKd", "3"), 0, 3},
};

QByteArray stored(ExchangeRig& rig, TBlockId block)
{
    return RECORD_BYTES(rig.img(), block, -1);
}

// The block as the simulated terminal keeps it.
QByteArray simBlock(ExchangeRig& rig, TBlockId block)
{
    const TReqDef* rd = FIND_REQ(QLatin1String(BLOCK(block).rdId));
    return rig.sim.block(STATION_BU, uint8_t(rd->BEG_ADRESS & 0xFF)).left(int(RECORD_SIZE(block)));
}

class ChannelFormOnSimulator : public ::testing::TestWithParam<TEditCase> { };

} // namespace

TEST_P(ChannelFormOnSimulator, OpenEditWriteReadBack)
{
    const TEditCase& c = GetParam();
    ExchangeRig rig;
    std::unique_ptr<TChannelForm> form = c.make(rig.ex());
    if (c.page >= 0)
        setPage(*form, c.page); // before the link: switching pages reads too
    ASSERT_TRUE(rig.linked());
    rig.sys->access.setPassed(); // the take-out asks no code

    // Opening reads the block shown.
    const QByteArray terminal = simBlock(rig, c.block);
    ASSERT_EQ(terminal.size(), int(RECORD_SIZE(c.block)));
    form->opened();
    ASSERT_TRUE(rig.runUntil([&] { return stored(rig, c.block) == terminal; }));
    EXPECT_EQ(packed(*form, c.page).toHex(' ').toStdString(), terminal.toHex(' ').toStdString())
        << "the untouched window packs what it read";

    c.edit(*form);
    const QByteArray expected = packed(*form, c.page);
    ASSERT_EQ(uint8_t(expected[c.offset]), c.value);

    // Written with the terminal taken out of work.
    const TBlockDef& b = BLOCK(c.block);
    QAction* write = form->action(QString::fromLatin1(b.writeAction));
    ASSERT_NE(write, nullptr);
    EXPECT_FALSE(write->isEnabled()) << "the terminal is in work";
    form->action(QStringLiteral("aVivod"))->trigger();
    ASSERT_TRUE(rig.runUntil([&] {
        form->updateActions();
        return write->isEnabled();
    }));
    write->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return form->statusText(1) == QString::fromUtf8(b.writeText); }));
    const QStringList ids = rig.sentIds();
    ASSERT_TRUE(ids.contains("wrSetIdle"));
    EXPECT_LT(ids.indexOf("wrSetIdle"), ids.indexOf(QLatin1String(b.wrId)));
    EXPECT_EQ(simBlock(rig, c.block).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    EXPECT_EQ(stored(rig, c.block).toHex(' ').toStdString(), expected.toHex(' ').toStdString())
        << "the image takes the block the terminal confirmed";

    // Read back into an emptied record.
    const QByteArray zeros(int(RECORD_SIZE(c.block)), '\0');
    STORE_RECORD(rig.img(), c.block, -1, reinterpret_cast<const uint8_t*>(zeros.constData()), int(zeros.size()));
    form->recordChanged(c.block, -1);
    form->action(QString::fromLatin1(b.readAction))->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return stored(rig, c.block) == expected; }));
    EXPECT_EQ(packed(*form, c.page).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, ChannelFormOnSimulator, ::testing::ValuesIn(CASES),
    [](const ::testing::TestParamInfo<TEditCase>& i) { return std::string(i.param.name); });

TEST(ChannelFormsOnSimulator, VoiceTransmitterBlockGoesInTwoPages)
{
    ExchangeRig rig;
    Ttch_out_form form(rig.ex());
    ASSERT_TRUE(rig.linked());
    rig.sys->access.setPassed();
    form.opened();
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(1) == "Прочитаны параметры модуля Tch Prd"; }));
    const auto reads = rig.sentWith("rdParamTchPrd");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].req.START, 20);
    EXPECT_EQ(reads[1].req.START, 276);

    // A frequency and the 33…64 long commands (after KS) changed.
    form.findChild<QTableWidget*>("sg_FreqPA_Tx")->item(31, 2)->setText("1145");
    form.findChild<QListWidget*>("clPaLong64_4")->item(0)->setCheckState(Qt::Checked);
    QByteArray expected;
    ASSERT_FALSE(form.READ_PARAM(expected).has_value());
    ASSERT_EQ(expected.size(), 148);
    EXPECT_EQ(uint8_t(expected[78 + 2 * 31]), 114); // 1145 Hz: round(114.5) to even
    const QByteArray before = RECORD_BYTES(rig.img(), TBlockId::ParamTchPrd, -1);

    form.action("aVivod")->trigger();
    QAction* write = form.action("aWriteParamTchOut");
    ASSERT_TRUE(rig.runUntil([&] { return write->isEnabled(); }));
    write->trigger();
    // Until the last page is confirmed the image keeps the block last read.
    EXPECT_EQ(RECORD_BYTES(rig.img(), TBlockId::ParamTchPrd, -1), before);
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(1) == "Записаны параметры Tch Prd"; }));

    const auto pages = rig.sentWith("wrParamTchPrd");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].req.START, 20);
    EXPECT_EQ(pages[0].req.DATA, expected.left(128));
    EXPECT_EQ(pages[1].req.START, 276);
    EXPECT_EQ(pages[1].req.DATA, expected.mid(128));
    EXPECT_EQ(rig.sim.block(STATION_BU, MOD_PRD_TCH).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    EXPECT_EQ(RECORD_BYTES(rig.img(), TBlockId::ParamTchPrd, -1), expected);
    EXPECT_EQ(form.findChild<QTableWidget*>("sg_FreqPA_Tx")->item(31, 2)->text(), "1140");
}

TEST(ChannelFormsOnSimulator, ARefusedValueSendsNothing)
{
    ExchangeRig rig;
    Ttch_in_form form(rig.ex());
    ASSERT_TRUE(rig.linked());
    rig.sys->access.setPassed();
    form.showStored(); // a window that shows no block writes none
    form.action("aVivod")->trigger();
    QAction* write = form.action("aWriteParamTchIn");
    ASSERT_TRUE(rig.runUntil([&] { return write->isEnabled(); }));

    form.findChild<QLineEdit*>("edDelayPa")->setText("300");
    const size_t sentBefore = rig.sent.size();
    write->trigger();
    rig.tick(20);
    EXPECT_EQ(form.statusText(0), "Значение поля «Длительность команды, мс» вне диапазона 0…255");
    for (size_t i = sentBefore; i < rig.sent.size(); ++i)
        EXPECT_NE(rig.sent[i].id, "wrParamTchPrm");
    EXPECT_FALSE(form.isWindowModified()); // a value set by the program is no edit of the engineer's
}

// A block whose variant the program does not know is not written: the write
// is refused in panel 0 before anything goes out, naming the variant.
TEST(ChannelFormsOnSimulator, AnUnknownVariantSendsNothing)
{
    ExchangeRig rig;
    Ttch_in_form form(rig.ex());
    ASSERT_TRUE(rig.linked());
    rig.sys->access.setPassed();
    form.action("aVivod")->trigger();
    QAction* write = form.action("aWriteParamTchIn");
    ASSERT_TRUE(rig.runUntil([&] { return write->isEnabled(); }));

    rig.img().PARAMTCHPRM.TIPKODCOMM = 25;
    form.recordChanged(TBlockId::ParamTchPrm, -1);
    EXPECT_TRUE(form.findChild<QLineEdit*>("edDelayPa")->isReadOnly());
    const size_t sentBefore = rig.sent.size();
    write->trigger();
    rig.tick(20);
    EXPECT_EQ(form.statusText(0), "Значение поля «Тип кодировки команд (код 25)» вне диапазона 0…19");
    for (size_t i = sentBefore; i < rig.sent.size(); ++i)
        EXPECT_NE(rig.sent[i].id, "wrParamTchPrm");
    EXPECT_NE(form.statusText(1), "Записаны параметры Tch Prm");
}
