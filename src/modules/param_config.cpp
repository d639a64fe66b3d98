/*
 * Carries the section's configuration record and the front panel's record between their stored
 * form, the window's controls and the listing, and plans the picture of the rear panel. Static
 * tables tie each combo to its items, the bytes they stand for and the record field, so unpacking,
 * packing and listing walk the same rows. Packing checks the texts first and changes the record
 * only when they pass; a separate step then serialises the record and sets its checksum. The
 * listing takes settings from the controls, but module versions from the device image.
 */
#include "modules/param_config.h"
#include "model/device_image.h"
#include "model/format.h"
#include "model/listing.h"
#include "model/text.h"

// --- Item lists ---

namespace {

// Channel combo position → channel code: "Не назначен", "ВЧ", "ОК1"/"ВОЛС",
// "Цифровой" (the first digital channel), "НЧ", and for the reserve lists "ОК2".
const std::vector<uint8_t> CHANNEL_CODES = {
    CHANNEL_NONE, CHANNEL_VCH, CHANNEL_OK1, CHANNEL_DK1, CHANNEL_NCH, CHANNEL_OK2};

// Takes as many codes from the front of CHANNEL_CODES as there are items, so a five-item list
// simply lacks CHANNEL_OK2. Items must follow the order of the codes and can't outnumber them, or
// the copy would run past the end.
TComboDef channelDef(const QStringList& items)
{
    return {items, std::vector<uint8_t>(CHANNEL_CODES.begin(), CHANNEL_CODES.begin() + items.size())};
}

// Lists whose byte is the item's position (plus an offset for the size fields).
TComboDef positionDef(const QStringList& items, uint8_t first = 0)
{
    // With first = 1 the items "1", "2", "3" store 1, 2, 3; with the default they would store 0,
    // 1, 2.
    TComboDef d{items, {}};
    for (int i = 0; i < items.size(); ++i)
        d.values.push_back(uint8_t(first + i));
    return d;
}

struct TSlotItem {
    const char* text;
    uint8_t code;
};

// Module codes are given explicitly because they don't follow an item's place in the list.
TComboDef slotDef(std::initializer_list<TSlotItem> list)
{
    TComboDef d;
    for (const TSlotItem& it : list) {
        d.items << QString::fromUtf8(it.text);
        d.values.push_back(it.code);
    }
    return d;
}

// On failure value is left alone, and whyNot may be null when no message is wanted. The check uses
// lo and hi; range is only the wording for the message. Empty text, and a number too large for
// int, count as not a number.
bool parseField(
    const QString& text, int lo, int hi, const QString& caption, int& value, QString* whyNot, const QString& range)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        if (whyNot)
            *whyNot = QStringLiteral("Значение поля «%1» не является числом").arg(caption);
        return false;
    }
    if (v < lo || v > hi) {
        if (whyNot)
            *whyNot = QStringLiteral("Значение поля «%1» вне диапазона %2").arg(caption, range);
        return false;
    }
    value = v;
    return true;
}

} // namespace

const std::array<TChannelComboDef, N_CHANNEL_COMBOS>& channelCombos()
{
    // The reserve list is the main list with one item added at the end, which keeps the shared
    // positions matched to the same codes.
    static const QStringList mainItems = {"Не назначен", "ВЧ", "ОК1", "Цифровой", "НЧ"};
    static const QStringList reservItems = {"Не назначен", "ВЧ", "ОК1", "Цифровой", "НЧ", "ОК2"};
    static const QStringList addItems = {"Не назначен", "ВЧ", "ВОЛС", "Цифровой", "НЧ"};
    // The row order is the index of TParamControls::channel, and the listing reaches rows through
    // CB_ enumerators, so all three must change together. The "Трансл." lists store positions
    // whose meaning depends on the service: 2 is "ОК2" for the receiver but "ВОЛС" for KD.
    static const std::array<TChannelComboDef, N_CHANNEL_COMBOS> defs = {{
        {"cbPrm_main", "Основ.", channelDef(mainItems), &TParam::PA_PRM, &TConfigChannel::CH_MAIN},
        {"cbPrm_reserv", "Резерв.", channelDef(reservItems), &TParam::PA_PRM, &TConfigChannel::CH_RESERV},
        {"cbPrm_trans", "Трансл.", positionDef({"Не назначен", "Цифровой", "ОК2"}), &TParam::PA_PRM,
            &TConfigChannel::CH_TRANS},
        {"cbPrd_main", "Основ.", channelDef(mainItems), &TParam::PA_PRD, &TConfigChannel::CH_MAIN},
        {"cbPrd_reserv", "Резерв.", channelDef(reservItems), &TParam::PA_PRD, &TConfigChannel::CH_RESERV},
        {"cbPrd_trans", "Трансл.", positionDef({"Не назначен", "Цифровой", "ОК2", "ЦС", "ВЧ"}), &TParam::PA_PRD,
            &TConfigChannel::CH_TRANS},
        {"cbKd_main", "Основ.", channelDef(mainItems), &TParam::KD, &TConfigChannel::CH_MAIN},
        {"cbKd_trans", "Трансл.", positionDef({"Не назначен", "Цифровой", "ВОЛС"}), &TParam::KD,
            &TConfigChannel::CH_TRANS},
        {"cbKd_add", "Допол.", channelDef(addItems), &TParam::KD, &TConfigChannel::CH_ADD},
    }};
    return defs;
}

const TComboDef& slotComboDef(int slot)
{
    // The same code may stand at different places: I_VH16 is the fourth item for slot 1 and the
    // sixth for slot 3. A combo index therefore can't be carried from one slot to another; only
    // the code can.
    static const std::array<TComboDef, N_SLOTS> defs = {
        slotDef({{"Отсутствует", 0}, {"ВЫХ", I_VIH}, {"ВХ", I_VH}, {"ВХ16", I_VH16}, {"ВЫХ16", I_VIH16}}),
        slotDef({{"Отсутствует", 0}, {"ВЫХ", I_VIH}, {"ВХ", I_VH}, {"ВХ16", I_VH16}, {"ВЫХ16", I_VIH16}}),
        slotDef({{"Отсутствует", 0}, {"ВЫХ", I_VIH}, {"ВХ", I_VH}, {"ЦС-ПА", I_CS}, {"ВЫХ16", I_VIH16},
            {"ВХ16", I_VH16}, {"Выключен", I_STOP}}),
        slotDef(
            {{"Отсутствует", 0}, {"ВЫХ", I_VIH}, {"ВХ", I_VH}, {"ЦС-ПА", I_CS}, {"ВЫХ16", I_VIH16}, {"ВХ16", I_VH16}}),
        slotDef({{"Отсутствует", 0}, {"БОИ", I_BOI}, {"ЦК SDH", I_SDH}, {"НЧ", I_NCH}, {"БР", I_BR}}),
        slotDef({{"Отсутствует", 0}, {"БОИ", I_BOI}, {"ЦК SDH", I_SDH}, {"НЧ", I_NCH}, {"ТА/АТС", I_AUTS},
            {"ММО", I_MMO}, {"БИ2", I_BI2}}),
        slotDef({{"Отсутствует", 0}, {"БОИ", I_BOI}, {"ЦК SDH", I_SDH}, {"НЧ", I_NCH}, {"ТА/АТС", I_AUTS},
            {"ММО", I_MMO}, {"ТМ", I_BCTM}, {"РЗ", I_RZ}}),
        slotDef({{"Отсутствует", 0}, {"СИГН", I_SIGN}, {"СИГН-К", I_SIGN_K}}),
    };
    // A slot number outside the table gets the first slot's list instead of an out-of-bounds read.
    return defs[slot >= 0 && size_t(slot) < N_SLOTS ? size_t(slot) : 0];
}

const std::array<TPuiComboDef, N_PUI_COMBOS>& puiCombos()
{
    // The stored byte is the place in this list, not the offset itself: "-32" is 0, "0" is 4 and
    // "+32" is 8.
    static const QStringList korr = {"-32", "-24", "-16", "-8", "0", "+ 8", "+16", "+24", "+32"};
    static const std::array<TPuiComboDef, N_PUI_COMBOS> defs = {{
        {"cbProfSinhrLN", "Профиль ", positionDef({"ВРХ", "Совместимый"}), &TParamPui::PROFSINHRLN},
        {"cbCntAdrASDU", "К-во байт ASDU", positionDef({"1", "2"}, 1), &TParamPui::CNTADRASDU},
        {"cbProfLN_TDK1", "Данные класса 1",
            positionDef({"ВРХ", "1-элементный", "масштабированный", "детализированный"}), &TParamPui::PROFLN_TDK1},
        {"cbProfLN_TDK2", "Данные класса 2", positionDef({"ВРХ", "1-элементный", "масштабированный"}),
            &TParamPui::PROFLN_TDK2},
        {"cbCntCause", "К-во байт причины передачи", positionDef({"1", "2"}, 1), &TParamPui::CNTCAUSE},
        {"cbCntAddrObj", "К-во байт инф. объекта", positionDef({"1", "2", "3"}, 1), &TParamPui::CNTADDROBJ},
        {"cbLN_Chet", "Чётность", positionDef({"NONE", "EVEN"}), &TParamPui::LN_CHET},
        {"cbEnable_GPS", "GPS модуль", positionDef({"нет", "есть"}), &TParamPui::ENABLE_GPS},
        {"cbKmd_over32", "Номера команд старше 32",
            positionDef(
                {"Индикация ком. 1..32  на ЖКИ ", "Индикация ком. 33..64  на ЖКИ", "--", "Выкл. индикация на ЖКИ"}),
            &TParamPui::KMD_OVER32},
        {"cbKorr1strPA", "Номера команд 1 строки", positionDef(korr), &TParamPui::KORR1STRPA},
        {"cbKorr2strPA", "Номера команд 2 строки", positionDef(korr), &TParamPui::KORR2STRPA},
        {"cbKorr3strPA", "Номера команд 3 строки", positionDef(korr), &TParamPui::KORR3STRPA},
        {"cbKorr4strPA", "Номера команд 4 строки", positionDef(korr), &TParamPui::KORR4STRPA},
        {"CbTipTimeTSK1", "Метка времени", positionDef({"CP24", "CP56"}), &TParamPui::TIPTIMETDK1},
    }};
    return defs;
}

// --- Configuration block ---

void unpackParam(const TParam& p, bool newFirmware, TParamControls& c)
{
    // Bit 7 tells master from slave and the low seven bits hold the command number minus one. For
    // example, 0x85 reads as master with command 6.
    const uint8_t sync = p.SYNHROTIMECFG & 0x7F;
    // These defaults stay when the firmware is old, whatever the byte holds.
    c.synhr = TSynhr::off;
    c.synhrOffValue = 65;
    if (newFirmware && sync < 64) {
        c.synhr = (p.SYNHROTIMECFG & 0x80) ? TSynhr::master : TSynhr::slave;
        c.numCmdSinhroTime = FORMAT(u"%2d", {sync + 1});
    } else if (newFirmware) {
        // Low bits of 64 or more mean synchronisation is off. The whole byte is kept so that
        // packParam can write it back unchanged.
        c.synhrOffValue = p.SYNHROTIMECFG;
    }

    c.trestart = FORMAT(u"%2d", {p.TRESTART});
    c.extend = p.PORT_EX != 0;
    // Remembers the exact non-zero byte, so a stored 5 returns as 5 while the box stays ticked; a
    // box ticked for the first time stores 1.
    c.extendValue = p.PORT_EX != 0 ? p.PORT_EX : 1;

    const auto& defs = channelCombos();
    for (size_t i = 0; i < defs.size(); ++i)
        c.channel[i] = comboFromValue(defs[i].def, (p.*defs[i].service).*defs[i].field);
    for (size_t k = 0; k < N_SLOTS; ++k)
        c.slot[k] = comboFromValue(slotComboDef(int(k)), p.SETFORMULAR[k].TIP);
}

// Both texts are checked before anything is built, and p is assigned only at the end, so a false
// result leaves the record as it was.
bool packParam(const TParamControls& c, bool newFirmware, TParam& p, QString* whyNot)
{
    int trestart = 0;
    if (!parseField(c.trestart, 0, 255, TRESTART_CAPTION, trestart, whyNot, QStringLiteral("0…255")))
        return false;
    // Command number 0 has always been taken as command 1.
    const bool syncOn = newFirmware && c.synhr != TSynhr::off;
    int num = 0;
    // The command number is looked at only when synchronisation is on, so a leftover bad text in a
    // field not in use doesn't block packing.
    if (syncOn && !parseField(c.numCmdSinhroTime, 0, 64, NUM_SINHRO_CAPTION, num, whyNot, QStringLiteral("1…64")))
        return false;

    TParam q = p;
    q.TRESTART = uint8_t(trestart);
    q.PORT_EX = c.extend ? c.extendValue : 0;
    // The clearing must come before the combo loop, because cbKd_add fills KD.CH_ADD again there.
    // CH_ALARM has no combo in any service and so ends as zero, as does KD.CH_RESERV.
    for (TConfigChannel* s : {&q.PA_PRM, &q.PA_PRD, &q.KD}) {
        s->CH_ALARM = 0;
        s->CH_ADD = 0;
    }
    q.KD.CH_RESERV = 0;
    const auto& defs = channelCombos();
    for (size_t i = 0; i < defs.size(); ++i)
        (q.*defs[i].service).*defs[i].field = comboValue(defs[i].def, c.channel[i]);
    for (size_t k = 0; k < N_SLOTS; ++k) {
        q.SETFORMULAR[k].TIP = comboValue(slotComboDef(int(k)), c.slot[k]);
        q.SETFORMULAR[k].VERSION = 0;
    }
    // Old firmware keeps the byte already in the record. Otherwise master with command 6 gives 5 |
    // 0x80 = 0x85, and slave with 64 gives 63, the highest number that unpackParam still reads as
    // on.
    if (newFirmware) {
        if (!syncOn)
            q.SYNHROTIMECFG = c.synhrOffValue;
        else
            q.SYNHROTIMECFG = uint8_t((num > 0 ? num - 1 : 0) | (c.synhr == TSynhr::master ? 0x80 : 0));
    }
    p = q;
    return true;
}

// The record has to be stored into the buffer first, because the sum is taken over those bytes.
// The result is also put into p.KS, which is why p isn't const.
QByteArray paramBlock(TParam& p)
{
    QByteArray buf(int(TParam::SIZE), '\0');
    auto* b = reinterpret_cast<uint8_t*>(buf.data());
    p.store(b);
    p.KS = SET_KSUM(TParam::SIZE, b);
    return buf;
}

bool applySlotChange(TParam& p, int tag, const TComboState& s)
{
    // Tags count from 1, so tag 3 changes SETFORMULAR[2]. A tag outside 1…N_SLOTS changes nothing
    // and returns false.
    if (tag < 1 || tag > int(N_SLOTS))
        return false;
    p.SETFORMULAR[size_t(tag - 1)].TIP = comboValue(slotComboDef(tag - 1), s);
    return true;
}

// --- Front panel block ---

void unpackParamPui(const TParamPui& p, TParamPuiControls& c)
{
    c.numForLn = QString::number(p.NUM_FOR_LN);
    const auto& defs = puiCombos();
    for (size_t i = 0; i < defs.size(); ++i)
        c.combo[i] = comboFromValue(defs[i].def, p.*defs[i].field);
}

// The number is the only input that can be rejected; it is parsed first, so a false result means
// that p wasn't modified.
bool packParamPui(const TParamPuiControls& c, TParamPui& p, QString* whyNot)
{
    int num = 0;
    if (!parseField(c.numForLn, 0, 255, NUM_FOR_LN_CAPTION, num, whyNot, QStringLiteral("0…255")))
        return false;
    p.NUM_FOR_LN = uint8_t(num);
    const auto& defs = puiCombos();
    for (size_t i = 0; i < defs.size(); ++i)
        p.*defs[i].field = comboValue(defs[i].def, c.combo[i]);
    return true;
}

// Works in the same order as paramBlock: serialise, then sum the bytes and keep the sum in p.
QByteArray paramPuiBlock(TParamPui& p)
{
    QByteArray buf(int(TParamPui::SIZE), '\0');
    auto* b = reinterpret_cast<uint8_t*>(buf.data());
    p.store(b);
    p.KS = SET_KSUM(TParamPui::SIZE, b);
    return buf;
}

// --- Texts ---

QString NARAB_TEXT(const std::array<uint8_t, 4>& narab)
{
    // The counter is in hours, lowest byte first. Bytes 0x34, 0x01, 0, 0 make 308 hours, printed
    // as 12 days and 20 hours. Each byte is widened to unsigned before shifting, so a high top
    // byte can't reach a sign bit.
    const uint32_t h =
        uint32_t(narab[0]) | uint32_t(narab[1]) << 8 | uint32_t(narab[2]) << 16 | uint32_t(narab[3]) << 24;
    return FORMAT(u"Наработка = %d  дней, %d часов", {qint64(h / 24), qint64(h % 24)});
}

// The byte holds the version times ten: 27 gives "в.2.7" and 105 gives "в.10.5".
QString versionNote(uint8_t version)
{
    return QStringLiteral("в.") + QString::number(version / 10) + '.' + QString::number(version % 10);
}

// --- Rear panel ---

std::optional<std::pair<TPicList, int>> modulePicture(uint8_t tip)
{
    switch (tip) {
    case I_VIH:
    case I_VIH16:
        return std::pair{TPicList::narrow, 0};
    case I_VH:
    case I_VH16:
        return std::pair{TPicList::narrow, 1};
    case I_CS:
        return std::pair{TPicList::narrow, 2};
    case I_SIGN_K:
        return std::pair{TPicList::narrow, 4};
    case I_BCTM:
        return std::pair{TPicList::wide, 0};
    case I_SIGN:
        return std::pair{TPicList::wide, 1};
    case I_BOI:
        return std::pair{TPicList::wide, 2};
    case I_AUTS:
        return std::pair{TPicList::wide, 3};
    case I_SDH:
        return std::pair{TPicList::wide, 4};
    case I_MMO:
        return std::pair{TPicList::wide, 5};
    case I_BR:
        return std::pair{TPicList::wide, 6};
    case I_NCH:
        return std::pair{TPicList::wide, 7};
    // Reached by an empty slot and also by I_STOP, I_BI2 and I_RZ, which the slot combos do offer.
    // backPanelPlan leaves such places blank.
    default:
        return std::nullopt;
    }
}

// The width covers four wide places and five narrow ones: the fixed picture on the left and the
// four narrow slots on the right. With w1 = 100 and w2 = 40, the right corner is at x + 606.
QRect backPanelFrame(int x, int y, const TPanelSizes& s)
{
    return QRect(QPoint(x - 4, y - 4), QPoint(x + 4 * s.w1 + 5 * s.w2 + 6, y + s.h1 + 6));
}

std::vector<TPanelPicture> backPanelPlan(const TFormulars& set, int x, int y, const TPanelSizes& s)
{
    // The plan starts with narrow picture 3 at the left edge, whatever the slots contain; this is
    // why each slot position below begins at x + s.w2.
    std::vector<TPanelPicture> plan{{TPicList::narrow, 3, x, y}};
    for (int k = 0; k < int(N_SLOTS); ++k) {
        const auto pic = modulePicture(set[size_t(k)].TIP);
        if (!pic)
            continue;
        // Slots run from right to left: slot 8 has o = 0 and slot 1 has o = 7. With w1 = 100 and
        // w2 = 40, a narrow module in slot 1 lands at x + 40 + 400 + 120 = x + 560.
        const int o = 7 - k;
        int px = 0;
        // I_SIGN_K has a narrow picture but is offered for slot 8, among the wide places, so it's
        // tested first. The general narrow formula would use o - 4 = -4 and shift it away from the
        // left edge.
        if (set[size_t(k)].TIP == I_SIGN_K)
            px = x + s.w2 + o * s.w2;
        else if (pic->first == TPicList::wide)
            px = x + s.w2 + o * s.w1;
        else
            px = x + s.w2 + 4 * s.w1 + (o - 4) * s.w2;
        plan.push_back({pic->first, pic->second, px, y});
    }
    return plan;
}

// --- Listing ---

void LISTING_PARAM_CONFIG(const TParamControls& c, const TDeviceImage& d, TListing& out)
{
    const auto row = [&out](const QString& punkt, const QString& name, const QString& value = {},
                         const QString& prim = {}) { out.LISTING(punkt, name, value, prim, {}, {}); };
    const auto& ch = channelCombos();
    // The enumerator picks both the definition and the state, so the text is looked up in the list
    // that the combo itself uses.
    const auto text = [&](TChannelCombo i) { return comboText(ch[i].def, c.channel[i]); };

    row("#R", "ПРОГРАММНЫЕ УСТАВКИ СЕКЦИИ БУК");
    row("#PR", "ОБЩИЕ УСТАВКИ СЕКЦИИ БУК", {}, "-------------------");
    row("1", "Вариант исполнения", {}, "Версия ПО");
    // The module name is the one chosen in the controls, while the version beside it is the one
    // held in the device image's GETFORMULARS.
    for (int k = 0; k < int(N_SLOTS); ++k)
        row({}, QStringLiteral("Слот № ") + QString::number(k + 1), comboText(slotComboDef(k), c.slot[size_t(k)]),
            versionNote(d.GETFORMULARS[size_t(k)].VERSION));
    row({}, "Блок управления", "БУ", versionNote(d.CONTEXT.VERSION));
    row({}, "Панель управления и индикации", "ПУИ", versionNote(uint8_t(d.VERS_PO_PUI)));
    row("2", "Приемник");
    row({}, "Основной канал приема", text(CB_PRM_MAIN));
    row({}, "Резервный канал приема", text(CB_PRM_RESERV));
    row({}, "Интерфейс трансляции", text(CB_PRM_TRANS));
    row("3", "Передатчик");
    row({}, "Основной канал передачи", text(CB_PRD_MAIN));
    row({}, "Резервный канал передачи", text(CB_PRD_RESERV));
    row({}, "Интерфейс ретрансляции", text(CB_PRD_TRANS));
    row("4", "Функция перед. сигн. связи (ТФ, ТМ, ММО)", text(CB_KD_MAIN));
    row("5", TRESTART_CAPTION, c.trestart);
    row("5", EXTEND_CAPTION, STRCHECK(c.extend, 0));
}

void LISTING_PARAM_PUI(const TParamPuiControls& c, TListing& out)
{
    const auto row = [&out](const QString& punkt, const QString& name, const QString& value = {},
                         const QString& prim = {}) { out.LISTING(punkt, name, value, prim, {}, {}); };
    const auto& defs = puiCombos();
    // Uses the window's captions from the table, so a caption changed there changes in the listing
    // too.
    const auto combo = [&](TPuiCombo i) {
        row({}, QString::fromUtf8(defs[i].caption), comboText(defs[i].def, c.combo[i]));
    };

    row("#PR", "УСТАВКИ ПУИ", {}, "-------------------");
    row("1", "Индикация команд");
    // Rows are chosen by enumerator, which lets the listing group them differently from the table;
    // the enumerators must match the row order in puiCombos().
    for (TPuiCombo i : {PUI_KMD_OVER32, PUI_KORR1, PUI_KORR2, PUI_KORR3, PUI_KORR4})
        combo(i);
    row("2", "GPS модуль", comboText(defs[PUI_GPS].def, c.combo[PUI_GPS]));
    row("3", "Уставки локальной сети");
    row({}, NUM_FOR_LN_CAPTION, c.numForLn);
    for (TPuiCombo i : {PUI_PROFILE, PUI_CLASS1, PUI_CLASS2, PUI_ASDU, PUI_CAUSE, PUI_OBJECT, PUI_PARITY, PUI_TIME_TAG})
        combo(i);
}

bool saveInProgress(const TDeviceImage& d)
{
    return d.FLAG_SAVE_PARAM || d.FLAG_SAVE_ALL;
}

void listParamOnSave(const TParamControls& c, const TDeviceImage& d, TListing& out)
{
    if (!saveInProgress(d))
        return;
    // Anything beyond two rows is treated as an earlier listing and cleared before the new one is
    // written.
    if (out.rows().size() > 2) {
        out.CLEARTBL();
        out.clearText();
    }
    LISTING_PARAM_CONFIG(c, d, out);
}

// Unlike listParamOnSave, this appends without clearing. When both blocks go into one listing, it
// has to run second, or the other call would wipe its rows.
void listParamPuiOnSave(const TParamPuiControls& c, const TDeviceImage& d, TListing& out)
{
    if (saveInProgress(d))
        LISTING_PARAM_PUI(c, out);
}
