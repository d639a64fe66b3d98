#pragma once
// The digital channel's editors ("ЦК ПРМ", "ЦК ПРД") without their widgets:
// the optical editors' rules (ok_editor.h) over the digital channel and the
// four digital ports. The serial page is TSerPrdEditor.
#include "modules/ok_editor.h"

inline constexpr size_t N_DK_GROUPS = 1 + N_DS_PORTS;

struct TDkPrmState {
    TNumEdit delayOnPa;
    std::array<TMaskPair, N_DK_GROUPS> groups{}; // DK_IN, DS_OUT ports 1…4
    friend bool operator==(const TDkPrmState&, const TDkPrmState&) = default;
};

class TDkPrmEditor {
public:
    using Record = TParamDSPrm;
    static inline const QString TITLE = QStringLiteral("УСТАВКИ МОДУЛЯ ЦК ПРМ");
    static const std::array<TMaskGroupName, N_DK_GROUPS>& groups();

    static TDkPrmState unpack(const TParamDSPrm& r);
    static TPackResult pack(const TDkPrmState& s, TParamDSPrm& r);
    static TListRows listing(const TParamDSPrm& r);
};

struct TDkPrdState {
    std::array<TMaskPair, N_DK_GROUPS> groups{}; // DS_IN ports 1…4, DK_OUT
    friend bool operator==(const TDkPrdState&, const TDkPrdState&) = default;
};

class TDkPrdEditor {
public:
    using Record = TParamDSPrd;
    static inline const QString TITLE = QStringLiteral("УСТАВКИ МОДУЛЯ ЦК ПРД");
    static constexpr int SERIAL_FIRST_ITEM = int(N_DK_GROUPS) + 1;
    static const std::array<TMaskGroupName, N_DK_GROUPS>& groups();

    static TDkPrdState unpack(const TParamDSPrd& r);
    static TPackResult pack(const TDkPrdState& s, TParamDSPrd& r);
    static TListRows listing(const TParamDSPrd& r);
};
