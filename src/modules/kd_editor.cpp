/*
 * Converts a TParamKd record into the state the editor shows and back again. Both directions walk
 * the table from kdMasks(), so mask i of the state belongs to the same record field when read and
 * when written.
 */
#include "modules/kd_editor.h"
#include <limits>

// Built once, on the first call. The rows must stay in the order of TKdMask, because
// TKdState::masks is filled by row position.
const std::array<TKdMaskDef, N_KD_MASKS>& kdMasks()
{
    static const std::array<TKdMaskDef, N_KD_MASKS> defs = [] {
        const auto items = [](const char* prefix) {
            QStringList l;
            for (int j = 1; j <= 8; ++j)
                l << QString::fromUtf8(prefix) + QString::number(j);
            return l;
        };
        return std::array<TKdMaskDef, N_KD_MASKS>{{
            {&TParamKd::FROM_BU_1CH, items("из БУ линия")},
            {&TParamKd::FROM_BU_2CH, items("из БУ линия")},
            {&TParamKd::TO_BU_1CH, items("в БУ линия")},
            {&TParamKd::TO_BU_2CH, items("в БУ линия")},
            {&TParamKd::CONTROL_1CH, items("контроль")},
            {&TParamKd::CONTROL_2CH, items("контроль")},
        }};
    }();
    return defs;
}

TKdState TKdEditor::unpack(const TParamKd& r)
{
    TKdState s;
    s.typeKd = shownInteger(r.TYPEKD);
    s.verKd = versionEdit(r.VERKD);
    s.koefAru = shownInteger(r.KOEF_ARU);
    const auto& m = kdMasks();
    for (size_t i = 0; i < m.size(); ++i)
        s.masks[i] = r.*m[i].field;
    return s;
}

// The three texts are parsed into locals before the record is touched, so a refusal leaves r
// exactly as it was.
TPackResult TKdEditor::pack(const TKdState& s, TParamKd& r)
{
    int64_t type = 0, version = 0, koef = 0;
    if (auto bad = take(parseInteger(integerField(KD_TYPEKD, 0, 255), s.typeKd), type))
        return bad;
    if (auto bad = take(parseVersion(KD_VERKD, s.verKd), version))
        return bad;
    // The bounds are those of int32_t, the type the value is cast to when stored.
    const TIntField koefField =
        integerField(KD_KOEF_ARU, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (auto bad = take(parseInteger(koefField, s.koefAru), koef))
        return bad;
    r.TYPEKD = uint8_t(type);
    r.VERKD = uint8_t(version);
    r.KOEF_ARU = int32_t(koef);
    const auto& m = kdMasks();
    for (size_t i = 0; i < m.size(); ++i)
        r.*m[i].field = s.masks[i];
    // Has to follow the field writes, so that it works on the new contents.
    setRecordKs(r);
    return std::nullopt;
}
