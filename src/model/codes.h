#pragma once
// Numeric codes shared by every part of the program: kinds of the blocks in
// the rack slots, service modules, channels, services, block identifiers and
// the fixed sizes of the exchange.
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

// Sizes and limits.
inline constexpr size_t N_SLOTS = 8;     // slots of the control unit (and formular entries)
inline constexpr size_t N_SLOTS_BMK = 5; // slots of the auxiliary module in use
inline constexpr size_t SIZE_CLOCK = 8;
inline constexpr size_t SIZE_PACKET = 248; // bytes of one data packet
inline constexpr size_t SIZE_VIRT_PAGE = 128;
inline constexpr size_t SIZE_BUF = 256;
inline constexpr size_t MAX_PACKET = 1024;
inline constexpr size_t MAX_EVENT = 100000; // capacity of the event array
inline constexpr size_t SIZE_ROUTER = 1000; // bytes of the routing table
inline constexpr size_t MAX_PARAM_SUPER = 40;
inline constexpr size_t MAX_PARAM_SUPER2 = 41;
inline constexpr size_t MAX_PARAM_BMK = 22;
inline constexpr size_t MAX_PARAM_TCH_PRM = 113;
inline constexpr size_t MAX_PARAM_TCH_PRM_KS = 109; // bytes up to and including KS
inline constexpr size_t MAX_PARAM_TCH_PRD = 148;
inline constexpr size_t MAX_PARAM_TCH_PRD_KS = 144;
inline constexpr size_t SIZE_PA = 32;      // commands of one mask
inline constexpr uint8_t CLEAR_SIGN = 165; // byte that marks a cleared record
inline constexpr size_t S_LEN = 255;

// Kinds of interface blocks (TIP of a slot formular). 1…18 sit in the control
// unit's slots, 64…72 in the auxiliary module's.
enum : uint8_t {
    I_VIH = 1,
    I_RZ = 2,
    I_BCTM = 3,
    I_SIGN = 4,
    I_VH = 5,
    I_BOI = 6,
    I_NCH = 7,
    I_CS = 8,
    I_AUTS = 9,
    I_SDH = 10,
    I_MMO = 11,
    I_BR = 12,
    I_VIH16 = 14,
    I_VH16 = 16,
    I_SIGN_K = 17,
    I_BI2 = 18,
    I_LUM = 64,
    I_VCH2 = 65,
    I_VCH1 = 66,
    I_LUM_PRIMARY = 67,
    I_LUM_SECONDARY = 68,
    I_LUM_V2_PRIMARY = 69,
    I_LUM_V2_SECONDARY = 70,
    I_LUM_V3_PRIMARY = 71,
    I_LUM_V3_SECONDARY = 72,
    I_STOP = 200, // end marker of a code list
};

// Service modules in the control unit's first slots, and the processor.
enum : uint8_t {
    ID_CFS_ = 50,
    ID_TCH_ = 51,
    ID_TKRZ_ = 52,
    ID_CFS_NEW = 53,
    ID_CFS = 65,
    ID_PRC = 102,
};

// Channel codes of TConfigChannel.
enum : uint8_t {
    CHANNEL_NONE = 0,
    CHANNEL_TCH = 1,
    CHANNEL_VCH = 1,
    CHANNEL_OK1 = 2,
    CHANNEL_OK2 = 3,
    CHANNEL_DK1 = 4,
    CHANNEL_DK2 = 5,
    CHANNEL_DK3 = 6,
    CHANNEL_DK4 = 7,
    CHANNEL_DK5 = 8,
    CHANNEL_NCH = 9,
};
inline constexpr size_t MAX_CHANNELS = 10;

// Retransmission codes (CH_TRANS of TConfigChannel).
enum : uint8_t { NO_RETRANS = 0, DS_RETRANS = 1, OK_RETRANS = 2 };

// Services.
enum : uint8_t { SERVICE_RZ = 1, SERVICE_KD = 2, SERV_PA_PRM = 3, SERV_PA_PRD = 4 };

// Block identifiers: station addresses and archive keys of the control unit.
enum : uint8_t {
    MOD_EVENT = 15,
    SUPERVIZOR = 16,
    MOD_PRD_VH = 17,
    MOD_PRD_DS = 18,
    MOD_PRD_OS = 19,
    MOD_PRD_TCH = 20,
    MOD_PRD_DK = 21,
    MOD_PRD_OK = 22,
    MOD_PRM_TCH = 23,
    MOD_PRM_DK = 24,
    MOD_PRM_OK = 25,
    MOD_PRM_VIH = 26,
    MOD_PRM_DS = 27,
    MOD_PRM_OS = 28,
    MOD_ROUTER = 29,
    MOD_PRM_DSP = 30,
    MOD_PUI = 31,
    MOD_SER_PRD_OK = 32,
    MOD_SER_PRD_DK = 33,
    MOD_OSC_PRM = 34,
    MOD_TEST1 = 35,
    MOD_PRD_VH_61850 = 36,
};
// The auxiliary module's blocks; the numbers overlap the control unit's, the
// two sets are never mixed.
enum : uint8_t { MOD_BMK_PRD = 31, MOD_BMK_PRM = 32, MOD_BMK_SUPER = 33 };

// Listing titles of the blocks and their identifiers, in listing order.
inline constexpr std::array<const char*, 12> MOD_NAME = {"Конфигурация БУК", "блок ПУИ", "модуль Вх ПРД",
    "модуль ТЧ ПРД", "модуль ЦК ПРД", "модуль SER ЦК ПРД", "модуль ОК ПРД", "модуль SER ОК ПРД", "модуль ТЧ ПРМ",
    "модуль ЦК ПРМ", "модуль ОК ПРМ", "Таблица маршрутизации"};
inline constexpr std::array<uint8_t, 12> MOD_ID = {SUPERVIZOR, MOD_PUI, MOD_PRD_VH, MOD_PRD_TCH, MOD_PRD_DK,
    MOD_SER_PRD_DK, MOD_PRD_OK, MOD_SER_PRD_OK, MOD_PRM_TCH, MOD_PRM_DK, MOD_PRM_OK, MOD_ROUTER};
// "БMК" is written with a Latin M, as the terminal's listings have always shown it.
inline constexpr std::array<const char*, 3> MOD_NAME_BMK = {"Конфигурация БMК", "Модуль ВЧ ПРД", "Модуль ВЧ ПРМ"};
inline constexpr std::array<uint8_t, 3> MOD_ID_BMK = {MOD_BMK_SUPER, MOD_BMK_PRD, MOD_BMK_PRM};

// Genitive month names; index 0 is empty, 1…12 are January…December.
inline constexpr std::array<const char*, 13> MONTHSTR = {"", "января", "февраля", "марта", "апреля", "мая", "июня",
    "июля", "августа", "сентября", "октября", "ноября", "декабря"};
// The month's genitive name; the empty text for anything outside 1…12.
QString MONTH_NAME(int month);

// Name of an interface-block kind. With isBmk only the auxiliary module's kinds
// (64…72) have names, without it only the control unit's (1…17); any other
// code gives the empty text.
QString GET_NAME_FROM_TIP(uint8_t tip, bool isBmk);
inline QString FORMULARTOTEXT_BMK(uint8_t tip)
{
    return GET_NAME_FROM_TIP(tip, true);
}

// The listing title of a block identifier (control unit or auxiliary module);
// the empty text for an unknown identifier.
QString MOD_TITLE(uint8_t id, bool isBmk);
