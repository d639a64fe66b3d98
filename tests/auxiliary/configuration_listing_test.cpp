// The settings listing of a whole configuration, in reading order, from the
// stored records alone.
#include "auxiliary/configuration_listing.h"
#include "model/device_image.h"
#include "model/format.h"
#include "model/listing.h"
#include "modules/dk_editor.h"
#include "modules/ok_editor.h"
#include "modules/routing.h"
#include "modules/tch_prd_editor.h"
#include "modules/tch_prm_editor.h"
#include "modules/vh_editor.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Collects the section titles in listing order. A heading is a line carrying the #R or #PR mark,
// and its title is the second of the fields separated by semicolons.
QStringList sections(const TListing& l)
{
    QStringList out;
    for (const QString& line : l.TXTLIST())
        if (line.contains(QStringLiteral("#R")) || line.contains(QStringLiteral("#PR")))
            out << line.section(QLatin1Char(';'), 1, 1);
    return out;
}

// The format locale is global to the process, so the destructor puts the system one back for the
// tests that follow.
class ConfigurationListing : public ::testing::Test {
protected:
    ConfigurationListing() { setFormatLocale(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~ConfigurationListing() override { setFormatLocale(QLocale::system()); }
    std::unique_ptr<TDeviceImage> img = std::make_unique<TDeviceImage>();
    // Bound to the object img owns. Members are initialised in the order declared, so img has to
    // stay above this line.
    TDeviceImage& d = *img;
    TListing listing;
};

TEST_F(ConfigurationListing, TheControlUnitThenTheModulesThenTheRackInSlotOrder)
{
    d.CONTEXT.VERSION = 20;
    d.PARAM_.PA_PRM = {5, 3, 0, 1, 0}; // the main channel: a code no item names
    // Slot indexes count from 0 while the listing counts from 1, so index 0 appears as "Слот № 1".
    d.PARAM_.SETFORMULAR[0] = {I_VIH, 0};
    d.PARAM_.SETFORMULAR[3] = {I_SIGN, 0};
    LIST_CONFIGURATION(d, listing);
    const QStringList& lines = listing.TXTLIST();
    ASSERT_GT(lines.size(), 20);
    EXPECT_EQ(lines[3], "1)  ;Слот № 1;ВЫХ;в.0.0;;");
    EXPECT_EQ(lines[14], "1)  ;Основной канал приема;код 5;;;");

    // Without a high-frequency channel the auxiliary module is not listed; the
    // rack's blocks follow the channel modules in slot order.
    const QStringList s = sections(listing);
    // A search of a string list by regular expression has to match the whole entry, hence the ".*"
    // on both sides.
    const qsizetype out = s.indexOf(QRegularExpression(QStringLiteral(".*ВЫХ.*")));
    const qsizetype sign = s.indexOf(QRegularExpression(QStringLiteral(".*СИГН.*")));
    EXPECT_GE(out, 0) << s.join(" | ").toStdString();
    EXPECT_GT(sign, out) << s.join(" | ").toStdString();
    for (const QString& t : s)
        EXPECT_FALSE(t.contains(QStringLiteral("БМК"))) << t.toStdString();

    // Listing again starts afresh rather than appending.
    const qsizetype n = lines.size();
    LIST_CONFIGURATION(d, listing);
    EXPECT_EQ(listing.TXTLIST().size(), n);
}

// A save lists every channel module's settings, in the order of the channel
// windows, before the routing table.
TEST_F(ConfigurationListing, EveryChannelModuleIsListedBeforeTheRoutingTable)
{
    QByteArray table;
    // CODE_FROM_LIST returns a value when it fails, so an empty result means the table was filled.
    ASSERT_FALSE(CODE_FROM_LIST(TRouterGrid::make({1}, {4}), table).has_value());
    // The buffer in the image has a fixed size, so the length is checked before the copy; COUNT
    // then tells how many of its bytes belong to the table.
    ASSERT_LE(size_t(table.size()), d.ROUTER.BUF.size());
    std::copy(table.begin(), table.end(), d.ROUTER.BUF.begin());
    d.ROUTER.COUNT = int32_t(table.size());
    LIST_CONFIGURATION(d, listing);
    const QStringList s = sections(listing);
    // Starting from -1 lets the one comparison check both presence and order: a title that is not
    // found also gives -1, which is not greater than last.
    qsizetype last = -1;
    for (const QString& title : {TVhEditor::TITLE, TOkPrmEditor::TITLE, TOkPrdEditor::TITLE, TDkPrmEditor::TITLE,
             TDkPrdEditor::TITLE, TTchPrmEditor::TITLE, TTchPrdEditor::TITLE}) {
        const qsizetype at = s.indexOf(title);
        EXPECT_GT(at, last) << title.toStdString() << " in " << s.join(" | ").toStdString();
        last = at;
    }
    EXPECT_GT(s.indexOf(QStringLiteral("УСТАВКИ МОДУЛЯ МАРШРУТИЗАЦИИ")), last) << s.join(" | ").toStdString();
}

TEST_F(ConfigurationListing, TheAuxiliaryModuleWithAHighFrequencyChannel)
{
    // The first value is the main channel, and the high-frequency one brings the auxiliary module
    // into the listing. Its blocks come from PARAM_BMK, not from the slots of PARAM_.
    d.PARAM_.PA_PRM = {CHANNEL_VCH, 0, 0, 0, 0};
    d.PARAM_BMK.SETFORMULAR[1] = {I_VCH2, 0};
    d.PARAM_BMK.SETFORMULAR[0] = {I_LUM, 0};
    LIST_CONFIGURATION(d, listing);
    const QStringList s = sections(listing);
    // One heading that names either the module or its "ВЧ2" block is enough; the order and the
    // number of sections are not checked here.
    bool module = false;
    for (const QString& t : s)
        module = module || t.contains(QStringLiteral("БМК")) || t.contains(QStringLiteral("ВЧ2"));
    EXPECT_TRUE(module) << s.join(" | ").toStdString();
}

} // namespace
