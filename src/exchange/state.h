#pragma once
// What the exchange controller keeps between requests: whether the terminal
// answers, where the read-all sequence stands, the failure counters, the
// event sequence number and the service the work/idle commands address. One
// TExchangeState lives in the controller; the windows read it through the
// controller and are told of changes by its signals.
#include <QByteArray>
#include <cstdint>

// Read-all stages (STAGE_REQ).
enum TSTAGE_REQ : int {
    ST_NONE = 0,
    ST_PARAM_0,
    ST_PARAM,
    ST_PARAM_PUI,
    ST_PARAM_VH,
    ST_PARAM_OK_IN,
    ST_PARAM_OK_OUT,
    ST_PARAM_OK_SER_OUT,
    ST_PARAM_DK_IN,
    ST_PARAM_DK_OUT,
    ST_PARAM_DK_SER_OUT,
    ST_PARAM_TCH_IN,
    ST_PARAM_TCH_OUT,
    ST_PARAM_KD,
    ST_CONTEXT_PRM,
    ST_CONTEXT_PRD,
    ST_CONTEXT_INDIK,
    ST_PARAM_ROUTER,
    ST_SLOT0,
    ST_SLOT7 = ST_SLOT0 + 7,
    ST_BMK_CONTEXT = 26,
    ST_BMK_FORMULAR,
    ST_BMK_PARAM_PRD,
    ST_BMK_PARAM_PRM,
    ST_BMK_NCHS,
    ST_BMK_PARAM,
    ST_BMK_SLOT0,
    ST_BMK_SLOT4 = ST_BMK_SLOT0 + 4,
    SAVE_PARAM = 37,
    ST_EV_0,
    ST_EV_1,
    ST_EV_2,
    ST_STOP,
};

struct TExchangeState {
    bool LINKED = false;     // an answer to the context poll arrived since the last failure
    bool LINKED_OLD = false; // the first context of this connection has been handled
    int32_t STAGE_REQ = ST_NONE;
    bool FLAG_READ_PARAM = false;        // the configuration block was read since the last failure
    bool FLAG_NEED_SAVE_ALL = false;     // the user agreed to a save-everything run
    bool FLAG_CANCELED_SAVE_ALL = false; // the save-everything prompt was shown in this run
    int32_t CUR_SLOT = 0;                // rack slot the read-all sequence is reading
    int32_t CUR_SLOT_BMK = 0;            // auxiliary module slot the read-all sequence is reading
    int32_t CNT_PROGRESS = 0;            // percent shown during a save-everything run
    int32_t CNT_ERR_PRD = 0;
    int32_t CNT_ERR_PRM = 0;
    int32_t CNT_ERR_PRM_BMK = 0;
    int32_t CNT_ERR_BMK = 0;
    int32_t CNT_ERR_ = 0;
    uint16_t ADDR_EVENT = 0;   // sequence number of the last event-buffer read
    int32_t LENGTH_EVENT = 0;  // event bytes of the current run of full packets
    uint8_t TAILEVENT = 0;     // 1 while the whole journal is re-read
    uint8_t INDEX_VIRT_PAGE = 0;
    uint8_t ID_MODULE = 0;
    uint8_t MODE_BTN = 0;      // service of the last work/idle command, 0 = all

    // Service mask of the work/idle commands: bit MODE_BTN − 1 for 1…5, else 31.
    uint8_t GET_STATE_BTN() const
    {
        return MODE_BTN >= 1 && MODE_BTN <= 5 ? uint8_t(1u << (MODE_BTN - 1)) : uint8_t(31);
    }
};

// The three bytes of the control unit's commands ("wrSetWork", "wrSetIdle",
// "wrSetTest", "wrSetControl", "wrEventTail"): FE 0D and the given byte.
inline QByteArray commandPayload(uint8_t third)
{
    return QByteArray("\xFE\x0D", 2) + char(third);
}
