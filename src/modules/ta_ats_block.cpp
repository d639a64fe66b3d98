/*
 * Turns the block's settings record into editable texts and back, and builds its context view and
 * its listing. One table pairs each numeric byte with a unit and a caption, and the position of a
 * row in it is also the index into the state's edits. unpack formats the bytes through that table,
 * and pack parses the edits through the same table into a copy of the record. The listing is built
 * from unpack, so it shows the same texts as the editor. The context view needs both records,
 * because the level scales are settings while the readings come from the context.
 */
#include "modules/ta_ats_block.h"
#include "model/format.h"
#include "model/text.h"

namespace {

using P = TParam_ta_ats;
constexpr TTaAtsUnit SCALE = TTaAtsUnit::scale;
constexpr TTaAtsUnit THRESHOLD = TTaAtsUnit::threshold;
constexpr TTaAtsUnit TIME = TTaAtsUnit::time;

// Gives the parsing rule of a setting, with the factor that turns the entered value into the raw
// byte. It must stay the inverse of shown(): raw 7 is shown as 0.0007, 70.0 or 140.0 depending on
// the unit, and 0.0007 × 10000, 70 × 0.1 and 140 / 20 all give 7 again. A change of factor in one
// function needs the same change in the other.
TIntField fieldOf(const TTaAtsField& f)
{
    const QString caption = QString::fromUtf8(f.caption);
    switch (f.unit) {
    case TTaAtsUnit::scale:
        return unitField(caption, 10000, 1, {});
    case TTaAtsUnit::threshold:
        return unitField(caption, 0.1, 1, QStringLiteral("отн.ед."));
    case TTaAtsUnit::time:
        // Times leave the switch and use the return below it, so the function also returns a value
        // for a unit that has no case.
        break;
    }
    return unitField(caption, 1.0 / 20, 1, QStringLiteral("мс"));
}

// Formats a raw byte in its unit and hands the raw value on together with the text. The largest
// byte, 255, reads 0.0255 as a scale, 2550.0 as a threshold and 5100.0 as a time.
TNumEdit shown(const TTaAtsField& f, uint8_t raw)
{
    switch (f.unit) {
    case TTaAtsUnit::scale:
        return shownEdit(FORMAT(u"%5.4f", {raw / 10000.0}), raw);
    case TTaAtsUnit::threshold:
        return shownEdit(FORMAT(u"%5.1f", {raw * 10.0}), raw);
    case TTaAtsUnit::time:
        break;
    }
    return shownEdit(FORMAT(u"%5.1f", {raw * 20.0}), raw);
}

} // namespace

// The order of the rows is a contract: unpack and pack use the row number as the edit index, and
// listing addresses the same edits by fixed numbers (0…5 scales, 6…13 thresholds, 14…19 delay
// bounds, 20…22 durations). Moving a row means changing those numbers too. With fewer rows than
// N_TA_ATS_EDITS the rest would hold null member pointers, which unpack would then follow.
const std::array<TTaAtsField, N_TA_ATS_EDITS>& taAtsFields()
{
    static const std::array<TTaAtsField, N_TA_ATS_EDITS> fields = {{
        {&P::FROM_BU_1CH, SCALE, "Рег. сост. вх. линий 1:"},
        {&P::FROM_BU_2CH, SCALE, "Рег. сост. вх. линий :2"},
        {&P::TO_BU_1CH, SCALE, "Рег. сост. вых. линий 1:"},
        {&P::TO_BU_2CH, SCALE, "Рег. сост. вых. линий :2"},
        {&P::CONTROL_1CH, SCALE, "Рег. сост. линий контроля 1:"},
        {&P::CONTROL_2CH, SCALE, "Рег. сост. линий контроля :2"},
        {&P::HI_POROG_400, THRESHOLD, "Верхний порог сигнала 400 Гц"},
        {&P::LO_POROG_400, THRESHOLD, "Нижний порог сигнала 400 Гц"},
        {&P::HI_POROG_1209, THRESHOLD, "Верхний порог сигнала 1209 Гц"},
        {&P::LO_POROG_1209, THRESHOLD, "Нижний порог сигнала 1209 Гц"},
        {&P::HI_POROG_1336, THRESHOLD, "Верхний порог сигнала 1336 Гц"},
        {&P::LO_POROG_1336, THRESHOLD, "Нижний порог сигнала 1336 Гц"},
        {&P::HI_POROG_697, THRESHOLD, "Верхний порог сигнала 697 Гц"},
        {&P::LO_POROG_697, THRESHOLD, "Нижний порог сигнала 697 Гц"},
        {&P::HI_LIMIT_BUSY, TIME, "Задержка сигнала \"ЗАНЯТО\", верхняя граница"},
        {&P::LO_LIMIT_BUSY, TIME, "Задержка сигнала \"ЗАНЯТО\", нижняя граница"},
        {&P::HI_LIMIT_CONFIRM, TIME, "Задержка сигнала \"ПОДТВЕРЖДЕНИЕ\", верхняя граница"},
        {&P::LO_LIMIT_CONFIRM, TIME, "Задержка сигнала \"ПОДТВЕРЖДЕНИЕ\", нижняя граница"},
        {&P::HI_LIMIT_CALL, TIME, "Задержка сигнала \"ВЫЗОВ\", верхняя граница"},
        {&P::LO_LIMIT_CALL, TIME, "Задержка сигнала \"ВЫЗОВ\", нижняя граница"},
        {&P::TIME_UNDO, TIME, "Длительность сигнала \"ОТБОЙ\""},
        {&P::TIME_CONFIRM, TIME, "Длительность сигнала \"ПОДТВЕРЖДЕНИЕ\""},
        {&P::TIME_CALL, TIME, "Длительность сигнала \"ВЫЗОВ\""},
    }};
    return fields;
}

// A condition above 3 adds nothing, so the label ends after the colon.
QString taAtsConditionLabel(uint8_t condition)
{
    QString text;
    if (condition <= 2)
        text = QStringLiteral("РАБОТА");
    else if (condition == 3)
        text = QStringLiteral("ИНИЦИАЛИЗАЦИЯ");
    return QStringLiteral("Состояние : ") + text;
}

// Writing settings is allowed in every mode but MODE_VVEDEN, so also during a test, while the
// control register needs MODE_TEST. The test group follows the mode alone and stays on without a
// link; only the four read and write actions need one.
TBlockActions taAtsActions(bool linked, uint8_t blockMode)
{
    TBlockActions a;
    a.rdContext = linked;
    a.rdParam = linked;
    a.wrParam = linked && blockMode != MODE_VVEDEN;
    a.wrControlReg = linked && blockMode == MODE_TEST;
    a.testGroup = blockMode == MODE_TEST;
    return a;
}

TTaAtsContextView contextView(const TContext_ta_ats& c, const TParam_ta_ats& p, bool linked)
{
    TTaAtsContextView v;
    v.block = blockLabel(c.TIP);
    v.version = versionLabel(c.VERSION);
    v.mode = modeLabel(c.MODE);
    v.condition = taAtsConditionLabel(c.CONDITION);
    const auto alarms = faultLamps(c.ALARM, TA_ATS_ALARM_LAMPS);
    // std::copy does not check the room in its target, so the lamp table and v.alarms must keep
    // the same length, now four.
    std::copy(alarms.begin(), alarms.end(), v.alarms.begin());
    v.lines = bitsOf(c.STATE_VIH);
    struct TLevel {
        const char* caption;
        uint8_t scale, reading;
    };
    // Pairs each scale from the settings with its reading from the context. A scale of 100 and a
    // reading of 200 give 100 × 200 / 10000, shown as "2.000 в". With stale settings the readings
    // would be scaled wrongly, so p should belong to the same block as c.
    const TLevel levels[6] = {
        {"Уров. сигнала от БУ кан. 1 = ", p.FROM_BU_1CH, c.FROM_BU_1CH},
        {"Уров. сигнала от БУ кан. 2 = ", p.FROM_BU_2CH, c.FROM_BU_2CH},
        {"Уров. сигнала в БУ кан. 1 = ", p.TO_BU_1CH, c.TO_BU_1CH},
        {"Уров. сигнала в БУ кан. 2 = ", p.TO_BU_2CH, c.TO_BU_2CH},
        {"Контр. вых. сигнала кан. 1 = ", p.CONTROL_1CH, c.CONTROL_1CH},
        {"Контр. вых. сигнала кан. 2 = ", p.CONTROL_2CH, c.CONTROL_2CH},
    };
    for (size_t i = 0; i < 6; ++i)
        v.levels[i] = QString::fromUtf8(levels[i].caption) +
            FORMAT(u"%5.3f", {double(levels[i].scale) * levels[i].reading / 10000.0}) + QStringLiteral(" в");
    v.actions = taAtsActions(linked, c.MODE);
    return v;
}

TTaAtsParamState unpack(const TParam_ta_ats& p)
{
    TTaAtsParamState s;
    const auto& fields = taAtsFields();
    for (size_t i = 0; i < fields.size(); ++i)
        s.edits[i] = shown(fields[i], p.*fields[i].field);
    s.atcHere = p.ATC_NEAR_FAR & ATC_HERE;
    s.atcThere = p.ATC_NEAR_FAR & ATC_THERE;
    return s;
}

// Works on the copy q and assigns p only after the last edit, so a refusal returned from the loop
// leaves the caller's record as it was.
TPackResult pack(const TTaAtsParamState& s, TParam_ta_ats& p)
{
    TParam_ta_ats q = p;
    const auto& fields = taAtsFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        int64_t v = 0;
        RACK_TAKE(parseEdit(fieldOf(fields[i]), s.edits[i]), v);
        // The cast keeps only the low eight bits (256 would become 0), so this line depends on
        // parseEdit delivering a value that fits the byte.
        q.*fields[i].field = uint8_t(v);
    }
    // Clears the two flag bits and sets them again from the check boxes. With 0xA5 read, atcHere
    // set and atcThere clear, 0xA5 becomes 0xA4 and then 0xB4.
    q.ATC_NEAR_FAR =
        uint8_t((p.ATC_NEAR_FAR & ~(ATC_HERE | ATC_THERE)) | (s.atcHere ? ATC_HERE : 0) | (s.atcThere ? ATC_THERE : 0));
    p = q;
    return std::nullopt;
}

TListRows listing(const TParam_ta_ats& p)
{
    const TTaAtsParamState s = unpack(p);
    // The indices passed here are row numbers of taAtsFields().
    const auto text = [&s](int i) { return s.edits[size_t(i)].text; };
    TListRows rows;
    addListRow(rows, QStringLiteral("#PR"), QStringLiteral("Программные уставки блока ТА-АТС"));
    addListRow(rows, QStringLiteral("1"), QStringLiteral("Масштаб уровней сигналов:"));
    const char* scales[6] = {"Рег. сост. вх. линий 1: ", "Рег. сост. вх. линий 2: ", "Рег. сост. вых. линий 1: ",
        "Рег. сост. вых. линий 2: ", "Рег. сост. линий контроля 1: ", "Рег. сост. линий контроля 2: "};
    for (int i = 0; i < 6; ++i)
        addListRow(rows, {}, QString::fromUtf8(scales[i]), text(i));
    const char* tones[4] = {
        "Пороги сигнала 400 Гц:", "Пороги сигнала 1209 Гц:", "Пороги сигнала 1336 Гц:", "Пороги сигнала 697 Гц:"};
    // Thresholds lie in pairs, upper before lower, from edit 6 on: t = 0 takes 6 and 7, t = 3
    // takes 12 and 13. The item numbers run from 2 to 5.
    for (int t = 0; t < 4; ++t) {
        addListRow(rows, QString::number(2 + t), QString::fromUtf8(tones[t]));
        addListRow(rows, {}, QStringLiteral("Верхний, отн.ед.: "), text(6 + 2 * t));
        addListRow(rows, {}, QStringLiteral("Нижний, отн.ед.: "), text(7 + 2 * t));
    }
    const char* delays[3] = {
        "Задержка сигнала \"ЗАНЯТО\":", "Задержка сигнала \"ПОДТВЕРЖДЕНИЕ\":", "Задержка сигнала \"ВЫЗОВ\":"};
    // The delay bounds are paired the same way from edit 14 on: d = 2 takes 18 and 19 under item
    // 8.
    for (int d = 0; d < 3; ++d) {
        addListRow(rows, QString::number(6 + d), QString::fromUtf8(delays[d]));
        addListRow(rows, {}, QStringLiteral("Верхняя граница, мс: "), text(14 + 2 * d));
        addListRow(rows, {}, QStringLiteral("Нижняя граница, мс: "), text(15 + 2 * d));
    }
    addListRow(rows, QStringLiteral("9"), QStringLiteral("Длительности сигналов:"));
    addListRow(rows, {}, QStringLiteral("\"ОТБОЙ\", мс: "), text(20));
    addListRow(rows, {}, QStringLiteral("\"ПОДТВЕРЖДЕНИЕ\", мс: "), text(21));
    addListRow(rows, {}, QStringLiteral("\"ВЫЗОВ\", мс: "), text(22));
    addListRow(rows, QStringLiteral("10"), QStringLiteral("АТС ТУТ"), STRCHECK(s.atcHere, 0));
    addListRow(rows, QStringLiteral("11"), QStringLiteral("АТС ТАМ"), STRCHECK(s.atcThere, 0));
    return rows;
}
