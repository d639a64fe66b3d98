#pragma once
// The communication service's editor ("Служба СВЯЗИ") without its widgets:
// data type, firmware version (shown as version, stored × 10), AGC
// coefficient and the six 8-bit line masks of channels 1 and 2.
#include "model/records_channel.h"
#include "modules/channel_convert.h"
#include <QString>
#include <QStringList>
#include <array>

inline const QString KD_TYPEKD = QStringLiteral("Тип данных");
inline const QString KD_VERKD = QStringLiteral("Версия ВПО");
inline const QString KD_KOEF_ARU = QStringLiteral("Коэффициент АРУ");

// The line masks in block order: из БУ, в БУ and контроль of channels 1 and 2.
enum TKdMask : int {
    KD_FROM_BU_1CH,
    KD_FROM_BU_2CH,
    KD_TO_BU_1CH,
    KD_TO_BU_2CH,
    KD_CONTROL_1CH,
    KD_CONTROL_2CH,
    N_KD_MASKS
};
struct TKdMaskDef {
    uint8_t TParamKd::*field;
    QStringList items; // "из БУ линия1"…"из БУ линия8"; item j is bit j
};
const std::array<TKdMaskDef, N_KD_MASKS>& kdMasks();

struct TKdState {
    TNumEdit typeKd;
    TNumEdit verKd;
    TNumEdit koefAru;
    std::array<uint8_t, N_KD_MASKS> masks{};
    friend bool operator==(const TKdState&, const TKdState&) = default;
};

class TKdEditor {
public:
    using Record = TParamKd;

    static TKdState unpack(const TParamKd& r);
    static TPackResult pack(const TKdState& s, TParamKd& r);
    // The service has no rows of its own in the settings listing.
    static TListRows listing(const TParamKd&) { return {}; }
};
