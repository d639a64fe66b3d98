// The eight channel module windows on the offscreen platform: each shows a
// stored block without running the handlers a user's change runs, and packs
// the untouched window into the stored bytes; the receiver windows' variant
// choice, visibility and the two-page transmitters.
#include "exchange/system.h"
#include "model/device_image.h"
#include "model/format.h"
#include "modules/windows/kd_form.h"
#include "modules/windows/mask_forms.h"
#include "modules/windows/tch_in_form.h"
#include "modules/windows/tch_out_form.h"
#include "modules/windows/vh_form.h"
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Checks channel parameter windows against a device image filled with known records. Helpers build
// each record and finish it through withKs, which sets the record's checksum last, on its own
// copy. The fixture's constructor stores the records in the image, and a test makes a window on
// the exchange and calls showStored() or recordChanged(), after which the window shows what the
// image holds. Expectations then read child widgets by object name, and READ_PARAM packs the
// window into bytes that are compared with the stored record. A test that replaces a record in the
// image must notify the window before it looks at the widgets.
template <class R>
R withKs(R r)
{
    setRecordKs(r);
    return r;
}

// The masks are written as unsigned hex but kept in signed fields, so the casts carry the bit
// pattern over: 0x80000000 still means bit 31, command 32.
TParam32 param32(uint32_t allow, uint32_t block)
{
    TParam32 p;
    p.ALLOWPA = int32_t(allow);
    p.BLOCKPA = int32_t(block);
    return p;
}

// Receiver block whose plan holds a number its variant has no frequency for
// (40) and thresholds whose dB texts do not give back their raw values.
TParamTchPrm tchPrm(uint8_t code)
{
    TParamTchPrm r;
    r.DELAY_ONPA = 7;
    r.DELAY_PA = 250;
    r.TIPKODCOMM = code;
    // Bits 0 to 3 and bit 31 stand for commands 1 to 4 and 32. With eight commands to a list, bit
    // 31 is item 7 of list 4.
    r.PA_LONG = int32_t(0x8000000Fu);
    r.PA_LONG64 = 0x00010003;
    for (size_t c = 0; c < 32; ++c) {
        // First frequencies run 0, 1, 2, 0… and second ones 1 to 16 twice, so row 1 holds 1 and 2,
        // and row 8 holds 9 in its second column.
        r.FREQ1PA[c] = uint8_t(c % 3);
        r.FREQ2PA[c] = uint8_t(1 + c % 16);
    }
    r.FREQ2PA[0] = 40;
    r.POROG_CS = 401;
    r.POROG_LOW = 0;
    r.POROG_HIGH = 65535;
    r.POROG_CS2 = 283;
    r.POROG_LOW2 = 1;
    r.POROG_HIGH2 = 798;
    // Raw fields get rising numbers, 1777, 2554, 3331 and so on, so two fields swapped by the
    // window would change the packed bytes.
    uint16_t v = 1000;
    for (const auto& f : tchPrmRawFields())
        r.*f.field = v += 777;
    return withKs(r);
}

// Transmitter block whose frequencies are stored in tens of hertz: FREQCF 401 is shown as 4010.
// The amplitudes sit at large values, 16383 and 65535, so a lossy conversion to the shown text and
// back would alter the bytes.
TParamTchPrd tchPrd(uint8_t code)
{
    TParamTchPrd r;
    r.DELAY_PA = 20;
    r.DELAY_OFFPA = 255;
    r.TIPKODCOMM = code;
    r.T_LONG = 3;
    r.PA_LONG = 0x55;
    // Bits 28 to 31 are commands 61 to 64 of the upper half; the last of them is item 7 of the
    // fourth list.
    r.PA_LONG64 = int32_t(0xF0000000u);
    r.AMPLKS = 16383;
    r.AMPLPA = 65535;
    r.FREQCF = 401;
    for (size_t c = 0; c < 32; ++c) {
        // The first eight entries are 0 and the rest are not: entry 8 holds 108, shown as 1080. A
        // plan loaded over it with 0 there is therefore noticeable.
        r.FREQ1PA[c] = uint16_t(c < 8 ? 0 : 100 + c);
        r.FREQ2PA[c] = uint16_t(401 + 7 * c);
    }
    return withKs(r);
}

class ChannelForms : public ::testing::Test {
protected:
    // Runs after the members are built, so image() already refers to a live system.
    ChannelForms()
    {
        // Expected texts use the decimal comma, as in "-40,0", so the format locale must not
        // depend on the machine. The setting outlives the fixture, and the destructor puts the
        // system locale back.
        setFormatLocale(QLocale(QLocale::Russian, QLocale::Russia));
        TDeviceImage& d = image();
        d.CONTEXT.VERSION = 25;
        d.PARAMTCHPRM = tchPrm(0);
        d.PARAMTCHPRD = tchPrd(0);
        d.PARAMOKPRM = withKs(TParamOKPrm{param32(0x0000FFFF, 0x300), param32(0xFF, 0), 0, 0});
        d.PARAMOKPRM.DELAY_ONPA = 0; // outside 1…10: shown and written back as read
        d.PARAMOKPRD = withKs(TParamOKPrd{param32(0x00FF00FF, 1), param32(0xFFFF0000u, 0), 0});
        TParamSerPrd ser;
        ser.TIPPRD_PA = 7; // no item stands for it
        ser.DELAY_PA = 20;
        ser.DELAYOFF_PA = 10;
        ser.PA_LONG = 5;
        d.PARAMOKSERPRD = withKs(ser);
        // The same values with another type go to the digital channel. withKs works on a copy and
        // computes the checksum anew for the changed record.
        ser.TIPPRD_PA = 1;
        d.PARAMDSSERPRD = withKs(ser);
        TParamDSPrm dsPrm;
        dsPrm.DK_IN = param32(0xFFFFFFFFu, 0x80000000u);
        for (size_t p = 0; p < N_DS_PORTS; ++p)
            dsPrm.DS_OUT[p] = param32(0xFFu << (8 * p), uint32_t(p));
        dsPrm.DELAY_ONPA = 2;
        d.PARAMDSPRM = withKs(dsPrm);
        TParamDSPrd dsPrd;
        // The upper half of each port's byte: for index 3, 0xF0 shifted by 24 gives bits 28 to 31,
        // commands 29 to 32.
        for (size_t p = 0; p < N_DS_PORTS; ++p)
            dsPrd.DS_IN[p] = param32(0xF0u << (8 * p), 0);
        dsPrd.DK_OUT = param32(0xFFFFFFFFu, 1);
        d.PARAMDSPRD = withKs(dsPrd);
        TParamVh vh;
        // Bits 0 and 31, the two ends of the mask: commands 1 and 32.
        vh.setBlockMask(0x80000001u);
        vh.TZKPA[2] = 5;
        vh.DELAY_PA = 3; // below the minimum: kept while untouched
        vh.RESERV = 0xA5;
        d.PARAMVH = withKs(vh);
        TParamKd kd;
        kd.TYPEKD = 1;
        kd.VERKD = 255;
        kd.FROM_BU_1CH = 0x0F;
        kd.CONTROL_2CH = 0x81;
        kd.KOEF_ARU = -5;
        d.PARAMKD = withKs(kd);
    }
    ~ChannelForms() override { setFormatLocale(QLocale::system()); }

    TDeviceImage& image() { return sys.image; }
    TExchange& ex() { return sys.exchange; }

    // Finds a widget by object name. The check is an EXPECT because a gtest ASSERT cannot be used
    // in a function that returns a value; its message names the missing child.
    template <class W>
    static W* child(const QWidget& form, const QString& name)
    {
        auto* w = form.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    static bool checked(const QWidget& form, const QString& list, int item)
    {
        return child<QListWidget>(form, list)->item(item)->checkState() == Qt::Checked;
    }

    // The untouched window packs into the stored bytes.
    template <class W, class R, class... Page>
    static void expectPacksStored(const W& form, const R& stored, Page... page)
    {
        // READ_PARAM returns an empty result on success and an error otherwise. Two-page windows
        // pass a page index, the others nothing. Both sides are compared as hex text, so a
        // mismatch shows which byte differs.
        QByteArray buf;
        const TPackResult r = form.READ_PARAM(buf, page...);
        ASSERT_FALSE(r.has_value()) << r->text().toStdString();
        EXPECT_EQ(buf.toHex(' ').toStdString(), recordBlock(stored).toHex(' ').toStdString());
    }

    // Declared before the system that uses its path: members are destroyed in reverse order, so
    // the system is gone before the directory is removed.
    QTemporaryDir home;
    TSystem sys{home.path()};
};

} // namespace

TEST_F(ChannelForms, VoiceReceiverShowsTheStoredPlanAndPacksItBack)
{
    Ttch_in_form form(ex());
    EXPECT_EQ(form.windowTitle(), "ТЧ ПРМ");
    form.showStored();
    EXPECT_EQ(child<QComboBox>(form, "cbTipKodComm_Rx")->currentText(), "Вар. 1 - 2ОДН(16/16)");
    EXPECT_EQ(child<QLabel>(form, "lblTipKodComm")->text(), "Одночастотный код. Прием в полосе 2 кГц: 16 команд");
    auto* grid = child<QTableWidget>(form, "sg_FreqPA_Rx");
    EXPECT_EQ(grid->item(0, 1)->text(), "0");  // the stored plan, not variant 1's
    EXPECT_EQ(grid->item(0, 2)->text(), "40"); // no frequency of that number: the number is kept
    EXPECT_EQ(grid->item(1, 1)->text(), "1 = 1140");
    EXPECT_EQ(child<QLineEdit>(form, "edDb0")->text(), "0,0"); // raw 401
    EXPECT_EQ(child<QLabel>(form, "lblDbRaw0")->text(), "401");
    EXPECT_EQ(child<QLineEdit>(form, "edDb1")->text(), "-40,0"); // a stored 0
    EXPECT_TRUE(checked(form, "clPaLong_4", 7));
    // The window is never shown here, so isVisible() would be false for every child. isHidden()
    // tells whether the box itself was hidden.
    EXPECT_TRUE(child<QGroupBox>(form, "gbCommands33")->isHidden());
    EXPECT_TRUE(child<QGroupBox>(form, "gbThresholds2")->isHidden());
    expectPacksStored(form, image().PARAMTCHPRM);

    // The receiver context beside it.
    image().CONTEXTPRM.AUROVENCF = 812;
    // Changing the image does not touch the window by itself; this call makes it take the new
    // values.
    form.recordChanged(TBlockId::ContextPrm, -1);
    EXPECT_EQ(child<QLineEdit>(form, "edContext3")->text(), "812");

    // The user's choice of a variant whose plan is not known keeps the numbers,
    // shown with its frequencies, and says so; the masks stay.
    child<QComboBox>(form, "cbTipKodComm_Rx")->setCurrentIndex(3); // "Вар. 2 - 4ОДН(32/32)"
    EXPECT_EQ(grid->item(0, 1)->text(), "0");
    EXPECT_EQ(grid->item(0, 2)->text(), "40");
    EXPECT_EQ(grid->item(1, 2)->text(), "2 = 1200");
    EXPECT_EQ(
        form.statusText(0), "Для варианта «Вар. 2 - 4ОДН(32/32)» частотный план не известен: номера частот сохранены");
    QByteArray buf;
    ASSERT_FALSE(form.READ_PARAM(buf).has_value());
    TParamTchPrm packed;
    // The variant code now differs from the stored one, so the bytes cannot be compared whole. The
    // packed block is loaded back and its fields are checked one by one.
    packed.load(reinterpret_cast<const uint8_t*>(buf.constData()));
    EXPECT_EQ(packed.TIPKODCOMM, 2);
    EXPECT_EQ(packed.FREQ1PA, image().PARAMTCHPRM.FREQ1PA);
    EXPECT_EQ(packed.FREQ2PA, image().PARAMTCHPRM.FREQ2PA);
    EXPECT_EQ(packed.PA_LONG, image().PARAMTCHPRM.PA_LONG);
}

// One window goes through two variants in turn, so the second step also proves that the box opened
// for the first is closed again.
TEST_F(ChannelForms, VoiceReceiverVariantsShowTheirExtras)
{
    Ttch_in_form form(ex());
    // 6А: the 33…64 grid from its fixed plan, shown only.
    image().PARAMTCHPRM = tchPrm(14);
    form.showStored();
    EXPECT_FALSE(child<QGroupBox>(form, "gbCommands33")->isHidden());
    auto* dop = child<QTableWidget>(form, "sg_FreqPA_Rx_dop");
    EXPECT_EQ(dop->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(dop->item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(dop->item(0, 0)->text(), "33");
    // Command 33 has a frequency although the stored record has entries for 32 commands only: this
    // grid is filled from the variant's plan.
    EXPECT_NE(dop->item(0, 1)->text(), "0");
    EXPECT_TRUE(checked(form, "clPaLong64_3", 0)); // command 49 = bit 16
    expectPacksStored(form, image().PARAMTCHPRM);

    // 3С: "Пороги 2".
    image().PARAMTCHPRM = tchPrm(12);
    form.recordChanged(TBlockId::ParamTchPrm, -1);
    EXPECT_TRUE(child<QGroupBox>(form, "gbCommands33")->isHidden());
    EXPECT_FALSE(child<QGroupBox>(form, "gbThresholds2")->isHidden());
    expectPacksStored(form, image().PARAMTCHPRM);
}

// A stored variant the program does not know: "Ошибка!!", every value only
// shown, a write refused naming the variant; picking a variant opens them.
TEST_F(ChannelForms, VoiceWindowsShowAnUnknownVariantReadOnly)
{
    Ttch_in_form in(ex());
    in.showStored();
    auto* grid = child<QTableWidget>(in, "sg_FreqPA_Rx");
    const auto editTriggers = grid->editTriggers();
    // Without this the later comparison would prove nothing: the grid must start out editable for
    // its locking to be seen.
    ASSERT_NE(editTriggers, QAbstractItemView::NoEditTriggers);
    image().PARAMTCHPRM = tchPrm(33);
    in.recordChanged(TBlockId::ParamTchPrm, -1);
    EXPECT_EQ(child<QComboBox>(in, "cbTipKodComm_Rx")->currentIndex(), -1);
    EXPECT_EQ(child<QLabel>(in, "lblTipKodComm")->text(), "Ошибка!!");
    EXPECT_EQ(in.statusText(0),
        "Код варианта 33 программе не известен: параметры только показаны, для записи выберите вариант");
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Row 8 stores 1 + 8 % 16 = 9. It appears as a bare number, without " = " and hertz, because
    // an unknown variant gives no frequencies.
    EXPECT_EQ(grid->item(8, 2)->text(), "9");
    for (const char* list : {"clPaLong_1", "clPaLong_4", "clPaLong64_1"})
        EXPECT_FALSE(child<QListWidget>(in, list)->isEnabled()) << list;
    for (const char* edit : {"edDelayPa", "edDelayOnPa", "edDb0", "edDb5", "edRaw0", "edRaw11"})
        EXPECT_TRUE(child<QLineEdit>(in, edit)->isReadOnly()) << edit;
    // The variant combo has to stay enabled, as choosing from it is the way out of the read-only
    // state.
    EXPECT_TRUE(child<QComboBox>(in, "cbTipKodComm_Rx")->isEnabled());
    QByteArray buf;
    TPackResult refused = in.READ_PARAM(buf);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->text(), "Значение поля «Тип кодировки команд (код 33)» вне диапазона 0…19");
    // A refused pack leaves the buffer empty, so no partial block can be taken for a result.
    EXPECT_TRUE(buf.isEmpty());

    // The index goes from -1 to 0, a real change, so the handler runs and restores the edit
    // triggers remembered above.
    child<QComboBox>(in, "cbTipKodComm_Rx")->setCurrentIndex(0);
    EXPECT_EQ(grid->editTriggers(), editTriggers);
    EXPECT_TRUE(child<QListWidget>(in, "clPaLong_1")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(in, "edDelayPa")->isReadOnly());
    ASSERT_FALSE(in.READ_PARAM(buf).has_value());
    // Byte 2 of the block is the variant code, here 0 from the item just chosen.
    EXPECT_EQ(uint8_t(buf[2]), 0);

    Ttch_out_form out(ex());
    image().PARAMTCHPRD = tchPrd(13);
    out.showStored();
    EXPECT_EQ(child<QLabel>(out, "lblTipKodComm")->text(), "Ошибка!!");
    EXPECT_EQ(child<QTableWidget>(out, "sg_FreqPA_Tx")->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(child<QTableWidget>(out, "sg_FreqPA_Tx")->item(0, 2)->text(), "4010"); // hertz of the stored tens
    EXPECT_FALSE(child<QListWidget>(out, "clPaLong_1")->isEnabled());
    for (const char* edit : {"edDelayPa", "edDelayOffPa", "edTLong", "edAmplKs", "edAmplPa", "edFreqCf"})
        EXPECT_TRUE(child<QLineEdit>(out, edit)->isReadOnly()) << edit;
    refused = out.READ_PARAM(buf);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->field, "Тип кодировки команд (код 13)");
}

TEST_F(ChannelForms, VoiceTransmitterShowsHertzAndPercentAndPacksItBack)
{
    Ttch_out_form form(ex());
    EXPECT_EQ(form.windowTitle(), "ТЧ ПРД");
    form.showStored();
    EXPECT_EQ(child<QComboBox>(form, "cbTipKodComm_Tx")->currentText(), "Вар. 1 - 2ОДН(16/16)");
    auto* grid = child<QTableWidget>(form, "sg_FreqPA_Tx");
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "ч-та 1, Гц");
    EXPECT_EQ(grid->item(0, 2)->text(), "4010");
    EXPECT_EQ(child<QLineEdit>(form, "edFreqCf")->text(), "4010");
    EXPECT_TRUE(child<QGroupBox>(form, "gbCommands33")->isHidden());
    expectPacksStored(form, image().PARAMTCHPRD);

    // 6А has the long commands 33…64.
    image().PARAMTCHPRD = tchPrd(PRD_CODE_6A);
    form.recordChanged(TBlockId::ParamTchPrd, -1);
    EXPECT_FALSE(child<QGroupBox>(form, "gbCommands33")->isHidden());
    // Item 7 of the fourth list is bit 31 of PA_LONG64, command 33 + 31 = 64.
    EXPECT_TRUE(checked(form, "clPaLong64_4", 7));
    expectPacksStored(form, image().PARAMTCHPRD);

    // Variant 1's plan is known and loaded; variant 6's is not, and the
    // frequencies shown stay.
    auto* combo = child<QComboBox>(form, "cbTipKodComm_Tx");
    // The combo is set by position, so the code is first turned into its place in the list.
    combo->setCurrentIndex(*prdVariantPosition(0));
    EXPECT_EQ(grid->item(0, 2)->text(), "1140");
    // The stored 108 would read 1080 here; 0 shows that variant 1's plan replaced the whole grid
    // and not just its first row.
    EXPECT_EQ(grid->item(8, 1)->text(), "0");
    EXPECT_EQ(form.statusText(0), "");
    // A typed value must survive the move to a variant without a plan, together with the
    // neighbours that came from variant 1, such as the 1200 below it.
    grid->item(0, 2)->setText("1150");
    combo->setCurrentIndex(*prdVariantPosition(7));
    EXPECT_EQ(grid->item(0, 2)->text(), "1150");
    EXPECT_EQ(grid->item(1, 2)->text(), "1200");
    EXPECT_EQ(form.statusText(0), "Для варианта «Вар. 6 - 4ПРЛ(32/32)» частотный план не известен: частоты сохранены");

    // A frequency that does not fit is refused, naming the cell.
    grid->item(3, 1)->setText("700000");
    QByteArray buf;
    const TPackResult r = form.READ_PARAM(buf);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->text().contains("ч-та 1, Гц, ПА04")) << r->text().toStdString();
    EXPECT_TRUE(buf.isEmpty());
}

// A site's plan file next to "config.ini": a good one is taken when the
// window is made (picking its variant loads its plan); a damaged one is named
// with its line in panel 0 and the built-in plans stay.
TEST_F(ChannelForms, VoiceWindowsTakeTheSitesPlanFile)
{
    // The plans in use are shared by the whole process. This guard is declared before the windows,
    // so its destructor runs after theirs, and also when an ASSERT leaves the test early.
    struct TBuiltInPlansAfter {
        ~TBuiltInPlansAfter() { useSiteChannelPlans(QString()); }
    } restore;
    const QString path = QDir(ex().homeDir()).filePath(QStringLiteral("channel_plans.ini"));
    // The file is closed when the lambda returns, so its text is on disk before a window reads it.
    // Truncating keeps the longer first text from showing through after the shorter second one.
    const auto write = [&path](const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    QByteArray freq1 = "freq1 =", freq2 = "freq2 =";
    // Writes 32 numbers for each key, the count the reader expects: all zeros for freq1 and 1 to
    // 32 for freq2.
    for (int c = 0; c < 32; ++c) {
        freq1 += " 0";
        freq2 += " " + QByteArray::number(c + 1);
    }
    write("; своя настройка\n[prm 2]\n" + freq1 + "\n" + freq2 + "\n");
    {
        Ttch_in_form form(ex());
        EXPECT_EQ(form.statusText(0), "");
        form.showStored();
        child<QComboBox>(form, "cbTipKodComm_Rx")->setCurrentIndex(3); // "Вар. 2 - 4ОДН(32/32)"
        auto* grid = child<QTableWidget>(form, "sg_FreqPA_Rx");
        EXPECT_EQ(grid->item(0, 2)->text(), "1 = 1140");
        // Numbers step by 60 Hz from 1140, so number 32 is 1140 + 31 * 60 = 3000.
        EXPECT_EQ(grid->item(31, 2)->text(), "32 = 3000");
        EXPECT_EQ(grid->item(0, 1)->text(), "0");
        EXPECT_EQ(form.statusText(0), "");
    }

    write("[prm 2]\nfreq1 = 1 2\n");
    Ttch_in_form in(ex());
    EXPECT_EQ(in.statusText(0),
        "Файл частотных планов «" + path + "», строка 2: ожидается 32 числа, а их 2 — файл не принят");
    in.showStored();
    child<QComboBox>(in, "cbTipKodComm_Rx")->setCurrentIndex(3);
    // The stored 40 stays, so the plan taken from the earlier good file is no longer in use
    // either.
    EXPECT_EQ(child<QTableWidget>(in, "sg_FreqPA_Rx")->item(0, 2)->text(), "40");
    Ttch_out_form out(ex());
    EXPECT_TRUE(out.statusText(0).contains(QStringLiteral("строка 2")));
    // The fixture stores variant 1 already, and choosing it again would emit no change signal.
    // Starting from 6А makes the choice below a real one.
    image().PARAMTCHPRD = tchPrd(PRD_CODE_6A);
    out.showStored();
    child<QComboBox>(out, "cbTipKodComm_Tx")->setCurrentIndex(*prdVariantPosition(0));
    EXPECT_EQ(child<QTableWidget>(out, "sg_FreqPA_Tx")->item(0, 2)->text(), "1140"); // built in
}

TEST_F(ChannelForms, OpticalReceiverShowsMasksAndClampsATypedDelay)
{
    Tok_in_form form(ex());
    EXPECT_EQ(form.windowTitle(), "ОК ПРМ");
    form.showStored();
    EXPECT_TRUE(checked(form, "ok_in_0_allow_2", 7)); // command 16
    EXPECT_FALSE(checked(form, "ok_in_0_allow_3", 0));
    EXPECT_TRUE(checked(form, "ok_in_0_block_2", 1)); // command 10
    EXPECT_EQ(child<QLineEdit>(form, "edDelayOnPa")->text(), "0");
    expectPacksStored(form, image().PARAMOKPRM);

    child<QLineEdit>(form, "edDelayOnPa")->setText("25");
    QByteArray buf;
    ASSERT_FALSE(form.READ_PARAM(buf).has_value());
    // Byte 18 holds the delay. A typed 25 is brought down to 10, the upper limit, whereas the
    // untouched 0 above was packed as it was.
    EXPECT_EQ(uint8_t(buf[18]), 10);
}

// Group 0 is DK_IN and groups 1 to 4 are the ports, so group 4 reads DS_OUT[3], whose mask
// 0xFF000000 starts at command 25.
TEST_F(ChannelForms, DigitalReceiverShowsFiveGroups)
{
    Tdk_in_form form(ex());
    EXPECT_EQ(form.windowTitle(), "ЦК ПРМ");
    form.showStored();
    EXPECT_TRUE(checked(form, "dk_in_0_block_4", 7)); // command 32
    EXPECT_TRUE(checked(form, "dk_in_4_allow_4", 0)); // port 4, command 25
    EXPECT_FALSE(checked(form, "dk_in_4_allow_3", 0));
    expectPacksStored(form, image().PARAMDSPRM);
}

TEST_F(ChannelForms, TransmittersPackEachPageIntoItsOwnBlock)
{
    Tok_out_form ok(ex());
    EXPECT_EQ(ok.windowTitle(), "ОК ПРД");
    ok.showStored();
    // Type 7 has no item of its own, so the combo shows the number. Page 1 can then pack 7 back
    // unchanged.
    EXPECT_EQ(child<QComboBox>(ok, "ok_out_ser_cbTipPrd")->currentText(), "код 7");
    expectPacksStored(ok, image().PARAMOKPRD, 0);
    expectPacksStored(ok, image().PARAMOKSERPRD, 1);
    // The read and write actions of the page shown.
    EXPECT_TRUE(ok.action("aReadParamOkOut")->isVisible());
    EXPECT_FALSE(ok.action("aWriteParamOkSerOut")->isVisible());
    ok.setCurrentPage(1);
    EXPECT_FALSE(ok.action("aWriteParamOkOut")->isVisible());
    EXPECT_TRUE(ok.action("aReadParamOkSerOut")->isVisible());
    // The reads asked for on opening follow the current page, here the serial one.
    EXPECT_EQ(ok.openReads(), QList<TBlockId>{TBlockId::ParamOkSerPrd});

    Tdk_out_form dk(ex());
    EXPECT_EQ(dk.windowTitle(), "ЦК ПРД");
    dk.showStored();
    EXPECT_EQ(child<QComboBox>(dk, "dk_out_ser_cbTipPrd")->currentText(), "Последовательный");
    // Port groups count from 0 in this window, unlike the receiver's: group 3 is DS_IN[3] with
    // mask 0xF0000000, and item 4 of the last list is bit 28.
    EXPECT_TRUE(checked(dk, "dk_out_3_allow_4", 4)); // port 4, command 29
    expectPacksStored(dk, image().PARAMDSPRD, 0);
    expectPacksStored(dk, image().PARAMDSSERPRD, 1);
    EXPECT_EQ(dk.openReads(), QList<TBlockId>{TBlockId::ParamDsPrd});
}

TEST_F(ChannelForms, InputModuleKeepsAStoredShortDuration)
{
    Tvh_form form(ex());
    EXPECT_EQ(form.windowTitle(), "ВХ ПРД");
    form.showStored();
    EXPECT_EQ(child<QLineEdit>(form, "edTzkPa03")->text(), "5");
    EXPECT_TRUE(checked(form, "paBlock_4", 7));
    expectPacksStored(form, image().PARAMVH);

    // An edited delay is held to the minimum: 5 becomes 10 in byte 36. The reserved byte after it
    // has no part in the edit and must keep its 0xA5.
    child<QLineEdit>(form, "edDelayPa")->setText("5");
    QByteArray buf;
    ASSERT_FALSE(form.READ_PARAM(buf).has_value());
    EXPECT_EQ(uint8_t(buf[36]), 10);
    EXPECT_EQ(uint8_t(buf[37]), 0xA5);
}

TEST_F(ChannelForms, CommunicationServiceShowsVersionAndLines)
{
    Tkd_form form(ex());
    EXPECT_EQ(form.windowTitle(), "Служба СВЯЗИ");
    form.showStored();
    // The version is stored in tenths: 255 reads "25,5", and the typed "2,5" below packs as 25 in
    // byte 1.
    EXPECT_EQ(child<QLineEdit>(form, "edVerKd")->text(), "25,5");
    EXPECT_EQ(child<QLineEdit>(form, "edKoefAru")->text(), "-5");
    EXPECT_EQ(child<QListWidget>(form, "clFromBu1")->item(3)->text(), "из БУ линия4");
    EXPECT_TRUE(checked(form, "clFromBu1", 3));
    EXPECT_TRUE(checked(form, "clControl2", 7));
    EXPECT_FALSE(checked(form, "clControl2", 6));
    expectPacksStored(form, image().PARAMKD);

    child<QLineEdit>(form, "edVerKd")->setText("2,5");
    QByteArray buf;
    ASSERT_FALSE(form.READ_PARAM(buf).has_value());
    EXPECT_EQ(uint8_t(buf[1]), 25);
}

TEST_F(ChannelForms, TheProgressBarWaitsOnTheToolBarForATransfer)
{
    Ttch_out_form form(ex());
    // A child's isVisible() is true only when its window is shown too, so this test has to show
    // the form.
    form.show();
    auto* bar = form.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible()) << "it would cover the menu bar";
    form.setProgress(128, 148);
    QCoreApplication::processEvents(); // the tool bar lays out its new item
    EXPECT_TRUE(bar->isVisible());
    // Being visible is not enough: the bar must sit inside the tool bar, not float over the
    // window.
    EXPECT_EQ(bar->parentWidget(), static_cast<QWidget*>(form.toolBar()));
    form.hideProgress();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
}
