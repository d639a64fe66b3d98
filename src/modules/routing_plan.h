#pragma once
// The default routing table ("Со&здать таблицу  маршрутизации"), planned from
// what the device tree lists and the configuration says: the device lists
// and, when the operator agrees to fill it, one record per input module into
// the transmitter, per output module out of the receiver, and the
// retransmission paths. A planned record that would name commands above 32
// (a 16-command module in slot 3 or 4) is dropped and reported, never
// written.
#include "model/records.h"
#include "modules/routing.h"
#include <QStringList>
#include <optional>
#include <vector>

struct TRouterPlanInput {
    // Children of the device tree's "ИНТЕРФЕЙСЫ" entry («ВХ1», «ВХ16_2»,
    // «ВЫХ3», «ЦС3», "ЦК SDH", "БОИ"…); none when the tree has no such entry.
    std::optional<QStringList> interfaces;
    // Children of "ПАРАМЕТРЫ" ("ТЧ ПРМ", "ТЧ ПРД"…); none without the entry.
    std::optional<QStringList> parameters;
    TParam param;         // the configuration: slot kinds and the services' channels
    uint8_t firmware = 0; // control-unit firmware version × 10
};

struct TRouterPlan {
    std::vector<uint8_t> IN;
    std::vector<uint8_t> OUT;
    std::vector<TRouterRecord> RECORDS; // every one valid for the lists
    QStringList DROPPED;                // records the rules make but the terminal cannot take

    // The image to decode: the lists, the records when `fill`, the final 0.
    QByteArray image(bool fill) const;
};

// Nothing unless both tree entries exist.
std::optional<TRouterPlan> DEFAULT_ROUTER_PLAN(const TRouterPlanInput& in);

inline const QString ROUTER_FILL_QUESTION = QStringLiteral("Заполнить таблицу по умолчанию?");

// The routing device a service's main channel feeds: "ВЧ"/"НЧ" → 9, "ОК1" → 7,
// "Цифровой" → 6; 0 for none.
uint8_t MAIN_CHANNEL_DEVICE(uint8_t chMain);
// The routing device of a retransmission interface: "Цифровой" → 2 with a
// "ЦС-ПА" block in slot 3, else 4 with one in slot 4, else none; "ОК2" → 8.
uint8_t RETRANS_DEVICE(uint8_t chTrans, const TFormulars& formulars);
