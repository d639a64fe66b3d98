/*
 * Checks the configuration window alone, with no simulated terminal: a test puts bytes in the
 * device image, announces the record to the form, then compares widget texts, packed blocks or
 * emitted signals. Data goes from image to widgets through recordChanged, and from widgets to a
 * byte buffer through READ_PARAM or READ_PARAM_PUI. Writing to the image does not by itself
 * refresh the form, so each announcement must follow the assignment it concerns. Packing must
 * leave the image untouched, which several tests check by comparing it with a copy taken earlier.
 */
#include "exchange/system.h"
#include "model/device_image.h"
#include "model/format.h"
#include "model/listing.h"
#include "modules/windows/param_form.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Builds a whole configuration block from its payload, so the expected blocks in the tests carry a
// checksum made by the same routine. With 39 values the result is 41 bytes long.
QByteArray block(std::initializer_list<int> first39)
{
    QByteArray b;
    for (int v : first39)
        b.append(char(uint8_t(v)));
    // Room for the checksum has to exist before SET_KSUM runs, because the size passed to it
    // counts these two bytes.
    b.append(2, '\0');
    SET_KSUM(size_t(b.size()), reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

// Slot 1 ВЫХ, slot 2 ВХ16, slot 5 БОИ, slot 8 СИГН-К; the receiver's main
// channel is digital channel 2, which no item of its list names.
const QByteArray READ_BLOCK = block({
    10, 0,                                            // TRESTART, PORT_EX
    5, 3, 0, 1, 0,                                    // PA_PRM
    1, 0, 0, 3, 0,                                    // PA_PRD
    4, 4, 4, 4, 4,                                    // RZ
    4, 0, 0, 2, 9,                                    // KD
    1, 0, 16, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 17, 0, // SETFORMULAR
    0x9F,                                             // master, command 32
});

// Each test gets a fresh system, image and form, and the form's signals are collected in two
// lists. The image is loaded but not announced, so a test that needs filled widgets calls
// recordChanged first.
class ParamForm : public ::testing::Test {
protected:
    ParamForm()
    {
        // Fixes the number format whatever the machine's settings; the version texts below expect
        // a decimal comma, as in "5,2".
        setFormatLocale(QLocale(QLocale::Russian, QLocale::Russia));
        image.CONTEXT.VERSION = 20;
        image.PARAM_.load(reinterpret_cast<const uint8_t*>(READ_BLOCK.constData()));
        QObject::connect(&form, &Tparam_form::slotTypeChanged, [this](int s) { slotsChanged.push_back(s); });
        QObject::connect(&form, &Tparam_form::actionRequested, [this](const QString& a) { requested << a; });
    }
    // The format locale outlives the fixture, so it is put back for the tests that run afterwards.
    ~ParamForm() override { setFormatLocale(QLocale::system()); }

    // Finds a widget by its object name. EXPECT is used because ASSERT cannot return from a
    // function that yields a value; callers dereference the result at once, so the name must exist
    // in the form.
    template <class W>
    W* child(const char* name)
    {
        auto* w = form.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The order of these members matters: the system needs the directory path, and the form needs
    // the system's exchange. Destruction runs in reverse, so the form goes before the exchange it
    // refers to.
    QTemporaryDir home;
    TSystem sys{home.path()};
    TDeviceImage& image = sys.image;
    TListing& listing = sys.listing;
    Tparam_form form{sys.exchange};
    std::vector<int> slotsChanged;
    QStringList requested;
};

} // namespace

TEST_F(ParamForm, RefreshShowsTheBlockWithoutRunningEditHandlers)
{
    form.recordChanged(TBlockId::Param, -1);
    // Code 5 has no item in this list, so it is shown by number instead of being replaced with a
    // listed channel; the packing test expects the same 5 to come back.
    EXPECT_EQ(child<QComboBox>("cbPrm_main")->currentText(), "код 5");
    EXPECT_EQ(child<QComboBox>("cbPrm_reserv")->currentText(), "ОК2");
    EXPECT_EQ(child<QComboBox>("cbPrd_trans")->currentText(), "ЦС");
    EXPECT_EQ(child<QComboBox>("cbKd_add")->currentText(), "НЧ");
    EXPECT_EQ(child<QComboBox>("cbSlot0_tip")->currentText(), "ВЫХ");
    EXPECT_EQ(child<QComboBox>("cbSlot1_tip")->currentText(), "ВХ16");
    EXPECT_EQ(child<QComboBox>("cbSlot4_tip")->currentText(), "БОИ");
    EXPECT_EQ(child<QComboBox>("cbSlot7_tip")->currentText(), "СИГН-К");
    EXPECT_EQ(child<QLineEdit>("edTrestart")->text(), "10");
    EXPECT_FALSE(child<QCheckBox>("chkExtend")->isChecked());
    EXPECT_EQ(form.paramControls().synhr, TSynhr::master);
    // The last payload byte holds the command number less one under the mode bits: 0x9F is 0x80 +
    // 31, and 31 + 1 gives 32.
    EXPECT_EQ(child<QLineEdit>("edNumCmdSinhroTime")->text(), "32");
    // The form is never shown here, so isVisible would be false for every child; isVisibleTo asks
    // whether the field would appear along with the form.
    EXPECT_TRUE(child<QLineEdit>("edNumCmdSinhroTime")->isVisibleTo(&form));
    EXPECT_TRUE(slotsChanged.empty()) << "showing a block is not an edit";

    // Synchronisation off hides the command number.
    image.PARAM_.SYNHROTIMECFG = 0x41;
    form.recordChanged(TBlockId::Param, -1);
    EXPECT_EQ(form.paramControls().synhr, TSynhr::off);
    EXPECT_FALSE(child<QLineEdit>("edNumCmdSinhroTime")->isVisibleTo(&form));
}

TEST_F(ParamForm, SlotTypeChangeIsTheWindowsEditNotTheImages)
{
    form.recordChanged(TBlockId::Param, -1);
    const TParam before = image.PARAM_;
    child<QComboBox>("cbSlot4_tip")->setCurrentIndex(2); // "ЦК SDH"
    child<QComboBox>("cbSlot7_tip")->setCurrentIndex(0);
    // The signal carries slot indexes counted from 0, so slots 5 and 8 arrive as 4 and 7.
    EXPECT_EQ(slotsChanged, (std::vector<int>{4, 7}));
    // The shared configuration takes the kinds only when the terminal confirms the write.
    EXPECT_EQ(image.PARAM_, before);
    QByteArray buf;
    QString why;
    ASSERT_TRUE(form.READ_PARAM(buf, &why)) << why.toStdString();
    // Slot types start at byte 22, after 2 + 4 × 5 bytes of other settings, and take two bytes per
    // slot: index 4 lands at 22 + 8 = 30.
    EXPECT_EQ(uint8_t(buf[22 + 2 * 4]), I_SDH);
    EXPECT_EQ(uint8_t(buf[22 + 2 * 7]), 0);
}

// Packs twice: first with nothing edited, which must give back the loaded block, then after edits,
// where only the edited bytes and the checksum may differ.
TEST_F(ParamForm, PackWritesWhatIsShownAndTheEdits)
{
    form.recordChanged(TBlockId::Param, -1);
    const TParam before = image.PARAM_;
    QByteArray buf;
    QString why;
    ASSERT_TRUE(form.READ_PARAM(buf, &why)) << why.toStdString();
    // CH_ADD of the receiver and CH_RESERV of the communication service are written as 0.
    EXPECT_EQ(buf.toHex(' '),
        block({10, 0, 5, 3, 0, 1, 0, 1, 0, 0, 3, 0, 4, 4, 4, 4, 4, 4, 0, 0, 2, 9, 1, 0, 16, 0, 0, 0, 0, 0, 6, 0, 0, 0,
                  0, 0, 17, 0, 0x9F})
            .toHex(' '));

    child<QLineEdit>("edTrestart")->setText("25");
    child<QCheckBox>("chkExtend")->setChecked(true);
    // Item positions are not the stored codes: index 4 here packs as 9, index 5 of the
    // transmitter's list as 3, and index 6 of the slot list as 200.
    child<QComboBox>("cbPrm_main")->setCurrentIndex(4);   // "НЧ"
    child<QComboBox>("cbPrd_reserv")->setCurrentIndex(5); // "ОК2"
    child<QComboBox>("cbSlot2_tip")->setCurrentIndex(6);  // "Выключен"
    // The mode button is looked up by the start of its caption rather than by an object name, so
    // rewording that caption would leave the mode unchanged and the comparison below would fail.
    for (auto* rb : form.findChildren<QRadioButton*>())
        if (rb->text().startsWith("Ведомый"))
            rb->setChecked(true);
    child<QLineEdit>("edNumCmdSinhroTime")->setText("7");
    ASSERT_TRUE(form.READ_PARAM(buf, &why)) << why.toStdString();
    // Slave mode sets no bits above the number, so command 7 is stored as plain 6 in the last
    // payload byte.
    const QByteArray expected = block({25, 1, 9, 3, 0, 1, 0, 1, 3, 0, 3, 0, 4, 4, 4, 4, 4, 4, 0, 0, 2, 9, 1, 0, 16, 0,
        200, 0, 0, 0, 6, 0, 0, 0, 0, 0, 17, 0, 6});
    EXPECT_EQ(buf.toHex(' '), expected.toHex(' '));
    EXPECT_EQ(image.PARAM_, before) << "packing sends; the image changes on the terminal's confirmation";
}

// A field that takes one byte must be refused when it exceeds 255, not cut down: 300 would
// otherwise become 44. The refusal names the field and its range, and leaves both the buffer and
// the image as they were.
TEST_F(ParamForm, PackRefusesAValueThatDoesNotFit)
{
    form.recordChanged(TBlockId::Param, -1);
    const TParam before = image.PARAM_;
    child<QLineEdit>("edTrestart")->setText("300");
    QByteArray buf;
    QString why;
    EXPECT_FALSE(form.READ_PARAM(buf, &why));
    EXPECT_EQ(why, "Значение поля «Время перезапуска, сек.» вне диапазона 0…255");
    EXPECT_TRUE(buf.isEmpty());
    EXPECT_EQ(image.PARAM_, before);

    child<QLineEdit>("edNum_for_LN")->setText("300");
    EXPECT_FALSE(form.READ_PARAM_PUI(buf, &why));
    EXPECT_EQ(why, "Значение поля «Адрес в локальной сети» вне диапазона 0…255");
}

TEST_F(ParamForm, FrontPanelBlockAndLabels)
{
    // Fifteen settings and two zero bytes where the checksum belongs; the expected block is this
    // array with the checksum filled in.
    const uint8_t pui[17] = {7, 1, 2, 3, 2, 1, 3, 1, 1, 2, 0, 4, 8, 6, 1, 0, 0};
    image.PARAMPUI.load(pui);
    form.recordChanged(TBlockId::ParamPui, -1);
    EXPECT_EQ(child<QLineEdit>("edNum_for_LN")->text(), "7");
    EXPECT_EQ(child<QComboBox>("cbCntAdrASDU")->currentText(), "2");
    EXPECT_EQ(child<QComboBox>("cbKorr3strPA")->currentText(), "+32");
    EXPECT_EQ(child<QComboBox>("CbTipTimeTSK1")->currentText(), "CP56");
    QByteArray buf;
    // The reason pointer is optional, and null is accepted when the caller does not want the text.
    ASSERT_TRUE(form.READ_PARAM_PUI(buf, nullptr));
    QByteArray expected(reinterpret_cast<const char*>(pui), 17);
    SET_KSUM(17, reinterpret_cast<uint8_t*>(expected.data()));
    EXPECT_EQ(buf.toHex(' '), expected.toHex(' '));

    int versions = 0;
    QObject::connect(&form, &Tparam_form::versionsChanged, [&versions] { ++versions; });
    image.REVPUI.VER = 52;
    image.REVPUI.NARAB = {77, 0, 0, 0};
    image.REVPUI.REV = {21, 3, 4, 15};
    form.REFRESH_VER_REV();
    // The running time is counted in hours: 77 = 3 × 24 + 5. Version 52 and revision 21 are
    // tenths, and the other three revision bytes are day, month and year within the century.
    EXPECT_EQ(child<QLabel>("lblNarab")->text(), "Наработка = 3  дней, 5 часов");
    EXPECT_EQ(child<QLabel>("lblVerPui")->text(), "Блок ПУИ, вер. 5,2");
    EXPECT_EQ(child<QLabel>("lblRevPui")->text(), "рев. 2,1 от 03/04/2015");
    EXPECT_EQ(versions, 1);
    image.REVPUI.NARAB = {48, 0, 0, 0};
    // Announcing the front panel's context refreshes the same label without a direct call to
    // REFRESH_VER_REV; 48 hours must leave a remainder of 0.
    form.recordChanged(TBlockId::ContextPui, -1);
    EXPECT_EQ(child<QLabel>("lblNarab")->text(), "Наработка = 2  дней, 0 часов");
}

// Covers which commands each page offers, then when they are enabled. Visibility follows the page,
// while enabling follows the link and the terminal's mode.
TEST_F(ParamForm, PageSwitchAsksForThePagesRead)
{
    std::vector<int> pages;
    QObject::connect(&form, &Tparam_form::pageChanged, [&pages](int p) { pages.push_back(p); });
    EXPECT_EQ(form.currentPage(), 0);
    EXPECT_TRUE(form.action("aReadParam")->isVisible());
    EXPECT_FALSE(form.action("aReadParamPui")->isVisible());
    form.setCurrentPage(1);
    EXPECT_TRUE(form.action("aReadParamPui")->isVisible());
    EXPECT_FALSE(form.action("aReadParam")->isVisible());
    form.setCurrentPage(0);
    EXPECT_EQ(pages, (std::vector<int>{1, 0}));

    // Reads need the terminal; writes also need it taken out of work.
    EXPECT_FALSE(form.action("aReadParam")->isEnabled());
    EXPECT_FALSE(form.action("aWriteParam")->isEnabled());
    sys.exchange.setLinked(true);
    EXPECT_TRUE(form.action("aReadParam")->isEnabled());
    EXPECT_FALSE(form.action("aWriteParam")->isEnabled());
    image.CONTEXT.MODE.SUPER = MODE_VIVEDEN;
    // The mode was set directly in the image, so the exchange's signal is emitted by hand to make
    // the form look at it again.
    emit sys.exchange.recordChanged(TBlockId::Context, -1);
    EXPECT_TRUE(form.action("aWriteParam")->isEnabled());
    sys.exchange.setLinked(false);
    // The image still says the terminal is out of work, yet losing the link alone is enough to
    // disable writing.
    EXPECT_FALSE(form.action("aWriteParam")->isEnabled());

    // The file commands are the main window's.
    form.action("aFileSaveParam")->trigger();
    EXPECT_EQ(requested, QStringList{"aFileSaveParam"});
}

// The progress bar starts hidden, appears with the first progress report and stays until
// hideProgress is called.
TEST_F(ParamForm, ProgressBarShowsAndHides)
{
    EXPECT_FALSE(form.progressShown());
    form.setProgress(1, 14);
    EXPECT_TRUE(form.progressShown());
    form.hideProgress();
    EXPECT_FALSE(form.progressShown());
    form.setStatusText(1, "Прочитаны параметры БУ");
    EXPECT_EQ(form.statusText(1), "Прочитаны параметры БУ");
}
