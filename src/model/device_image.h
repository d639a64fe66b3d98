#pragma once
// The device image: one copy of every record the terminal reports or the
// program edits, the buffers of the paged transfers, and the exchange state
// that the windows share. One TDeviceImage is created at start and handed to
// the exchange code and to every window; nothing here is global.
#include "model/records.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>

// Archive block keys saved for every configuration, in saving order.
inline constexpr std::array<const char*, 21> STR_FILENAME = {"Context", "Param", "Formulars", "Param_pui", "Info",
    "ver_rev", "Param_vh", "Param_okprm", "Param_okprd", "Param_okserprd", "Param_dsprm", "Param_dsprd",
    "Param_dsserprd", "Param_tchprm", "Param_tchprd", "Param_kd", "Context_prm", "Context_prd", "Context_indik",
    "Param_router", "Listing"};
inline constexpr std::array<const char*, 6> STR_FILENAME_BMK = {
    "Context_bmk", "Param_bmk_prd", "Param_bmk_prm", "Nchs_bmk", "Formulars_bmk", "Param_bmk"};

class TDeviceImage {
public:
    // Slots of the control unit that have their own copies of the discrete
    // blocks' records; the other slots use the working copy.
    static constexpr size_t N_SLOT_COPIES = 4;
    static constexpr size_t N_SER = 20;     // ARR_SER entries
    static constexpr size_t N_SER_BMK = 11; // ARR_SER_BMK entries

    // --- Control unit ---
    TContext CONTEXT;
    TFormulars GETFORMULARS; // what the terminal reports is fitted
    TFormulars TMPFORMULARS; // last formulars shown on the slot panel
    TRevPui REVPUI;
    TParam PARAM_;
    TParamPui PARAMPUI;
    TInfo INFO;

    // --- Channel modules (laid out by their editors) ---
    TRawRecord<40> PARAMVH;
    TRawRecord<19> PARAMOKPRM;
    TRawRecord<18> PARAMOKPRD;
    TRawRecord<9> PARAMOKSERPRD;
    TRawRecord<43> PARAMDSPRM;
    TRawRecord<42> PARAMDSPRD;
    TRawRecord<9> PARAMDSSERPRD;
    TRawRecord<MAX_PARAM_TCH_PRM> PARAMTCHPRM;
    TRawRecord<MAX_PARAM_TCH_PRD> PARAMTCHPRD;
    TRawRecord<14> PARAMKD;
    TRawRecord<15> CONTEXTPRM;
    TRawRecord<6> BUF_CONTEXT_PRD;
    TRawRecord<160> BUF_CONTEXT_INDIK;

    // --- Interface blocks. Discrete blocks have a working copy (edited by the
    // open window) and copies 1…4 for slots 0…3. ---
    TRawRecord<32> PARAM_IN, PARAM_IN1, PARAM_IN2, PARAM_IN3, PARAM_IN4;
    TRawRecord<12> CONTEXT_IN, CONTEXT_IN1, CONTEXT_IN2, CONTEXT_IN3, CONTEXT_IN4;
    TRawRecord<36> PARAM_IN16, PARAM_IN16_1, PARAM_IN16_2, PARAM_IN16_3, PARAM_IN16_4;
    TRawRecord<32> CONTEXT_IN16, CONTEXT_IN16_1, CONTEXT_IN16_2, CONTEXT_IN16_3, CONTEXT_IN16_4;
    TRawRecord<32> PARAM_OUT, PARAM_OUT1, PARAM_OUT2, PARAM_OUT3, PARAM_OUT4;
    TRawRecord<13> CONTEXT_OUT, CONTEXT_OUT1, CONTEXT_OUT2, CONTEXT_OUT3, CONTEXT_OUT4;
    TRawRecord<37> PARAM_OUT16, PARAM_OUT16_1, PARAM_OUT16_2, PARAM_OUT16_3, PARAM_OUT16_4;
    TRawRecord<18> CONTEXT_OUT16, CONTEXT_OUT16_1, CONTEXT_OUT16_2, CONTEXT_OUT16_3, CONTEXT_OUT16_4;
    TRawRecord<7> PARAM_SIGN;
    TRawRecord<9> CONTEXT_SIGN;
    TRawRecord<24> PARAM_SDH;
    TRawRecord<64> CONTEXT_SDH;
    TRawRecord<13> PARAM_MMO;
    TRawRecord<8> CONTEXT_MMO;
    TRawRecord<26> PARAM_TA_ATS;
    TRawRecord<15> CONTEXT_TA_ATS;
    TRawRecord<270> PARAM_BOI1;
    TRawRecord<270> PARAM_BOI2;
    TRawRecord<12> ADDITIONALPARAM_BOI;
    TRawRecord<48> CONTEXT_BOI;

    // The copy of a discrete block's record that belongs to a slot: copies
    // 1…4 for slots 0…3, the working copy for any other slot.
    TRawRecord<32>& paramInOf(int slot) { return pick(slot, PARAM_IN, PARAM_IN1, PARAM_IN2, PARAM_IN3, PARAM_IN4); }
    TRawRecord<12>& contextInOf(int slot)
    {
        return pick(slot, CONTEXT_IN, CONTEXT_IN1, CONTEXT_IN2, CONTEXT_IN3, CONTEXT_IN4);
    }
    TRawRecord<36>& paramIn16Of(int slot)
    {
        return pick(slot, PARAM_IN16, PARAM_IN16_1, PARAM_IN16_2, PARAM_IN16_3, PARAM_IN16_4);
    }
    TRawRecord<32>& contextIn16Of(int slot)
    {
        return pick(slot, CONTEXT_IN16, CONTEXT_IN16_1, CONTEXT_IN16_2, CONTEXT_IN16_3, CONTEXT_IN16_4);
    }
    TRawRecord<32>& paramOutOf(int slot)
    {
        return pick(slot, PARAM_OUT, PARAM_OUT1, PARAM_OUT2, PARAM_OUT3, PARAM_OUT4);
    }
    TRawRecord<13>& contextOutOf(int slot)
    {
        return pick(slot, CONTEXT_OUT, CONTEXT_OUT1, CONTEXT_OUT2, CONTEXT_OUT3, CONTEXT_OUT4);
    }
    TRawRecord<37>& paramOut16Of(int slot)
    {
        return pick(slot, PARAM_OUT16, PARAM_OUT16_1, PARAM_OUT16_2, PARAM_OUT16_3, PARAM_OUT16_4);
    }
    TRawRecord<18>& contextOut16Of(int slot)
    {
        return pick(slot, CONTEXT_OUT16, CONTEXT_OUT16_1, CONTEXT_OUT16_2, CONTEXT_OUT16_3, CONTEXT_OUT16_4);
    }

    // --- Auxiliary command module ---
    TRawRecord<40> CONTEXT_BMK;
    TFormulars FORMULARS_BMK;
    TParam_bmk PARAM_BMK;
    TRawRecord<12> PARAM_BMK_PRD;
    TRawRecord<14> PARAM_BMK_PRM;
    TRawRecord<15> NCHS_BMK;
    TRawRecord<9> PARAM_VCH2;
    TRawRecord<13> CONTEXT_VCH2;
    TRawRecord<14> PARAM_VCH1;
    TRawRecord<34> CONTEXT_VCH1;
    TRawRecord<9> PARAM_UM;
    TRawRecord<53> CONTEXT_UM;

    // --- Paged transfers and exchange buffers ---
    std::array<uint8_t, SIZE_ROUTER> BUF_RD{};        // collection buffer of paged reads
    int32_t COUNT_RD = 0;                             // bytes in BUF_RD
    std::array<uint8_t, SIZE_ROUTER> BUF_WR_ROUTER{}; // send image of the routing table
    int32_t COUNT_WR_ROUTER = 0;                      // bytes still to send
    std::array<uint8_t, SIZE_ROUTER> BUF_WR_TCH{};    // send image of the voice transmitter block
    int32_t COUNT_WR_TCH = 0;
    std::array<uint8_t, SIZE_BUF> ARRBUF{};

    // --- Exchange state ---
    bool LINKED = false;
    bool LINKED_OLD = false;
    int32_t STAGE_REQ = 0; // stage of the read-all sequence, 0 when none runs
    int32_t CUR_SLOT = 0;
    int32_t CUR_SLOT_BMK = 0;
    int32_t CNT_PROGRESS = 0;
    int32_t CNT_ERR_PRD = 0;
    int32_t CNT_ERR_PRM = 0;
    int32_t CNT_ERR_PRM_BMK = 0;
    int32_t CNT_ERR_BMK = 0;
    int32_t CNT_ERR_ = 0;
    uint16_t ADDR_EVENT = 0;
    int32_t LENGTH_EVENT = 0;
    uint8_t TAILEVENT = 0;
    uint8_t INDEX_VIRT_PAGE = 0;
    uint8_t ID_MODULE = 0;
    int32_t VERS_PO_PUI = 0;

    bool FLAG_READ_PARAM = false;
    bool FLAG_LOAD_PARAM = false;
    bool FLAG_READ_EVENT = false;
    bool FLAG_LOAD_EVENT = false;
    bool FLAG_READ_OSC = false;
    bool FLAG_LOAD_OSC = false;
    bool FLAG_SAVE_PARAM = false;
    bool FLAG_SAVE_OSC = false;
    bool FLAG_SAVE_EVENT = false;
    bool FLAG_SAVE_ALL = false;
    bool FLAG_LOAD_XML = false;
    bool FLAG_LOAD_3TP = false;
    bool FLAG_LOAD_ALL = false;
    bool FLAG_NEED_SAVE_ALL = false;
    bool FLAG_CANCELED_SAVE_ALL = false;
    bool FLAG_MOUSE_DROP = false;

    // --- Identity and archive ---
    QString SDEVNUM;
    QString SUSERNAME;
    QString SDIRNAME;
    QString SFILENAME;
    QDateTime FOLDERDATETIME;
    QString USER_PATH;

    // --- Device tree and status panel ---
    int32_t TAG_VIEW = 1; // selected device view; 3…5 are the auxiliary module
    uint8_t MODE_BTN = 0; // service of the last work/idle command, 0 = all
    std::array<QString, N_SLOTS> GETNAME;
    std::array<QString, N_SLOTS> GETPARAMNAME;
    std::array<QString, N_SLOTS_BMK> GETNAME_BMK;
    std::array<QString, N_SLOTS_BMK> GETPARAMNAME_BMK;
    std::array<TSerParam, N_SER> ARR_SER;
    std::array<TSerParam, N_SER_BMK> ARR_SER_BMK;
    TClock OLD_TIME;
    bool FLG_BLINK = false;
    qint64 DATE_TIME_OLD = 0; // milliseconds of the last blink flip

    // --- Operations on the image ---
    // Entry index of the configured formulars; an empty formular outside 0…7.
    TFormular GETPARAMFORMULAR(int index) const;
    TFormular GETPARAMFORMULAR_BMK(int index) const;
    // First slot whose GETNAME or GETPARAMNAME equals name; 8 when the name is
    // empty or nothing matches. The _BMK form looks at slots 0…4.
    int GETSLOT_FROM_NAME(const QString& name) const;
    int GETSLOT_FROM_NAME_BMK(const QString& name) const;
    bool NEWVERPO() const { return CONTEXT.VERSION > 14; }
    bool ID_BMK() const { return TAG_VIEW >= 3 && TAG_VIEW <= 5; }
    // Service mask of the work/idle commands: bit MODE_BTN − 1 for 1…5, else 31.
    uint8_t GET_STATE_BTN() const;
    // Fills the service-list entry of slot index (0…7; others are ignored).
    void INITARRINT(int index, uint8_t tip, const QString& s, bool isBmk);
    // Flips FLG_BLINK once at least a second has passed since the last flip.
    // nowMs is a monotonic millisecond count supplied by the caller.
    void SET_FLASH_SEC(qint64 nowMs);

    // --- Archive blocks by key ---
    // Size of the block file of a key; 0 for an unknown key.
    static size_t blockSize(const QString& key);
    // The block's bytes as they go into its file; empty for an unknown key.
    QByteArray blockBytes(const QString& key) const;
    // Lays file bytes over the block. False for an unknown key, a size that
    // differs from the block's, or a routing table whose count does not fit.
    bool setBlockBytes(const QString& key, const QByteArray& bytes);

private:
    template <class R>
    static R& pick(int slot, R& work, R& s1, R& s2, R& s3, R& s4)
    {
        switch (slot) {
        case 0:
            return s1;
        case 1:
            return s2;
        case 2:
            return s3;
        case 3:
            return s4;
        default:
            return work;
        }
    }
    template <class Image, class F>
    static bool visitBlock(const QString& key, Image& d, F&& f);
};
