#pragma once
// Names of the alarm and warning bits of each service, as the journal and the
// status panel show them, with the image index of each bit.
#include <QString>
#include <cstdint>

// Services as the journal's alarm and warning events give them in CODE.
enum : int32_t {
    EV_SERVICE_PA_PRD = 1,
    EV_SERVICE_PA_PRM = 2,
    EV_SERVICE_RZ = 3,
    EV_SERVICE_KD = 4,
    EV_SERVICE_SUPER = 5, // control
};

struct TBitName {
    QString NAME; // empty for a bit the service does not use
    int IMAGE = 0;
};

// Bit 0..15 of the service's alarm or warning word. An unknown service or bit
// gives the name "код <service>, бит <bit>" and image 0.
TBitName ALARM_BIT(int32_t service, int bit);
TBitName WARNING_BIT(int32_t service, int bit);
