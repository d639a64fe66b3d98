/*
 * Checks the functions that turn the БМК module's raw context, slot tables and answers into window
 * texts, colours, slot numbers and permissions. The inputs are built in memory. A slot is first
 * classified from its fitted and its configured kind; the resulting views feed the tree and decide
 * which block window a button opens. Taking the module out runs through callbacks in place of
 * dialogs, so a test supplies the operator's answers and records what was asked. File access goes
 * to temporary directories.
 */
#include "auxiliary/bmk_context.h"
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Pins the decimal point, so expected texts such as "2.2" and "123.450" do not depend on the
// machine's regional settings.
const QLocale C = QLocale::c();

TEST(BmkContext, SupervisorState)
{
    TContext c;
    // The number is shown with one decimal: 22 becomes 2.2.
    c.VERSION = 22;
    c.MODE.SUPER = 2;
    c.CONDITION.SUPER = 3;
    TBmkContextView v = BMK_CONTEXT_VIEW(c, C);
    EXPECT_EQ(v.version, QStringLiteral("Версия ТЧ БМК : 2.2"));
    EXPECT_EQ(v.mode, QStringLiteral("Режим: ВЫВЕДЁН"));
    EXPECT_EQ(v.lamp, RED_LED);
    EXPECT_EQ(v.condition, QStringLiteral("Состояние ИНИЦ."));
    // The group is small here and large after mode, condition and alarm word have all been changed
    // below.
    EXPECT_EQ(v.groupHeight, BMK_SUPER_GROUP_SMALL);
    c.MODE.SUPER = 9;
    c.CONDITION.SUPER = 9;
    // Sets bits 0 and 15, the two ends of the word. The item tables are probed at the same two
    // indexes below.
    c.ALARM.SUPER = 0x8001;
    v = BMK_CONTEXT_VIEW(c, C);
    EXPECT_EQ(v.mode, QStringLiteral("Режим: MODE_STOP"));
    EXPECT_EQ(v.lamp, GRAY_LED);
    EXPECT_EQ(v.condition, QStringLiteral("Состояние СТОП"));
    EXPECT_EQ(v.alarm, 0x8001);
    EXPECT_EQ(v.groupHeight, BMK_SUPER_GROUP_LARGE);
    EXPECT_STREQ(BMK_ALARM_ITEMS[0], "Иниц.");
    EXPECT_STREQ(BMK_ALARM_ITEMS[15], "-");
    EXPECT_STREQ(BMK_WARNING_ITEMS[15], "блок СИГН");
    EXPECT_EQ(BMK_MODE_LAMP(3), BLUE_LED);
    EXPECT_EQ(BMK_MODE_LAMP(4), YELLOW_LED);
}

// The caller owns `last`, and the function updates it, so the same variable has to be kept between
// calls. The calls form one sequence: 0 equals the start value, 4 is a change, a second 4 is not.
TEST(BmkContext, SettingsAreReadAgainAfterAConditionChange)
{
    uint8_t last = 0;
    EXPECT_FALSE(BMK_CONDITION_REREAD(0, last, true, false));
    EXPECT_TRUE(BMK_CONDITION_REREAD(4, last, true, false));
    EXPECT_EQ(last, 4);
    EXPECT_FALSE(BMK_CONDITION_REREAD(4, last, true, false));
    EXPECT_FALSE(BMK_CONDITION_REREAD(1, last, true, true)); // a save run owns the exchange
    // The refused change is still recorded. With `last` already 1, another call with condition 1
    // would find no difference, so the skipped reading is not made up later.
    EXPECT_EQ(last, 1);
    // The condition does differ here, 4 against 1, so the refusal comes from the third argument.
    EXPECT_FALSE(BMK_CONDITION_REREAD(4, last, false, false));
}

TEST(BmkContext, SlotClassifier)
{
    // One row for each outcome of comparing a fitted kind with a configured one; 0 means nothing
    // there. A colour is std::nullopt where its text is empty, since there is nothing to paint.
    struct Case {
        uint8_t fitted, configured;
        TBmkSlotState state;
        const char* button;
        std::optional<TBgr> buttonColor;
        const char* label;
        std::optional<TBgr> labelColor;
        bool tree;
    };
    // In a mismatch the button names the fitted block and the label the configured one. A missing
    // block puts its configured name on the button in the warning colour 0x000080. An extra block
    // appears on the label alone and gets no tree node.
    const Case cases[] = {
        {I_VCH2, I_VCH2, TBmkSlotState::match, "ВЧ2", 0x008000, "", std::nullopt, true},
        {I_VCH2, I_VCH1, TBmkSlotState::mismatch, "ВЧ2", 0x008000, "ВЧ1", 0x000080, true},
        {0, I_LUM, TBmkSlotState::missing, "УМ", 0x000080, "", std::nullopt, true},
        {I_LUM_V3_PRIMARY, 0, TBmkSlotState::extra, "", std::nullopt, "УМ-03", 0x000080, false},
        {0, 0, TBmkSlotState::empty, "", std::nullopt, "", std::nullopt, false},
    };
    for (const Case& k : cases) {
        const TBmkSlotView v = BMK_SLOT_VIEW(k.fitted, k.configured);
        SCOPED_TRACE(k.button);
        EXPECT_EQ(v.state, k.state);
        // The table holds narrow UTF-8 literals, so Cyrillic names have to be decoded with
        // fromUtf8 before comparing.
        EXPECT_EQ(v.button, QString::fromUtf8(k.button));
        EXPECT_EQ(v.buttonColor, k.buttonColor);
        EXPECT_EQ(v.label, QString::fromUtf8(k.label));
        EXPECT_EQ(v.labelColor, k.labelColor);
        EXPECT_EQ(v.treeNode, k.tree);
    }
}

TEST(BmkContext, FormularsViewAndTreeCarryTheirSlot)
{
    TFormulars fitted;
    TParam_bmk cfg;
    EXPECT_FALSE(BMK_FORMULARS_VIEW(fitted, cfg)) << "all slots empty: display left as it was";
    // From here slot 1 is a mismatch, slot 2 configured but missing, slots 3 and 4 matches, and
    // slot 0 stays empty.
    fitted[1].TIP = I_VCH2;
    cfg.SETFORMULAR[1].TIP = I_VCH1;
    fitted[3].TIP = I_LUM_V3_PRIMARY;
    cfg.SETFORMULAR[3].TIP = I_LUM_V3_PRIMARY;
    fitted[4].TIP = I_LUM_V3_SECONDARY;
    cfg.SETFORMULAR[4].TIP = I_LUM_V3_SECONDARY;
    cfg.SETFORMULAR[2].TIP = I_VCH1;
    fitted[5].TIP = I_VCH1; // slots above 4 are not the module's
    const auto v = BMK_FORMULARS_VIEW(fitted, cfg);
    ASSERT_TRUE(v);
    // An entry is name, slot and kind. Slot 1 enters under its fitted kind, slot 2 under its
    // configured one because nothing is fitted. Slots 3 and 4 share a name, so only slot number
    // and kind tell them apart. Slot 5 gives no entry.
    const std::vector<TBmkTreeEntry> tree = {{QStringLiteral("ВЧ2"), 1, I_VCH2}, {QStringLiteral("ВЧ1"), 2, I_VCH1},
        {QStringLiteral("УМ-03"), 3, I_LUM_V3_PRIMARY}, {QStringLiteral("УМ-03"), 4, I_LUM_V3_SECONDARY}};
    EXPECT_EQ(v->tree, tree);
    // `names` holds the fitted kind and `paramNames` the configured one, so slot 1 differs between
    // the two.
    EXPECT_EQ(v->names[1], QStringLiteral("ВЧ2"));
    EXPECT_EQ(v->paramNames[1], QStringLiteral("ВЧ1"));
    // Two amplifiers of the same name each open their own slot.
    EXPECT_EQ(BMK_SLOT_BUTTON_OPENS(3, v->slotViews[3]), TBmkBlock::um);
    EXPECT_EQ(BMK_SLOT_BUTTON_OPENS(4, v->slotViews[4]), TBmkBlock::um);
    EXPECT_EQ(BMK_SLOT_BUTTON_OPENS(1, v->slotViews[1]), TBmkBlock::vch2);
    EXPECT_EQ(BMK_SLOT_BUTTON_OPENS(2, v->slotViews[2]), TBmkBlock::vch1); // configured, missing
    EXPECT_EQ(BMK_SLOT_BUTTON_OPENS(0, v->slotViews[0]), TBmkBlock::none);
}

TEST(BmkContext, BlockOfSlot)
{
    // `block` is the answer for slot and kind; `button` is what the slot's button opens, which is
    // stricter. УМ in slot 1 is still a um block, yet its button opens nothing, and so it is with
    // ВЧ1 in slot 1.
    struct Case {
        int slot;
        uint8_t kind;
        TBmkBlock block, button;
    };
    // The last three rows probe the edges: slots 5 and -1 lie outside the module's slots 0 to 4,
    // and kind 5 belongs to no block.
    const Case cases[] = {
        {0, I_LUM, TBmkBlock::um, TBmkBlock::um},
        {1, I_LUM, TBmkBlock::um, TBmkBlock::none},
        {3, I_LUM_V2_PRIMARY, TBmkBlock::um, TBmkBlock::um},
        {1, I_VCH2, TBmkBlock::vch2, TBmkBlock::vch2},
        {2, I_VCH2, TBmkBlock::none, TBmkBlock::none}, // ВЧ2 answers at station 17 only
        {2, I_VCH1, TBmkBlock::vch1, TBmkBlock::vch1},
        {1, I_VCH1, TBmkBlock::vch1, TBmkBlock::none},
        {5, I_LUM, TBmkBlock::none, TBmkBlock::none},
        {-1, I_LUM, TBmkBlock::none, TBmkBlock::none},
        {0, 5, TBmkBlock::none, TBmkBlock::none},
    };
    for (const Case& k : cases) {
        // The cast makes the trace print a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(::testing::Message() << k.slot << "/" << int(k.kind));
        EXPECT_EQ(BMK_BLOCK_OF_SLOT(k.slot, k.kind), k.block);
        // The kind is passed as both fitted and configured, so no mismatch can influence which
        // window the button opens.
        const TBmkSlotView v = BMK_SLOT_VIEW(k.kind, k.kind);
        EXPECT_EQ(BMK_SLOT_BUTTON_OPENS(k.slot, v), k.button);
    }
    TParam_bmk cfg;
    cfg.SETFORMULAR[2].TIP = I_VCH1;
    EXPECT_EQ(BMK_READ_BLOCK(cfg, 2), TBmkBlock::vch1);
    // Slot 0 was left at zero and slot 7 is beyond the module's slots; both answer `none`, so a
    // caller needs no range check of its own.
    EXPECT_EQ(BMK_READ_BLOCK(cfg, 0), TBmkBlock::none);
    EXPECT_EQ(BMK_READ_BLOCK(cfg, 7), TBmkBlock::none);
    TFormulars fitted;
    fitted[2].TIP = I_VCH1;
    // This check looks at the fitted table, while BMK_READ_BLOCK above takes the configured one. A
    // slot number out of range answers false.
    EXPECT_TRUE(BMK_SLOT_HOLDS(fitted, 2, TBmkBlock::vch1));
    EXPECT_FALSE(BMK_SLOT_HOLDS(fitted, 2, TBmkBlock::um));
    EXPECT_FALSE(BMK_SLOT_HOLDS(fitted, 9, TBmkBlock::vch1));
    EXPECT_EQ(BMK_BLOCK_FORM(TBmkBlock::vch2), TFormId::vch2);
}

// The last argument picks the prefix, Context_ or Param_, and the fitted kind picks the rest. A
// secondary amplifier shares the key "um" with the other amplifiers.
TEST(BmkContext, ArchiveKeysOfTheFittedBlocks)
{
    TFormulars f;
    f[0].TIP = I_LUM_SECONDARY;
    f[1].TIP = I_VCH2;
    f[2].TIP = I_VCH1;
    EXPECT_EQ(BMK_FILENAME_FROM_SLOT(f, 0, true), QStringLiteral("Context_um"));
    EXPECT_EQ(BMK_FILENAME_FROM_SLOT(f, 0, false), QStringLiteral("Param_um"));
    EXPECT_EQ(BMK_FILENAME_FROM_SLOT(f, 1, false), QStringLiteral("Param_vch2"));
    // ВЧ1 has no context key. The empty string is the same answer as for slot 5, where no block
    // was put, so callers must test for it before building a file name.
    EXPECT_EQ(BMK_FILENAME_FROM_SLOT(f, 2, true), QString());
    EXPECT_EQ(BMK_FILENAME_FROM_SLOT(f, 5, true), QString());
}

TEST(BmkContext, TicketTable)
{
    // std::nullopt in `window` marks a request that must have no ticket; its panel and text are
    // then not compared.
    const struct {
        const char* id;
        uint8_t func;
        std::optional<TFormId> window;
        int panel;
        const char* text;
    } cases[] = {
        {"wrSetIdleBmk", 78, TFormId::bmk_context, 0, "БМК выведен"},
        {"wrSetWorkBmk", 77, TFormId::bmk_context, 0, "БМК введен"},
        {"wrParam_vch2", 68, TFormId::vch2, 1, "Записаны параметры блока ВЧ2"},
        {"wrParam_bmk", 68, TFormId::bmk_param, 1, "Записаны параметры ТЧ БМК"},
        {"wrContext_um", 67, TFormId::um, 2, "Сброс состояния УМ"},
        {"wrULf_um", 148, TFormId::um, 2, "Записано ULf"},
        {"wrNchs_bmk", 67, TFormId::bmk_pa_prm, 0, "Сброс ошибок НЧС"},
        {"wrControlReg_vch1", 76, std::nullopt, 0, ""},
        {"wrParam", 68, std::nullopt, 0, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.id);
        // The function code alone is not enough: 67 serves both wrContext_um and wrNchs_bmk, which
        // lead to different windows.
        const TBmkTicket* t = BMK_TICKET(QString::fromLatin1(k.id), k.func);
        // ASSERT leaves the test on a disagreement, so past the null check both the ticket and the
        // expected window exist and can be dereferenced.
        ASSERT_EQ(t != nullptr, k.window.has_value());
        if (!t)
            continue;
        EXPECT_EQ(t->window, *k.window);
        EXPECT_EQ(t->panel, k.panel);
        EXPECT_STREQ(t->text, k.text);
    }
    // The module's context is read again after work and idle, so its mode
    // enables the writes; the line-filter coefficients after a calibration.
    EXPECT_STREQ(BMK_TICKET("wrSetIdleBmk", 78)->followUp, "rdContext_bmk");
    EXPECT_STREQ(BMK_TICKET("wrULf_um", 148)->followUp, "rdCoefLf_um");
    EXPECT_TRUE(BMK_TICKET("wrParam_um", 68)->hideProgress);
}

TEST(BmkContext, ReceiverTwoCoefficient)
{
    const uint8_t answer[4] = {2, 0, 0x39, 0x30}; // word 1 = 12345
    // The word is stored low byte first: 0x39 + 0x30 · 256 = 57 + 12288 = 12345, read as
    // hundredths. The comparison is exact, so another way of rounding could fail it.
    EXPECT_EQ(BMK_KOEF_PRM2(answer, 4), 123.45);
    // Three bytes cut the second word in half, so there is no value rather than a partial one.
    EXPECT_FALSE(BMK_KOEF_PRM2(answer, 3));
    TKoefPrm2 r;
    r.load(answer);
    EXPECT_EQ(BMK_KOEF_PRM2(r), 123.45);
    uint8_t back[4] = {};
    r.store(back);
    EXPECT_TRUE(std::equal(back, back + 4, answer)) << "the head of the settings block is kept as read";
    EXPECT_EQ(BMK_KOEF_TEXT(123.45, C), QStringLiteral("k = 123.450"));

    QTemporaryDir dir;
    const QString path = BMK_TCH_FILE(dir.path());
    // A load that fails leaves its argument alone, so the default set beforehand is what remains
    // when there is no file yet.
    double k = BMK_KOEF_DEFAULT;
    EXPECT_FALSE(LOAD_BMK_TCH(path, k));
    EXPECT_EQ(k, 1.0);
    ASSERT_TRUE(SAVE_BMK_TCH(path, 2.5));
    EXPECT_TRUE(LOAD_BMK_TCH(path, k));
    EXPECT_EQ(k, 2.5);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Seven bytes are one fewer than a double takes, so the load has to be refused.
    f.write(QByteArray(7, 0));
    // Closing flushes the buffered bytes; otherwise the load might see only the truncated, empty
    // file.
    f.close();
    k = 1.0;
    EXPECT_FALSE(LOAD_BMK_TCH(path, k));
    EXPECT_EQ(k, 1.0);
}

// The order of the checks matters. A module already out ends the run before any question. An
// earlier accepted code skips both question and password, which is why the second row queues
// although its answer is "no". Otherwise the question comes first and the password only after
// "yes".
TEST(BmkContext, TakingTheModuleOutFollowsItsOwnMode)
{
    // Each case: the module's mode, the answers the operator gives, the outcome.
    struct Case {
        const char* name;
        uint8_t mode;
        bool passedBefore;
        bool yes;
        // std::nullopt stands for a password dialog closed without its button; it counts as a
        // wrong code.
        std::optional<QString> code;
        TTakeOut outcome;
        bool asked, passwordAsked;
    };
    const Case cases[] = {
        {"already out", MODE_VIVEDEN, false, true, QStringLiteral("6285"), TTakeOut::ALREADY_OUT, false, false},
        {"code given before", MODE_VVEDEN, true, false, std::nullopt, TTakeOut::QUEUED, false, false},
        {"no", MODE_VVEDEN, false, false, QStringLiteral("6285"), TTakeOut::DECLINED, true, false},
        {"wrong code", MODE_VVEDEN, false, true, QStringLiteral("1111"), TTakeOut::WRONG_CODE, true, true},
        {"closed without the button", MODE_GOTOV, false, true, std::nullopt, TTakeOut::WRONG_CODE, true, true},
        {"right code", MODE_TEST, false, true, QStringLiteral("6285"), TTakeOut::QUEUED, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each row gets its own directory and access object, so a code accepted in one row cannot
        // count as given before in the next.
        QTemporaryDir dir;
        TAccess access(dir.filePath(QStringLiteral("config.ini")));
        if (k.passedBefore)
            access.setPassed();
        TContext bmk;
        bmk.MODE.SUPER = k.mode;
        TInfo info;
        QString user;
        QStringList questions, messages;
        QString proposed;
        TAccessUi ui;
        ui.askYesNo = [&](const QString& q) {
            questions << q;
            return k.yes;
        };
        ui.askPassword = [&](const QString& name) {
            proposed = name;
            // Returns a name other than the proposed one, so the test can tell which of them ends
            // up in `user`.
            return TPasswordAnswer{QStringLiteral("Иванов"), k.code};
        };
        ui.showMessage = [&](const QString& m) { messages << m; };
        int queued = 0;
        EXPECT_EQ(BMK_TAKE_OUT(access, bmk, info, user, ui, [&] { ++queued; }), k.outcome);
        // Counting the calls shows that the request is queued exactly once on success and not at
        // all otherwise.
        EXPECT_EQ(queued, k.outcome == TTakeOut::QUEUED ? 1 : 0);
        EXPECT_EQ(questions, k.asked ? QStringList{TXT_TAKE_OUT_QUESTION} : QStringList{});
        EXPECT_EQ(!proposed.isEmpty(), k.passwordAsked);
        if (k.passwordAsked) {
            EXPECT_EQ(proposed, TXT_UNAUTHORIZED_USER); // the passport names no user
            // The entered name is kept even when the code is refused, as in two of the three rows
            // that get here.
            EXPECT_EQ(user, QStringLiteral("Иванов"));
        }
        EXPECT_EQ(messages, k.outcome == TTakeOut::WRONG_CODE ? QStringList{TXT_WRONG_PASSWORD} : QStringList{});
    }
    // The passport's user is proposed when it names one.
    QTemporaryDir dir;
    TAccess access(dir.filePath(QStringLiteral("config.ini")));
    TContext bmk;
    bmk.MODE.SUPER = MODE_VVEDEN;
    TInfo info;
    info.USER.setText(QStringLiteral("Петров"));
    QString user, proposed;
    // The callbacks are filled by position: question, password, message. Changing the order of the
    // members means changing this list.
    TAccessUi ui{[](const QString&) { return true; },
        [&](const QString& name) {
            proposed = name;
            // No code is given, as only the proposed name matters here.
            return TPasswordAnswer{name, std::nullopt};
        },
        [](const QString&) {}};
    BMK_TAKE_OUT(access, bmk, info, user, ui, [] {});
    EXPECT_EQ(proposed, QStringLiteral("Петров"));
}

TEST(BmkContext, WorkAndIdleOfferedByTheModulesMode)
{
    TContext bmk;
    for (uint8_t mode : {MODE_STOP, MODE_VVEDEN, MODE_VIVEDEN, MODE_GOTOV, MODE_TEST}) {
        bmk.MODE.SUPER = mode;
        // Each command is withheld only in the mode it leads to, so in MODE_STOP, MODE_GOTOV and
        // MODE_TEST both are offered. A false second argument withholds both in every mode.
        EXPECT_EQ(BMK_VVOD_ENABLED(bmk, true), mode != MODE_VVEDEN);
        EXPECT_EQ(BMK_VIVOD_ENABLED(bmk, true), mode != MODE_VIVEDEN);
        EXPECT_FALSE(BMK_VVOD_ENABLED(bmk, false));
        EXPECT_FALSE(BMK_VIVOD_ENABLED(bmk, false));
        EXPECT_EQ(BMK_TAKEN_OUT(bmk), mode == MODE_VIVEDEN);
    }
    EXPECT_EQ(BMK_WORK_PAYLOAD, QByteArray::fromHex("fe0d1f"));
    EXPECT_EQ(BMK_IDLE_PAYLOAD, QByteArray::fromHex("fe0d01"));
}

// The search returns the lowest slot whose block opens the wanted window, or -1. A fitted kind
// takes precedence over the configured one in the same slot.
TEST(BmkContext, ViewActionsOpenTheFirstSlotOfTheirKind)
{
    TFormulars fitted{};
    TParam_bmk configured;
    EXPECT_EQ(BMK_SLOT_OF_BLOCK(fitted, configured, TBmkBlock::um), -1);
    configured.SETFORMULAR[3].TIP = I_LUM_V3_PRIMARY; // configured only
    configured.SETFORMULAR[2].TIP = I_VCH1;
    fitted[2].TIP = I_VCH2; // "ВЧ2" outside slot 1 opens nothing
    fitted[4].TIP = I_LUM_V3_SECONDARY;
    // Slot 3 is only configured and slot 4 is fitted; the lower number wins, so the result is 3.
    EXPECT_EQ(BMK_SLOT_OF_BLOCK(fitted, configured, TBmkBlock::um), 3);
    EXPECT_EQ(BMK_SLOT_OF_BLOCK(fitted, configured, TBmkBlock::vch2), -1);
    EXPECT_EQ(BMK_SLOT_OF_BLOCK(fitted, configured, TBmkBlock::vch1), -1); // the fitted block decides
    fitted[1].TIP = I_VCH2;
    EXPECT_EQ(BMK_SLOT_OF_BLOCK(fitted, configured, TBmkBlock::vch2), 1);
    // Slot 0 is empty at this point, yet asking for `none` gives -1 and not the first empty slot.
    EXPECT_EQ(BMK_SLOT_OF_BLOCK(fitted, configured, TBmkBlock::none), -1);
}

} // namespace
