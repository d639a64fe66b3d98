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
#include "model/records_bmk.h"
#include "model/records_channel.h"
#include "model/records_rack.h"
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
    TParamVh PARAMVH;
    TParamOKPrm PARAMOKPRM;
    TParamOKPrd PARAMOKPRD;
    TParamSerPrd PARAMOKSERPRD;
    TParamDSPrm PARAMDSPRM;
    TParamDSPrd PARAMDSPRD;
    TParamSerPrd PARAMDSSERPRD;
    TParamTchPrm PARAMTCHPRM;
    TParamTchPrd PARAMTCHPRD;
    TParamKd PARAMKD;
    TContextPRM CONTEXTPRM;
    TContextPRD BUF_CONTEXT_PRD;
    TContextIndik BUF_CONTEXT_INDIK;
    TRouterImage ROUTER;
    TContext_nchs NCHS_BUK; // the receiver's low-frequency link counters
    TRegTx REG_TX;

    // --- Interface blocks, one copy per rack slot ---
    TRackCopies<TParam_in> PARAM_IN;
    TRackCopies<TContext_in> CONTEXT_IN;
    TRackCopies<TParam_in16> PARAM_IN16;
    TRackCopies<TContext_in16> CONTEXT_IN16;
    TRackCopies<TParam_out> PARAM_OUT;
    TRackCopies<TContext_out> CONTEXT_OUT;
    TRackCopies<TParam_out16> PARAM_OUT16;
    TRackCopies<TContext_out16> CONTEXT_OUT16;
    TRackCopies<TParam_sign> PARAM_SIGN;
    TRackCopies<TContext_sign> CONTEXT_SIGN;
    TRackCopies<TParam_sdh> PARAM_SDH;
    TRackCopies<TContext_sdh> CONTEXT_SDH; // widened from the block's answer
    TRackCopies<TParam_mmo> PARAM_MMO;
    TRackCopies<TContext_mmo> CONTEXT_MMO;
    TRackCopies<TParam_ta_ats> PARAM_TA_ATS;
    TRackCopies<TContext_ta_ats> CONTEXT_TA_ATS;
    TRackCopies<TParam_boi> PARAM_BOI1;
    TRackCopies<TParam_boi> PARAM_BOI2;
    TRackCopies<TAdditionalParam_boi> ADDITIONALPARAM_BOI;
    TRackCopies<TContext_boi> CONTEXT_BOI;

    // --- Auxiliary command module and its blocks (one copy per module slot) ---
    TContext CONTEXT_BMK;
    TFormulars FORMULARS_BMK;
    TParam_bmk PARAM_BMK;
    TParamBmkPrd PARAM_BMK_PRD;
    TParamBmkPrm PARAM_BMK_PRM;
    TContext_nchs NCHS_BMK;
    TCoefBmkPrm KOEF1_BMK_PRM;
    TCoefBmkPrm KOEF2_BMK_PRM;
    TPorogBmkPrm POROG_BMK_PRM;
    TIzmBmkPrm IZM_BMK_PRM;
    TKoefPrm2 KOEF_PRM2;
    TBmkCopies<TParam_vch2> PARAM_VCH2;
    TBmkCopies<TContext_vch2> CONTEXT_VCH2;
    TBmkCopies<TParam_vch1> PARAM_VCH1;
    TBmkCopies<TContext_vch1> CONTEXT_VCH1;
    TBmkCopies<TParam_um> PARAM_UM;
    TBmkCopies<TContext_um> CONTEXT_UM;
    TBmkCopies<TKoef_um> COEF_UM; // amplifier coefficients (functions 146, 147)
    TBmkCopies<TKoef_um> COEF_LF;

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
