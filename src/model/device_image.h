#pragma once
// The device image: one copy of every record the terminal reports or the
// program edits, the routing table as last read or loaded, and what the
// archive and journal code are doing with files. One TDeviceImage is created
// at start and handed to the exchange code and to every window; nothing here
// is global. The state of the exchange itself (linked, read-all stage,
// failure counters, event sequence) belongs to the exchange controller, and
// what only a window shows belongs to that window.
//
// Every interface block kind has one copy of its records per rack slot, and
// every auxiliary-module block kind one per module slot: a window owns the
// slot it was opened on and reads and writes that slot's copy only.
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

// The routing table as the terminal holds it: COUNT bytes of table in BUF.
struct TRouterImage {
    std::array<uint8_t, SIZE_ROUTER> BUF{};
    int32_t COUNT = 0;
    friend bool operator==(const TRouterImage&, const TRouterImage&) = default;
};

template <class R>
using TRackCopies = std::array<R, N_SLOTS>;
template <class R>
using TBmkCopies = std::array<R, N_SLOTS_BMK>;

class TDeviceImage {
public:
    // Rack slots whose discrete blocks (ВХ, ВХ16, ВЫХ, ВЫХ16) have archive keys
    // of their own ("Param_in1"…"Param_in4").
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
    int32_t VERS_PO_PUI = 0; // front panel software version byte (tenths)

    // --- Channel modules ---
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
    TRouterImage ROUTER;
    TRawRecord<15> NCHS_BUK; // the receiver's low-frequency link counters
    TRawRecord<8> REG_TX;    // the transmitter's test registers

    // --- Interface blocks, one copy per rack slot ---
    TRackCopies<TRawRecord<32>> PARAM_IN;
    TRackCopies<TRawRecord<12>> CONTEXT_IN;
    TRackCopies<TRawRecord<36>> PARAM_IN16;
    TRackCopies<TRawRecord<32>> CONTEXT_IN16;
    TRackCopies<TRawRecord<32>> PARAM_OUT;
    TRackCopies<TRawRecord<13>> CONTEXT_OUT;
    TRackCopies<TRawRecord<37>> PARAM_OUT16;
    TRackCopies<TRawRecord<18>> CONTEXT_OUT16;
    TRackCopies<TRawRecord<7>> PARAM_SIGN;
    TRackCopies<TRawRecord<9>> CONTEXT_SIGN;
    TRackCopies<TRawRecord<24>> PARAM_SDH;
    TRackCopies<TRawRecord<64>> CONTEXT_SDH;
    TRackCopies<TRawRecord<13>> PARAM_MMO;
    TRackCopies<TRawRecord<8>> CONTEXT_MMO;
    TRackCopies<TRawRecord<26>> PARAM_TA_ATS;
    TRackCopies<TRawRecord<15>> CONTEXT_TA_ATS;
    TRackCopies<TRawRecord<270>> PARAM_BOI1;
    TRackCopies<TRawRecord<270>> PARAM_BOI2;
    TRackCopies<TRawRecord<12>> ADDITIONALPARAM_BOI;
    TRackCopies<TRawRecord<48>> CONTEXT_BOI;

    // --- Auxiliary command module and its blocks (one copy per module slot) ---
    TRawRecord<40> CONTEXT_BMK;
    TFormulars FORMULARS_BMK;
    TParam_bmk PARAM_BMK;
    TRawRecord<12> PARAM_BMK_PRD;
    TRawRecord<14> PARAM_BMK_PRM;
    TRawRecord<15> NCHS_BMK;
    TRawRecord<8> KOEF1_BMK_PRM;
    TRawRecord<8> KOEF2_BMK_PRM;
    TRawRecord<4> POROG_BMK_PRM;
    TRawRecord<13> IZM_BMK_PRM;
    TRawRecord<4> KOEF_PRM2;
    TBmkCopies<TRawRecord<9>> PARAM_VCH2;
    TBmkCopies<TRawRecord<13>> CONTEXT_VCH2;
    TBmkCopies<TRawRecord<14>> PARAM_VCH1;
    TBmkCopies<TRawRecord<34>> CONTEXT_VCH1;
    TBmkCopies<TRawRecord<9>> PARAM_UM;
    TBmkCopies<TRawRecord<53>> CONTEXT_UM;
    TBmkCopies<TRawRecord<8>> COEF_UM; // amplifier coefficients (functions 146, 147)
    TBmkCopies<TRawRecord<8>> COEF_LF;

    // --- What the archive and the journal code are doing with files ---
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
    bool FLAG_MOUSE_DROP = false;
    QDateTime FOLDERDATETIME; // names the folder of the save in progress

    // --- Identity and archive ---
    QString SDEVNUM;
    QString SUSERNAME;
    QString SDIRNAME;
    QString SFILENAME;
    QString USER_PATH;

    // --- Slot names and the service list, derived from the formulars ---
    std::array<QString, N_SLOTS> GETNAME;
    std::array<QString, N_SLOTS> GETPARAMNAME;
    std::array<QString, N_SLOTS_BMK> GETNAME_BMK;
    std::array<QString, N_SLOTS_BMK> GETPARAMNAME_BMK;
    std::array<TSerParam, N_SER> ARR_SER;
    std::array<TSerParam, N_SER_BMK> ARR_SER_BMK;

    // --- Operations on the image ---
    // Entry index of the configured formulars; an empty formular outside 0…7.
    TFormular GETPARAMFORMULAR(int index) const;
    TFormular GETPARAMFORMULAR_BMK(int index) const;
    // First slot whose GETNAME or GETPARAMNAME equals name; 8 when the name is
    // empty or nothing matches. The _BMK form looks at slots 0…4.
    int GETSLOT_FROM_NAME(const QString& name) const;
    int GETSLOT_FROM_NAME_BMK(const QString& name) const;
    bool NEWVERPO() const { return CONTEXT.VERSION > 14; }
    // Fills the service-list entry of slot index (0…7; others are ignored).
    void INITARRINT(int index, uint8_t tip, const QString& s, bool isBmk);

    // --- Archive blocks by key ---
    // Size of the block file of a key; 0 for an unknown key.
    static size_t blockSize(const QString& key);
    // The block's bytes as they go into its file; empty for an unknown key.
    // A key that names one block kind without a slot ("Param_sign",
    // "Context_um") takes the copy of `slot` (rack or module slot); keys that
    // carry their slot ("Param_in3") ignore it.
    QByteArray blockBytes(const QString& key, int slot = 0) const;
    // Lays file bytes over the block. False for an unknown key, a slot out of
    // range, a size that differs from the block's, or a routing table whose
    // count does not fit.
    bool setBlockBytes(const QString& key, const QByteArray& bytes, int slot = 0);

private:
    template <class Image, class F>
    static bool visitBlock(const QString& key, int slot, Image& d, F&& f);
};
