/*
 * Converts the digital channel's receive and transmit settings records to editor state and back,
 * and lists them as rows. Each editor spreads its record's mask pairs over one array of
 * N_DK_GROUPS entries, and groups() names the entries in the same order, so unpack, pack and
 * listing all rest on that layout. The receive side puts the channel's own pair first, the
 * transmit side puts it last. Both pack functions call setRecordKs only after every field is
 * written.
 */
#include "modules/dk_editor.h"

namespace {

// Index 0 is the channel and 1 + p is port p, so DS_OUT[2] lands in m[3], which groups() titles
// port 3. A change of order here must be repeated in groups() and pack.
std::array<TMaskPair, N_DK_GROUPS> prmMasks(const TParamDSPrm& r)
{
    std::array<TMaskPair, N_DK_GROUPS> m{};
    m[0] = maskPairOf(r.DK_IN);
    for (size_t p = 0; p < N_DS_PORTS; ++p)
        m[1 + p] = maskPairOf(r.DS_OUT[p]);
    return m;
}

std::array<TMaskPair, N_DK_GROUPS> prdMasks(const TParamDSPrd& r)
{
    std::array<TMaskPair, N_DK_GROUPS> m{};
    for (size_t p = 0; p < N_DS_PORTS; ++p)
        m[p] = maskPairOf(r.DS_IN[p]);
    m[N_DS_PORTS] = maskPairOf(r.DK_OUT);
    return m;
}

} // namespace

const std::array<TMaskGroupName, N_DK_GROUPS>& TDkPrmEditor::groups()
{
    static const std::array<TMaskGroupName, N_DK_GROUPS> g = [] {
        std::array<TMaskGroupName, N_DK_GROUPS> a{};
        a[0] = {QStringLiteral("Параметры ЦК ПРМ"), QStringLiteral("Уставки прм ЦК")};
        for (size_t p = 0; p < N_DS_PORTS; ++p)
            a[1 + p] = {QStringLiteral("Параметры ЦС%1 ПРД").arg(p + 1), QStringLiteral("Уставки прд ЦС%1").arg(p + 1)};
        return a;
    }();
    return g;
}

TDkPrmState TDkPrmEditor::unpack(const TParamDSPrm& r)
{
    return {shownInteger(r.DELAY_ONPA), prmMasks(r)};
}

TPackResult TDkPrmEditor::pack(const TDkPrmState& s, TParamDSPrm& r)
{
    // The only step that can refuse comes before the first write, so a refused delay leaves the
    // record untouched.
    int64_t delay = 0;
    if (auto bad = take(parseSwitchOnDelay(s.delayOnPa), delay))
        return bad;
    // The cast keeps just the low 8 bits (256 would become 0), so the range has to be settled by
    // the parse above.
    r.DELAY_ONPA = uint8_t(delay);
    setMaskPair(r.DK_IN, s.groups[0]);
    for (size_t p = 0; p < N_DS_PORTS; ++p)
        setMaskPair(r.DS_OUT[p], s.groups[1 + p]);
    setRecordKs(r);
    return std::nullopt;
}

TListRows TDkPrmEditor::listing(const TParamDSPrm& r)
{
    TListRows rows{listRow(QStringLiteral("#PR"), TITLE)};
    int item = 0;
    rows.push_back(listRow(QString::number(++item), DELAY_ONPA_LISTING, QString::number(r.DELAY_ONPA)));
    const auto masks = prmMasks(r);
    listMaskGroups(rows, item, groups().data(), masks.data(), masks.size());
    return rows;
}

const std::array<TMaskGroupName, N_DK_GROUPS>& TDkPrdEditor::groups()
{
    static const std::array<TMaskGroupName, N_DK_GROUPS> g = [] {
        std::array<TMaskGroupName, N_DK_GROUPS> a{};
        for (size_t p = 0; p < N_DS_PORTS; ++p)
            a[p] = {QStringLiteral("Параметры ЦС%1 ПРМ").arg(p + 1), QStringLiteral("Уставки прм ЦС%1").arg(p + 1)};
        a[N_DS_PORTS] = {QStringLiteral("Параметры ЦК ПРД"), QStringLiteral("Уставки прд ЦК")};
        return a;
    }();
    return g;
}

TDkPrdState TDkPrdEditor::unpack(const TParamDSPrd& r)
{
    return {prdMasks(r)};
}

TPackResult TDkPrdEditor::pack(const TDkPrdState& s, TParamDSPrd& r)
{
    // Nothing is parsed from text here, so this pack has no refusal to return.
    for (size_t p = 0; p < N_DS_PORTS; ++p)
        setMaskPair(r.DS_IN[p], s.groups[p]);
    setMaskPair(r.DK_OUT, s.groups[N_DS_PORTS]);
    setRecordKs(r);
    return std::nullopt;
}

TListRows TDkPrdEditor::listing(const TParamDSPrd& r)
{
    TListRows rows{listRow(QStringLiteral("#PR"), TITLE)};
    int item = 0;
    const auto masks = prdMasks(r);
    listMaskGroups(rows, item, groups().data(), masks.data(), masks.size());
    return rows;
}
