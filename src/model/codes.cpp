/*
 * Turns numeric codes into display texts by searching small constant tables, with an empty text
 * for a code that has no name. The control unit and the auxiliary module use separate sets of
 * codes, chosen by isBmk.
 */
#include "model/codes.h"

namespace {
struct TKindName {
    uint8_t code;
    const char* name;
};

// Several codes share a name (67 and 69 are both "УМ-осн"), so a name cannot be turned back into
// its code.
constexpr TKindName KIND_NAMES[] = {
    {I_VIH, "ВЫХ"},
    {I_RZ, "РЗ"},
    {I_BCTM, "ТМ"},
    {I_SIGN, "СИГН"},
    {I_VH, "ВХ"},
    {I_BOI, "БОИ"},
    {I_NCH, "НЧ"},
    {I_CS, "ЦС"},
    {I_AUTS, "ТА-АТС"},
    {I_SDH, "SDH"},
    {I_MMO, "ММО"},
    {I_BR, "БР"},
    {I_VIH16, "ВЫХ16"},
    {I_VH16, "ВХ16"},
    {I_SIGN_K, "СИГН-К"},
    {I_LUM, "УМ"},
    {I_VCH2, "ВЧ2"},
    {I_VCH1, "ВЧ1"},
    {I_LUM_PRIMARY, "УМ-осн"},
    {I_LUM_SECONDARY, "УМ-доп"},
    {I_LUM_V2_PRIMARY, "УМ-осн"},
    {I_LUM_V2_SECONDARY, "УМ-доп"},
    {I_LUM_V3_PRIMARY, "УМ-03"},
    {I_LUM_V3_SECONDARY, "УМ-03"},
};
} // namespace

QString MONTH_NAME(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf8(MONTHSTR[size_t(month)]) : QString();
}

QString GET_NAME_FROM_TIP(uint8_t tip, bool isBmk)
{
    const bool inRange = isBmk ? (tip >= I_LUM && tip <= I_LUM_V3_SECONDARY) : (tip >= I_VIH && tip <= I_SIGN_K);
    if (!inRange)
        return {};
    // Codes inside the range but absent from the table, such as 13 and 15, fall through to the
    // empty text.
    for (const auto& k : KIND_NAMES)
        if (k.code == tip)
            return QString::fromUtf8(k.name);
    return {};
}

QString MOD_TITLE(uint8_t id, bool isBmk)
{
    // The flag matters because identifiers overlap: 31 is "блок ПУИ" in one set and "Модуль ВЧ
    // ПРД" in the other.
    if (isBmk) {
        for (size_t i = 0; i < MOD_ID_BMK.size(); ++i)
            if (MOD_ID_BMK[i] == id)
                return QString::fromUtf8(MOD_NAME_BMK[i]);
    } else {
        for (size_t i = 0; i < MOD_ID.size(); ++i)
            if (MOD_ID[i] == id)
                return QString::fromUtf8(MOD_NAME[i]);
    }
    return {};
}
