#pragma once
// The link's vocabulary: request kinds, transaction and receive phases, the
// transport and framing modes, the function codes, and the queue entry with
// its callback types. Shared by the engine, its frame builder and receiver,
// and the exchange log.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class TReq_mb;

enum TMode_operate : uint8_t { moRead = 0, moWrite = 1, moSys = 2 };
enum TPhase_operate : uint8_t { NO_OPERATE = 0, BEGIN_OPERATE, WAITE_RESP, REPEAT_OPERATE, END_OPERATE };
enum TPhase_prm_modbus : uint8_t {
    START_PRM = 0,
    IN_ADRESS,
    IN_FUNC,
    IN_ADR_HI,
    IN_ADR_LO,
    IN_LENGTH_HI,
    IN_LENGTH_LO,
    IN_DATA,
    IN_KS_HI,
    IN_KS_LO,
    IN_ERROR,
    IN_ERROR_PARITY,
    NO_ERROR_
};
enum TState_link : uint8_t { LINK_OK = 0, LINK_ERR };
// IONORMAL, IOSHIFTFRAME, IOSTANDART: blocking serial port; IOEVENTS: the
// event-driven port; IOTCP: TCP client; IOTHREADSEND: sends and receives nothing.
// IOSTANDART also switches the receive side to the standard Modbus layout.
enum TMode_io : uint8_t { IONORMAL = 0, IOSHIFTFRAME, IOEVENTS, IOTHREADSEND, IOTCP, IOSTANDART };
enum TModeSerios : uint8_t { NOSERIOS = 0, BEGINSERIOS, ORDINARYSERIOS, ENDSERIOS };

using TEvent_req = std::function<void(bool& Ok)>;
using TEvent_err = std::function<void(bool& Again)>;
using TNotifyEvent = std::function<void()>;
using TReadingProcess = std::function<void(uint32_t count, const QByteArray& buffer)>;

inline constexpr int SIZEBUF = 4096; // frame buffers hold indices 0..SIZEBUF
inline constexpr int MAX_REQ = 128;
inline constexpr uint8_t MASK_FUNC = 127; // masks off the exception bit

// Function codes.
inline constexpr uint8_t SYS_CODE_MODBUS = 50;
inline constexpr uint8_t WRITE_DATA_DSP_DM = 64;
inline constexpr uint8_t WRITE_DATA_DSP_PM = 65;
inline constexpr uint8_t WRITE_DATA_DSP_IO = 66;
inline constexpr uint8_t WRITE_DATA_HOST_RAM = 67;
inline constexpr uint8_t WRITE_DATA_HOST_EEPROM = 68;
inline constexpr uint8_t WRITE_DATA_HOST_TEST_DUTY = 69;
inline constexpr uint8_t READ_DATA_DSP_DM = 70;
inline constexpr uint8_t READ_DATA_DSP_PM = 71;
inline constexpr uint8_t READ_DATA_DSP_IO = 72;
inline constexpr uint8_t READ_DATA_HOST_RAM = 73;
inline constexpr uint8_t READ_DATA_HOST_EEPROM = 74;
inline constexpr uint8_t READ_DATA_HOST_EVENT_BUF = 75;
inline constexpr uint8_t WRITE_HOST_CONTROL_REG = 76;
inline constexpr uint8_t WRITE_HOST_SET_WORK = 77;
inline constexpr uint8_t WRITE_HOST_SET_IDLE = 78;
inline constexpr uint8_t WRITE_HOST_SET_TEST = 79;
inline constexpr uint8_t WRITE_REESTR = 80;
inline constexpr uint8_t READ_REESTR = 81;
inline constexpr uint8_t READ_BLANK_DATA = 82;
inline constexpr uint8_t READ_ID_DATA_HOST = 83;
inline constexpr uint8_t EXCHANGE_HOST_MONITORING = 84;
inline constexpr uint8_t RESTART_HOST = 85;
inline constexpr uint8_t WRITE_TAIL_EVENT_BUF = 86;
inline constexpr uint8_t WRITE_REAL_TIME = 87;
inline constexpr uint8_t READ_TEST_INF = 88;
inline constexpr uint8_t READ_DATA_SERIAL_FRAM = 89;
inline constexpr uint8_t START_BOOT = 96;
inline constexpr uint8_t END_BOOT = 97;
inline constexpr uint8_t START_TEST = 98;
inline constexpr uint8_t STOP_TEST = 99;
inline constexpr uint8_t WRITE_MASK_TEST = 100;
inline constexpr uint8_t START_TEST_CYCLE = 101;
inline constexpr uint8_t STOP_TEST_CYCLE = 102;
inline constexpr uint8_t WRITE_GLOBAL_DATA_HOST = 103;
inline constexpr uint8_t DELAY_START_TEST = 104;
inline constexpr uint8_t CF_READ_DATA_SERIAL_FLSH = 104;
inline constexpr uint8_t CONNECT_BOOT_LOADER = 105;
inline constexpr uint8_t READ_DATA_SCRIBR_BUF = 105;
inline constexpr uint8_t WRITE_PROGRAMM_PAGE = 106;
inline constexpr uint8_t VERIFY_PROGRAMM_PAGE = 107;
inline constexpr uint8_t START_APPLICATION = 108;
inline constexpr uint8_t START_BOOT_LOADER = 109;
inline constexpr uint8_t WRITE_TAIL_SCRIBR_BUF = 110;
inline constexpr uint8_t EXCHANGE_DATA_HOST_RAM = 112;
inline constexpr uint8_t TYPE_LF = 112;
inline constexpr uint8_t ON_FORC = 113;
inline constexpr uint8_t OFF_FORC = 114;
inline constexpr uint8_t READ_PARAM = 115;
inline constexpr uint8_t READ_STATE = 116;
inline constexpr uint8_t TEST_REGIM = 117;
inline constexpr uint8_t AUTO_REGIM = 118;
inline constexpr uint8_t READ_ENCLOSED_REQ = 128;
inline constexpr uint8_t REFUSAL_ENCLOSED_REQ = 129;
inline constexpr uint8_t EXCPECT_ENCLOSED_REQ = 130;
inline constexpr uint8_t READY_ENCLOSED_REQ = 131;
inline constexpr uint8_t READ_TIME_OTKAT = 140;
inline constexpr uint8_t READ_OTKAT_PARAM = 141;
inline constexpr uint8_t WRITE_DATA_SERIAL_FRAM = 144;
inline constexpr uint8_t CODE_WRITE_KOEF_UM = 144;
inline constexpr uint8_t CODE_WRITE_KOEF_LF = 145;
inline constexpr uint8_t CODE_READ_KOEF_UM = 146;
inline constexpr uint8_t CODE_READ_KOEF_LF = 147;
inline constexpr uint8_t CODE_CALIBR_LF_WRITE = 148;

// Receive error texts by the receive phase in which the error was found
// (1..12); empty where there is none and for any other index.
QString ERRORSTRMODBUS(int index);

// One queue entry, copied into the queue by value.
struct TRequest_bus {
    QString ID;
    TMode_operate MODE = moRead;
    uint8_t ADRESS = 0;
    uint8_t CODE_FUNC = 0;
    uint16_t BEG_ADRESS = 0;
    uint16_t COUNT_BYTE = 0;
    TEvent_req ONEVENT_REQ;
    int32_t COUNT_REPEAT = 2;   // repeats left after silence ("важность" in the log)
    int32_t COUNT_IN_WAITE = 2; // ticks to wait for an answer after each transmission
    bool AUTO_REPEAT = false;   // re-queued at the tail when it completes
    TReq_mb* FREQ_MB = nullptr; // the descriptor it was made from (for refreshing)
    int32_t IDSERIOS = 0;       // series fields: carried, not acted upon
    TModeSerios MODESERIOS = NOSERIOS;
    TEvent_req ONEVENTSERIOS_REQ;
    QByteArray PAYLOAD; // a write's data, fixed when it was queued; travels with the entry
};
