/*
 * Holds the constant table of the terminal's data blocks, looks rows up and moves block bytes in
 * and out of the device image. A row gives a block's names, length bounds, texts and write gate,
 * while visitRecord ties the same id to its typed record, so a block with a plain record needs an
 * entry in both. ACCEPTS judges the length of an answer and STORE_RECORD puts the bytes into the
 * image without applying the row's bounds; RECORD_BYTES goes the other way. Row order must equal
 * the order of TBlockId, because BLOCK indexes the table by id.
 */
#include "exchange/blocks.h"

#include "exchange/catalogue.h"
#include "model/device_image.h"

#include <algorithm>
#include <type_traits>
#include <cstring>
#include <vector>

namespace {

constexpr int ANY = 255; // answers are taken into a 255-byte work buffer
// Stands in minLen for "as many bytes as the read asked for". No real length is negative, so
// ACCEPTS can tell it from a fixed bound and put the asked length in its place.
constexpr int ASKED = -1;

using F = TFormId;
using S = TSlotRule;
using G = TWriteGate;
using B = TBlockId;

// Two value-initialized entries, for the rows whose answer is shown in no further window. A row
// can name at most two such windows, as ContextPrm does.
constexpr std::array<TAlsoShown, 2> NONE_ALSO = {};

// clang-format off
const TBlockDef TABLE[] = {
    // id, name, rdId, wrId, form, slots, minLen, maxLen, shortLen,
    // readText, alsoShown, writeText, writeSlotNumber, markSave, readStep, writeStep, stage, archiveKey,
    // readAction, writeAction, gate, takeOut, paged, progress
    {B::Context, "Context", "rdContext", nullptr, F::main, S::None, 40, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, "Context", nullptr, nullptr, G::Linked, false, false, false},
    {B::Jki, "Jki", "rdJKI", nullptr, F::main, S::None, 80, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, false},
    {B::VerPui, "VerPui", "rdVerPui", nullptr, F::param, S::None, 1, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, "ver_rev", nullptr, nullptr, G::Linked, false, false, false},
    {B::ContextPui, "ContextPui", "rdContextPui", nullptr, F::param, S::None, 4, 4, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, "ver_rev", nullptr, nullptr, G::Linked, false, false, false},
    {B::RevPui, "RevPui", "rdRevPui", nullptr, F::param, S::None, 4, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, "ver_rev", nullptr, nullptr, G::Linked, false, false, false},
    {B::RevBu, "RevBu", "rdRevBu", nullptr, F::param, S::None, 4, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, "ver_rev", nullptr, nullptr, G::Linked, false, false, false},
    {B::Formular, "Formular", "rdFormular", nullptr, F::main, S::None, 16, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, "Formulars", nullptr, nullptr, G::Linked, false, false, false},
    {B::Param, "Param", "rdParam", "wrParam", F::param, S::None, 41, ANY, 0,
     "Прочитаны параметры БУ", {{{F::indik, "Прочитаны параметры конфигурации"}}},
     "Записаны параметры БУ", false, true, 1, 1, ST_PARAM, "Param",
     "aReadParam", "aWriteParam", G::TakenOut, true, false, true},
    {B::ParamPui, "ParamPui", "rdParamPui", "wrParamPui", F::param, S::None, 16, ANY, 0,
     "Прочитаны параметры ПУИ", NONE_ALSO, "Записаны параметры ПУИ", false, true, 2, 2, ST_PARAM_PUI, "Param_pui",
     "aReadParamPui", "aWriteParamPui", G::TakenOut, true, false, true},

    {B::ParamVh, "ParamVh", "rdParamVh", "wrParamVh", F::vh, S::None, 40, ANY, 0,
     "Прочитаны параметры модуля Вх", NONE_ALSO, "Записаны параметры модуля Вх", false, true, 3, 3, ST_PARAM_VH,
     "Param_vh", "aReadParamVh", "aWriteParamVh", G::TakenOut, true, false, true},
    {B::ParamOkPrm, "ParamOkPrm", "rdParamOKPrm", "wrParamOkPrm", F::ok_in, S::None, 19, 19, 0,
     "Прочитаны параметры модуля OK Prm", NONE_ALSO, "Записаны параметры модуля Ok Prm", false, false, 3, 4,
     ST_PARAM_OK_IN, "Param_okprm", "aReadParamOkIn", "aWriteParamOkIn", G::NotInWork, true, false, true},
    {B::ParamOkPrd, "ParamOkPrd", "rdParamOKPrd", "wrParamOkPrd", F::ok_out, S::None, 18, 18, 0,
     "Прочитаны параметры модуля OK Prd", NONE_ALSO, "Записаны параметры модуля Ok Prd", false, false, 4, 6,
     ST_PARAM_OK_OUT, "Param_okprd", "aReadParamOkOut", "aWriteParamOkOut", G::NotInWork, true, false, true},
    {B::ParamOkSerPrd, "ParamOkSerPrd", "rdParamOkSerPrd", "wrParamOkSerPrd", F::ok_out, S::None, 9, 9, 0,
     "Прочитаны параметры модуля OK Prd последов.", NONE_ALSO, "Записаны параметры модуля Ok Prd последов.", false,
     false, 5, 7, ST_PARAM_OK_SER_OUT, "Param_okserprd", "aReadParamOkSerOut", "aWriteParamOkSerOut", G::NotInWork,
     true, false, true},
    {B::ParamDsPrm, "ParamDsPrm", "rdParamDsPrm", "wrParamDsPrm", F::dk_in, S::None, 43, 43, 0,
     "Прочитаны параметры модуля Ds Prm", NONE_ALSO, "Записаны параметры модуля Ds Prm", false, false, 5, 5,
     ST_PARAM_DK_IN, "Param_dsprm", "aReadParamDkIn", "aWriteParamDkIn", G::NotInWork, true, false, true},
    {B::ParamDsPrd, "ParamDsPrd", "rdParamDsPrd", "wrParamDsPrd", F::dk_out, S::None, 42, 42, 0,
     nullptr, NONE_ALSO, "Записаны параметры модуля Ds Prd", false, false, 6, 8,
     ST_PARAM_DK_OUT, "Param_dsprd", "aReadParamDkOut", "aWriteParamDkOut", G::NotInWork, true, false, true},
    {B::ParamDsSerPrd, "ParamDsSerPrd", "rdParamDsSerPrd", "wrParamDsSerPrd", F::dk_out, S::None, 9, 9, 0,
     "Прочитаны параметры модуля DK Prd последов.", NONE_ALSO, "Записаны параметры модуля Ds Prd последов.", false,
     false, 5, 9, ST_PARAM_DK_SER_OUT, "Param_dsserprd", "aReadParamDkSerOut", "aWriteParamDkSerOut", G::NotInWork,
     true, false, true},
    // Older receivers answer 109 bytes (up to and including the checksum word).
    {B::ParamTchPrm, "ParamTchPrm", "rdParamTchPrm", "wrParamTchPrm", F::tch_in, S::None,
     int(MAX_PARAM_TCH_PRM), int(MAX_PARAM_TCH_PRM), int(MAX_PARAM_TCH_PRM_KS),
     "Прочитаны параметры модуля Tch Prm", {{{F::pa_prm, "Прочитаны пороги гистограмм Tch Prm"}}},
     "Записаны параметры Tch Prm", false, true, 5, 11, ST_PARAM_TCH_IN, "Param_tchprm",
     "aReadParamTchIn", "aWriteParamTchIn", G::NotInWork, true, false, true},
    // Paged: 128 + 20 bytes; older transmitters hold 144.
    {B::ParamTchPrd, "ParamTchPrd", "rdParamTchPrd", "wrParamTchPrd", F::tch_out, S::None,
     int(MAX_PARAM_TCH_PRD), int(MAX_PARAM_TCH_PRD), int(MAX_PARAM_TCH_PRD_KS),
     "Прочитаны параметры модуля Tch Prd", NONE_ALSO, "Записаны параметры Tch Prd", false, false, 6, 0,
     ST_PARAM_TCH_OUT, "Param_tchprd", "aReadParamTchOut", "aWriteParamTchOut", G::NotInWork, true, true, true},
    {B::ParamKd, "ParamKd", "rdParamKd", "wrParamKd", F::kd, S::None, 14, 14, 0,
     "Прочитаны параметры службы связи", NONE_ALSO, "Записаны параметры службы связи", false, true, 8, 10,
     ST_PARAM_KD, "Param_kd", "aReadParamKd", "aWriteParamKd", G::NotInWork, true, false, true},
    {B::ContextPrm, "ContextPrm", "rdContextPrm", nullptr, F::tch_in, S::None, 14, 15, 0,
     nullptr, {{{F::indik, nullptr}, {F::pa_prm, nullptr}}}, nullptr, false, false, 0, 0, ST_CONTEXT_PRM,
     "Context_prm", "aReadContextPrm", nullptr, G::Linked, false, false, true},
    {B::ContextPrd, "ContextPrd", "rdContextPrd", nullptr, F::indik, S::None, 6, 6, 0,
     "Прочитан контекст модуля Tch_prd", NONE_ALSO, nullptr, false, false, 7, 0, ST_CONTEXT_PRD, "Context_prd",
     "aReadContextPrd", nullptr, G::Linked, false, false, true},
    // A short indication answer is taken with its tail zeroed, never with old lamps.
    {B::Indik, "Indik", "rdIndik", nullptr, F::indik, S::None, 1, 160, 0,
     "Прочитаны контекст модуля индикации", NONE_ALSO, nullptr, false, false, 6, 0, ST_CONTEXT_INDIK,
     "Context_indik", "aReadIndik", nullptr, G::Linked, false, false, true},
    {B::Router, "Router", "rdRouter", "wrRouter", F::router, S::None, 0, int(SIZE_ROUTER), 0,
     "Прочитана таблица маршрут. БУК", {{{F::indik, "Прочитаны параметры маршрутизации"}}},
     "Записана таблица маршрутизации в БУК", false, false, 13, 0, ST_PARAM_ROUTER, "Param_router",
     "aReadRouter", "aWriteRouter", G::TakenOut, true, true, true},
    // Cleared by "wrNchs_buk", a write of no data the receiver window queues
    // itself; its ticket says "Сброс ошибок НЧС" in the window's panel 0.
    {B::NchsBuk, "NchsBuk", "rdNchs_buk", nullptr, F::pa_prm, S::None, 15, 15, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, false},
    {B::RegTx, "RegTx", "rdRegTx", nullptr, F::pa_prd, S::None, 8, 8, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, false},

    // Interface blocks: a settings read leaves out the checksum word; the answer holds what was asked.
    // The discrete blocks' windows name their slot in the read confirmation
    // themselves; their writes need the block out of work (its own mode, which
    // the window checks) and go through the take-out rule while the terminal
    // is in work. "ЦК SDH" and "БОИ" are written only with the terminal taken
    // out; "ТА/АТС" also in test, so its write asks nothing.
    {B::ContextIn, "ContextIn", "rdContext_in", nullptr, F::in, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::ParamIn, "ParamIn", "rdParam_in", "wrParam_in", F::in, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, "Записаны параметры блока ВХ", true, false, 0, 0, 0, nullptr, nullptr, nullptr,
     G::Linked, true, false, true},
    {B::ContextOut, "ContextOut", "rdContext_out", nullptr, F::out, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::ParamOut, "ParamOut", "rdParam_out", "wrParam_out", F::out, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, "Записаны параметры блока ВЫХ", true, false, 0, 0, 0, nullptr, nullptr, nullptr,
     G::Linked, true, false, true},
    {B::ContextIn16, "ContextIn16", "rdContext_in16", nullptr, F::in16, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::ParamIn16, "ParamIn16", "rdParam_in16", "wrParam_in16", F::in16, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, "Записаны параметры блока ВХ16_", true, false, 0, 0, 0, nullptr, nullptr, nullptr,
     G::Linked, true, false, true},
    {B::ContextOut16, "ContextOut16", "rdContext_out16", nullptr, F::out16, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::ParamOut16, "ParamOut16", "rdParam_out16", "wrParam_out16", F::out16, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, "Записаны параметры блока ВЫХ16_", true, false, 0, 0, 0, nullptr, nullptr, nullptr,
     G::Linked, true, false, true},
    {B::ContextSign, "ContextSign", "rdContext_sign", nullptr, F::sign, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::ParamSign, "ParamSign", "rdParam_sign", "wrParam_sign", F::sign, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, "Записаны параметры блока СИГН", false, false, 0, 0, 0, nullptr, nullptr, nullptr,
     G::Linked, true, false, true},
    {B::ContextSdh, "ContextSdh", "rdContext_sdh", nullptr, F::sdh, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::ParamSdh, "ParamSdh", "rdParam_sdh", "wrParam_sdh", F::sdh, S::Rack, ASKED, ANY, 0,
     "Прочитаны параметры блока ЦК SDH", NONE_ALSO, "Записаны параметры блока SDH", false, false, 0, 0, 0, nullptr,
     nullptr, nullptr, G::TakenOut, true, false, true},
    {B::ContextTaAts, "ContextTaAts", "rdContext_ta_ats", nullptr, F::ta_ats, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::ParamTaAts, "ParamTaAts", "rdParam_ta_ats", "wrParam_ta_ats", F::ta_ats, S::Rack, ASKED, ANY, 0,
     "Прочитаны параметры блока ТА-АТС", NONE_ALSO, "Записаны параметры блока TA-ATS", false, false, 0, 0, 0, nullptr,
     nullptr, nullptr, G::Linked, false, false, true},
    {B::ContextMmo, "ContextMmo", "rdContext_mmo", nullptr, F::mmo, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::ParamMmo, "ParamMmo", "rdParam_mmo", "wrParam_mmo", F::mmo, S::Rack, ASKED, ANY, 0,
     "Прочитаны параметры блока ММО", NONE_ALSO, "Записаны параметры блока MMO", false, false, 0, 0, 0, nullptr,
     nullptr, nullptr, G::Linked, true, false, true},
    // "Сброс ламп" (the write of the context) may be sent at any time.
    {B::ContextBoi, "ContextBoi", "rdContext_boi", "wrContext_boi", F::boi, S::Rack, ASKED, ANY, 0,
     nullptr, NONE_ALSO, "Сброс ламп блока БОИ", false, false, 0, 0, 0, nullptr, nullptr, nullptr,
     G::Linked, false, false, true},
    // Read and written part by part (see the transfers); the row names the whole.
    {B::ParamBoi, "ParamBoi", "rdParam_boi_1", "wrParam_boi_1", F::boi, S::Rack, 0, int(PAGE_BYTES), 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::TakenOut, true, false, true},

    // The auxiliary module. Its write confirmations are the context window's
    // (its table of module writes); the settings blocks of the module and of
    // its blocks are written only while the module itself is out of work.
    {B::ContextBmk, "ContextBmk", "rdContext_bmk", nullptr, F::bmk_context, S::None, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, ST_BMK_CONTEXT, "Context_bmk", nullptr, nullptr,
     G::Linked, false, false, true},
    {B::FormularBmk, "FormularBmk", "rdFormular_bmk", nullptr, F::bmk_context, S::None, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, ST_BMK_FORMULAR, "Formulars_bmk", nullptr, nullptr,
     G::Linked, false, false, true},
    {B::ParamBmk, "ParamBmk", "rdParam_bmk", "wrParam_bmk", F::bmk_param, S::None, ASKED, ANY, 0,
     "Прочитаны параметры ТЧ БМК", {{{F::bmk_context, "параметры ТЧ БМК"}}}, nullptr, false, false, 0, 0,
     ST_BMK_PARAM, "Param_bmk", nullptr, nullptr, G::BmkTakenOut, false, false, true},
    {B::ParamBmkPrd, "ParamBmkPrd", "rdParamBmkPrd", "wrParamBmkPrd", F::bmk_prd, S::None, ASKED, ANY, 0,
     "Прочитаны параметры БМК ПРД", NONE_ALSO, nullptr, false, false, 0, 0, ST_BMK_PARAM_PRD, "Param_bmk_prd",
     nullptr, nullptr, G::BmkTakenOut, false, false, true},
    {B::ParamBmkPrm, "ParamBmkPrm", "rdParamBmkPrm", "wrParamBmkPrm", F::bmk_prm, S::None, ASKED, ANY, 0,
     "Прочитаны параметры БМК ПРМ", NONE_ALSO, nullptr, false, false, 0, 0, ST_BMK_PARAM_PRM, "Param_bmk_prm",
     nullptr, nullptr, G::BmkTakenOut, false, false, true},
    {B::NchsBmk, "NchsBmk", "rdNchs_bmk", "wrNchs_bmk", F::bmk_pa_prm, S::None, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, ST_BMK_NCHS, "Nchs_bmk", nullptr, nullptr,
     G::Linked, false, false, true},
    {B::Koef1BmkPrm, "Koef1BmkPrm", "rdKoef1BmkPrm", "wrKoef1BmkPrm", F::bmk_prm, S::None, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::Koef2BmkPrm, "Koef2BmkPrm", "rdKoef2BmkPrm", "wrKoef2BmkPrm", F::bmk_prm, S::None, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::PorogBmkPrm, "PorogBmkPrm", "rdPorogBmkPrm", "wrPorogBmkPrm", F::bmk_prm, S::None, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::IzmBmkPrm, "IzmBmkPrm", "rdIzmBmkPrm", nullptr, F::bmk_prm, S::None, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, false},
    // "wrKoef_prm2" would lay four bytes over the head of the module's settings
    // block without its checksum word: the coefficient is only read.
    {B::KoefPrm2, "KoefPrm2", "rdKoef_prm2", nullptr, F::bmk_context, S::None, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, false},
    {B::ContextUm, "ContextUm", "rdContext_um", "wrContext_um", F::um, S::Bmk, ASKED, ANY, 0,
     "Прочитано состояние УМ", NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false,
     false, true},
    {B::ParamUm, "ParamUm", "rdParam_um", "wrParam_um", F::um, S::Bmk, ASKED, ANY, 0,
     "Прочитаны параметры блока УМ", NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr,
     G::BmkTakenOut, false, false, true},
    {B::CoefUm, "CoefUm", "rdCoefUm_um", "wrCoefUm_um", F::um, S::Bmk, ASKED, ANY, 0,
     "Прочитаны Coef_UM", NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false,
     false, true},
    {B::CoefLf, "CoefLf", "rdCoefLf_um", "wrCoefLf_um", F::um, S::Bmk, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::ContextVch1, "ContextVch1", "rdContext_vch1", nullptr, F::vch1, S::Bmk, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::ParamVch1, "ParamVch1", "rdParam_vch1", "wrParam_vch1", F::vch1, S::Bmk, ASKED, ANY, 0,
     "Прочитаны параметры блока ВЧ1", NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr,
     G::BmkTakenOut, false, false, true},
    {B::ContextVch2, "ContextVch2", "rdContext_vch2", nullptr, F::vch2, S::Bmk, ASKED, ANY, 0,
     nullptr, NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr, G::Linked, false, false, true},
    {B::ParamVch2, "ParamVch2", "rdParam_vch2", "wrParam_vch2", F::vch2, S::Bmk, ASKED, ANY, 0,
     "Прочитаны параметры блока ВЧ2", NONE_ALSO, nullptr, false, false, 0, 0, 0, nullptr, nullptr, nullptr,
     G::BmkTakenOut, false, false, true},
};
// clang-format on
static_assert(std::size(TABLE) == size_t(TBlockId::COUNT));

// The assertion above compares only the number of rows. Two swapped rows would pass it, and BLOCK
// would then return the wrong definition for both ids, so the position of each row is checked here
// against the value of its id.
bool tableInOrder()
{
    for (size_t i = 0; i < std::size(TABLE); ++i)
        if (size_t(TABLE[i].id) != i)
            return false;
    return true;
}

// Walks the table from the top and returns the first row that satisfies p, or nullptr. Where
// several rows share a value the later ones are never reached, which is why the archive keys are
// searched by a loop of their own. The pointer leads into the static table and stays valid for the
// whole run.
template <class Pred>
const TBlockDef* find(Pred&& p)
{
    for (const TBlockDef& b : TABLE)
        if (p(b))
            return &b;
    return nullptr;
}

bool is(const char* s, const QString& text)
{
    // Many rows hold nullptr for a name they lack. Without the null test such a name would become
    // an empty string and match an empty search text, so a lookup of "" would return a row that
    // has no such name.
    return s && text == QLatin1String(s);
}

// The offset of a settings record's checksum word when its read leaves the
// word (or part of it) out; -1 when reads carry the whole record.
int checksumAt(TBlockId id)
{
    // Each number is both the offset of the word and the count of bytes it sums. ParamSign gives
    // 5: bytes 0 to 4 are summed and the word goes to bytes 5 and 6. A change in a record's layout
    // before its checksum must be followed here, or STORE_RECORD would write the sum over other
    // fields.
    switch (id) {
    // Here a read can end in the middle of the word: the row accepts 16 bytes, which is the 15
    // summed ones and the first byte of the word. STORE_RECORD then writes both bytes of the word
    // anew.
    case B::ParamPui: return 15;
    case B::ParamIn: return 30;
    case B::ParamOut: return 30;
    case B::ParamIn16: return 34;
    case B::ParamOut16: return 35;
    case B::ParamSign: return 5;
    case B::ParamSdh: return 22;
    case B::ParamTaAts: return 24;
    case B::ParamMmo: return 11;
    case B::ParamBmkPrd: return 10;
    case B::ParamBmkPrm: return 12;
    case B::ParamUm: return 7;
    case B::ParamVch1: return 12;
    case B::ParamVch2: return 7;
    default: return -1;
    }
}

// Calls f with the record of a block (the copy of a slot where it has copies);
// false when there is no such record.
template <class Image, class Fn>
bool visitRecord(Image& d, TBlockId id, int slot, Fn&& f)
{
    // For blocks with one copy per slot. The negative test comes first because a slot of -1, the
    // value used for "no slot", would turn into a huge index in the cast. The upper bound is the
    // size of the array itself, so arrays of different lengths need no constants here. On a bad
    // slot f is not called.
    auto rack = [&](auto& copies) {
        if (slot < 0 || size_t(slot) >= copies.size())
            return false;
        f(copies[size_t(slot)]);
        return true;
    };
    // For blocks that exist once. The slot is ignored, so callers may pass -1 or anything else.
    auto one = [&](auto& rec) {
        f(rec);
        return true;
    };
    // The records have different types, so f must be a generic callable that compiles for each of
    // them. Image is deduced with its constness: a const image gives f const records to read, a
    // mutable one lets STORE_RECORD change them in place.
    switch (id) {
    case B::Context: return one(d.CONTEXT);
    case B::Formular: return one(d.GETFORMULARS);
    case B::Param: return one(d.PARAM_);
    case B::ParamPui: return one(d.PARAMPUI);
    case B::ParamVh: return one(d.PARAMVH);
    case B::ParamOkPrm: return one(d.PARAMOKPRM);
    case B::ParamOkPrd: return one(d.PARAMOKPRD);
    case B::ParamOkSerPrd: return one(d.PARAMOKSERPRD);
    case B::ParamDsPrm: return one(d.PARAMDSPRM);
    case B::ParamDsPrd: return one(d.PARAMDSPRD);
    case B::ParamDsSerPrd: return one(d.PARAMDSSERPRD);
    case B::ParamTchPrm: return one(d.PARAMTCHPRM);
    case B::ParamTchPrd: return one(d.PARAMTCHPRD);
    case B::ParamKd: return one(d.PARAMKD);
    case B::ContextPrm: return one(d.CONTEXTPRM);
    case B::ContextPrd: return one(d.BUF_CONTEXT_PRD);
    case B::Indik: return one(d.BUF_CONTEXT_INDIK);
    case B::NchsBuk: return one(d.NCHS_BUK);
    case B::RegTx: return one(d.REG_TX);
    case B::ContextIn: return rack(d.CONTEXT_IN);
    case B::ParamIn: return rack(d.PARAM_IN);
    case B::ContextOut: return rack(d.CONTEXT_OUT);
    case B::ParamOut: return rack(d.PARAM_OUT);
    case B::ContextIn16: return rack(d.CONTEXT_IN16);
    case B::ParamIn16: return rack(d.PARAM_IN16);
    case B::ContextOut16: return rack(d.CONTEXT_OUT16);
    case B::ParamOut16: return rack(d.PARAM_OUT16);
    case B::ContextSign: return rack(d.CONTEXT_SIGN);
    case B::ParamSign: return rack(d.PARAM_SIGN);
    case B::ContextSdh: return rack(d.CONTEXT_SDH);
    case B::ParamSdh: return rack(d.PARAM_SDH);
    case B::ContextTaAts: return rack(d.CONTEXT_TA_ATS);
    case B::ParamTaAts: return rack(d.PARAM_TA_ATS);
    case B::ContextMmo: return rack(d.CONTEXT_MMO);
    case B::ParamMmo: return rack(d.PARAM_MMO);
    case B::ContextBoi: return rack(d.CONTEXT_BOI);
    case B::ContextBmk: return one(d.CONTEXT_BMK);
    case B::FormularBmk: return one(d.FORMULARS_BMK);
    case B::ParamBmk: return one(d.PARAM_BMK);
    case B::ParamBmkPrd: return one(d.PARAM_BMK_PRD);
    case B::ParamBmkPrm: return one(d.PARAM_BMK_PRM);
    case B::NchsBmk: return one(d.NCHS_BMK);
    case B::Koef1BmkPrm: return one(d.KOEF1_BMK_PRM);
    case B::Koef2BmkPrm: return one(d.KOEF2_BMK_PRM);
    case B::PorogBmkPrm: return one(d.POROG_BMK_PRM);
    case B::IzmBmkPrm: return one(d.IZM_BMK_PRM);
    case B::KoefPrm2: return one(d.KOEF_PRM2);
    // The blocks inside the auxiliary module have copies too, so they share the bounds check of
    // the rack blocks. Their slots are numbered by the S::Bmk rule and not by rack position.
    case B::ContextUm: return rack(d.CONTEXT_UM);
    case B::ParamUm: return rack(d.PARAM_UM);
    case B::CoefUm: return rack(d.COEF_UM);
    case B::CoefLf: return rack(d.COEF_LF);
    case B::ContextVch1: return rack(d.CONTEXT_VCH1);
    case B::ParamVch1: return rack(d.PARAM_VCH1);
    case B::ContextVch2: return rack(d.CONTEXT_VCH2);
    case B::ParamVch2: return rack(d.PARAM_VCH2);
    // Reached by Jki, VerPui, ContextPui, RevPui, RevBu, Router and ParamBoi. The callers that
    // support some of these treat them apart, before or after this call; for the rest, false or an
    // empty result is the answer.
    default: return false;
    }
}

// The parts of the front panel's identification each answer fills.
bool storeRevPui(TDeviceImage& d, TBlockId id, const uint8_t* data, int n)
{
    // Four separate answers fill one record, REVPUI, each its own field, so they can arrive in any
    // order without disturbing each other. False means either another block or an answer that is
    // too short. STORE_RECORD needs no distinction: visitRecord has no case for these four ids, so
    // a short answer ends as false there as well.
    switch (id) {
    case B::VerPui:
        if (n < 1)
            return false;
        // The version is kept in two places, and both have to be set together or they would
        // disagree.
        d.REVPUI.VER = data[0];
        d.VERS_PO_PUI = data[0];
        return true;
    case B::ContextPui:
        if (n < 4)
            return false;
        // Only the first four bytes are taken. RevPui and RevBu rows allow longer answers, whose
        // remaining bytes are dropped in the same way below.
        std::memcpy(d.REVPUI.NARAB.data(), data, 4);
        return true;
    case B::RevPui:
        if (n < 4)
            return false;
        std::memcpy(d.REVPUI.REV.data(), data, 4);
        return true;
    case B::RevBu:
        if (n < 4)
            return false;
        std::memcpy(d.REVPUI.REV_BU.data(), data, 4);
        return true;
    default:
        return false;
    }
}

} // namespace

std::span<const TBlockDef> BLOCKS()
{
    // The order check runs once, on the first call, and its result is kept. Q_ASSERT disappears in
    // builds without Qt's debug checks, and the cast after it keeps the variable from being
    // reported as unused there.
    static const bool ordered = tableInOrder();
    Q_ASSERT(ordered);
    (void)ordered;
    return TABLE;
}

// Takes the row by position, with no search and no range check. The id must be a real block: COUNT
// would index one past the last row.
const TBlockDef& BLOCK(TBlockId id)
{
    return TABLE[size_t(id)];
}

const TBlockDef* BLOCK_BY_READ(const QString& rdId)
{
    // The settings of this block travel in parts, each with an id of its own, while the row names
    // only "rdParam_boi_1". Matching the prefix leads the other parts to the same row; an exact
    // comparison would find no block for them.
    if (rdId.startsWith(QLatin1String("rdParam_boi")))
        return &BLOCK(B::ParamBoi);
    return find([&](const TBlockDef& b) { return is(b.rdId, rdId); });
}

const TBlockDef* BLOCK_BY_WRITE(const QString& wrId)
{
    // The same prefix rule as for reads, so that a confirmation for a later part still finds its
    // block. A row without a write id, such as Context, is never found by this function.
    if (wrId.startsWith(QLatin1String("wrParam_boi")))
        return &BLOCK(B::ParamBoi);
    return find([&](const TBlockDef& b) { return is(b.wrId, wrId); });
}

// Finds the row for either of its two actions and does not say which one matched. A caller that
// treats reading and writing differently has to compare the name with readAction or writeAction
// itself, as TActions does.
const TBlockDef* BLOCK_BY_ACTION(const QString& action)
{
    return find([&](const TBlockDef& b) { return is(b.readAction, action) || is(b.writeAction, action); });
}

const TBlockDef* BLOCK_BY_STAGE(int stage)
{
    // This stage belongs to no block. Without the early return the search would hand back the
    // first row that happens to hold the same number, if there is one.
    if (stage == ST_NONE)
        return nullptr;
    return find([&](const TBlockDef& b) { return b.stage == stage; });
}

// Gives the pair of blocks behind a slot window, state first and settings second. Forms that are
// not slot windows get an empty span, so a loop over the result simply does nothing.
std::span<const TBlockId> WINDOW_BLOCKS(TFormId form)
{
    // The arrays are static because the returned span only points at them; with ordinary local
    // arrays it would dangle as soon as the function returned.
    static const TBlockId in[] = {B::ContextIn, B::ParamIn};
    static const TBlockId out[] = {B::ContextOut, B::ParamOut};
    static const TBlockId in16[] = {B::ContextIn16, B::ParamIn16};
    static const TBlockId out16[] = {B::ContextOut16, B::ParamOut16};
    static const TBlockId sign[] = {B::ContextSign, B::ParamSign};
    static const TBlockId sdh[] = {B::ContextSdh, B::ParamSdh};
    static const TBlockId ta[] = {B::ContextTaAts, B::ParamTaAts};
    static const TBlockId mmo[] = {B::ContextMmo, B::ParamMmo};
    static const TBlockId boi[] = {B::ContextBoi, B::ParamBoi};
    static const TBlockId um[] = {B::ContextUm, B::ParamUm};
    static const TBlockId vch1[] = {B::ContextVch1, B::ParamVch1};
    static const TBlockId vch2[] = {B::ContextVch2, B::ParamVch2};
    switch (form) {
    case F::in: return in;
    case F::out: return out;
    case F::in16: return in16;
    case F::out16: return out16;
    case F::sign: return sign;
    case F::sdh: return sdh;
    case F::ta_ats: return ta;
    case F::mmo: return mmo;
    case F::boi: return boi;
    // CoefUm and CoefLf belong to this form in the table too, but they are not part of the pair,
    // so whoever needs them has to ask for them by id.
    case F::um: return um;
    case F::vch1: return vch1;
    case F::vch2: return vch2;
    default: return {};
    }
}

// Maps the type code of a rack block to the window that shows it. A code that is not listed gives
// nullopt, so the caller must test the result before using it. A new block type needs a case here
// and, for its data, an entry in WINDOW_BLOCKS.
std::optional<TFormId> RACK_FORM(uint8_t tip)
{
    switch (tip) {
    case I_VIH: return F::out;
    case I_SIGN: return F::sign;
    case I_VH: return F::in;
    case I_AUTS: return F::ta_ats;
    case I_SDH: return F::sdh;
    case I_MMO: return F::mmo;
    case I_VIH16: return F::out16;
    case I_VH16: return F::in16;
    case I_BOI: return F::boi;
    default: return std::nullopt;
    }
}

std::optional<TFormId> BMK_FORM(uint8_t tip)
{
    // The type is accepted as I_LUM itself or as any code from I_LUM_PRIMARY to
    // I_LUM_V3_SECONDARY, both ends included. The range test depends on the numeric order of these
    // constants: a code placed between the two ends would also open this window.
    if (tip == I_LUM || (tip >= I_LUM_PRIMARY && tip <= I_LUM_V3_SECONDARY))
        return F::um;
    if (tip == I_VCH2)
        return F::vch2;
    if (tip == I_VCH1)
        return F::vch1;
    return std::nullopt;
}

// Turns an archive key into the blocks it holds and the slot of each. Whole keys of the table come
// first and give slot -1; one key may stand for several blocks, as "ver_rev" does for VerPui,
// ContextPui, RevPui and RevBu, in table order. Keys of slot blocks are taken apart below. The
// slot argument serves only the keys that carry no number, and an unknown key gives an empty list.
std::vector<TBlockSlot> BLOCKS_OF_ARCHIVE_KEY(const QString& key, int slot)
{
    std::vector<TBlockSlot> out;
    for (const TBlockDef& b : TABLE)
        if (is(b.archiveKey, key))
            out.push_back({b.id, -1});
    if (!out.empty())
        return out;
    // Slot blocks: "Context_in3", "Param_out16_2", "Param_sign", "Context_um".
    struct TKind {
        const char* stem;
        TBlockId context;
        TBlockId param;
        // True when the key ends in the number of the copy; false when the slot has to come from
        // the caller.
        bool numbered;
    };
    static const TKind kinds[] = {
        {"in16_", B::ContextIn16, B::ParamIn16, true},
        {"out16_", B::ContextOut16, B::ParamOut16, true},
        {"in", B::ContextIn, B::ParamIn, true},
        {"out", B::ContextOut, B::ParamOut, true},
        {"sign", B::ContextSign, B::ParamSign, false},
        {"sdh", B::ContextSdh, B::ParamSdh, false},
        {"mmo", B::ContextMmo, B::ParamMmo, false},
        {"ta_ats", B::ContextTaAts, B::ParamTaAts, false},
        {"boi", B::ContextBoi, B::ParamBoi, false},
        {"um", B::ContextUm, B::ParamUm, false},
        {"vch1", B::ContextVch1, B::ParamVch1, false},
        {"vch2", B::ContextVch2, B::ParamVch2, false},
    };
    // The prefix chooses between the state and the settings of the same kind. A key with neither
    // prefix cannot name a slot block, and the list is still empty at this point.
    const bool context = key.startsWith(QLatin1String("Context_"));
    if (!context && !key.startsWith(QLatin1String("Param_")))
        return out;
    // Cuts at the first underscore only, since later ones belong to the stem: "Param_ta_ats"
    // leaves "ta_ats" and "Param_out16_2" leaves "out16_2".
    const QString rest = key.mid(key.indexOf(QLatin1Char('_')) + 1);
    for (const TKind& k : kinds) {
        const QString stem = QLatin1String(k.stem);
        if (k.numbered) {
            // Exactly one character may follow the stem. This keeps "in" from catching "in16_2",
            // which is six characters long where "in" plus a digit is three, so the result does
            // not depend on the order of the kinds.
            if (rest.size() != stem.size() + 1 || !rest.startsWith(stem))
                continue;
            // digitValue gives -1 for a character that is not a digit, so the range test below
            // refuses letters together with 0 and numbers above the count of copies.
            const int n = rest.back().digitValue();
            if (n < 1 || n > int(TDeviceImage::N_SLOT_COPIES))
                continue;
            // Keys count copies from 1 and the image from 0: "Context_in3" has the rest "in3",
            // gives n = 3 and so becomes ContextIn with slot 2.
            out.push_back({context ? k.context : k.param, n - 1});
            return out;
        }
        if (rest == stem) {
            // The caller's slot is passed on unchecked. A wrong one is caught later by the bounds
            // check in visitRecord.
            out.push_back({context ? k.context : k.param, slot});
            return out;
        }
    }
    return out;
}

namespace {
// The answer sizes a typed record declares it is filled from; nullopt for a
// record that declares none (the row's bounds decide).
std::optional<bool> recordAccepts(TBlockId id, int n)
{
    // A default image that exists only so that visitRecord can reach the record types; its
    // contents are never looked at. Being static, it is built once and not for each answer.
    static const TDeviceImage probe;
    std::optional<bool> accepted;
    // Slot 0 will do for any slot, because all copies in an array have the same type and the
    // accepted sizes belong to the type.
    visitRecord(probe, id, 0, [&](const auto& rec) {
        using R = std::decay_t<decltype(rec)>;
        // Decided at compile time for each record type. When the type has the list, the result
        // starts as false and becomes true only on an exact match; otherwise it stays empty. Those
        // are three different outcomes, and ACCEPTS needs to tell "refused" from "no list".
        if constexpr (requires { R::ACCEPTED_SIZES; }) {
            accepted = false;
            for (size_t size : R::ACCEPTED_SIZES)
                if (size_t(n) == size)
                    accepted = true;
        }
    });
    return accepted;
}
} // namespace

// Tells whether an answer of n bytes can belong to block b; asked is the length the read requested
// and matters only for rows with ASKED. The tests go from the strictest source to the loosest: the
// sizes listed by the record type, then the older short length, then the row's bounds.
bool ACCEPTS(const TBlockDef& b, int n, int asked)
{
    if (n < 0)
        return false;
    // A list in the record type is final either way: a length it lacks is refused even if the
    // row's bounds would let it through.
    if (const std::optional<bool> typed = recordAccepts(b.id, n))
        return *typed;
    // Lets through the single shorter length of older modules without opening the gap between it
    // and minLen. The test for a positive value is there because 0 means the row has no such
    // length.
    if (b.shortLen > 0 && n == b.shortLen)
        return true;
    const int minLen = b.minLen == ASKED ? asked : b.minLen;
    // The lower limit is at least 1, so an empty answer is refused here even for Router and
    // ParamBoi, whose minLen is 0. By these bounds ContextPrm takes 14 or 15 bytes, and an ASKED
    // row read with asked = 30 takes 30 to 255.
    return n >= std::max(minLen, 1) && n <= b.maxLen;
}

// Gives the size of a block's record as the image keeps it, which for ContextSdh is the widened
// record and not the answer on the wire. Jki and ParamBoi have neither a record in visitRecord nor
// a case below, so their size is 0 and callers must be ready for that.
size_t RECORD_SIZE(TBlockId id)
{
    static const TDeviceImage probe;
    size_t size = 0;
    visitRecord(probe, id, 0, [&](const auto& rec) { size = rec.SIZE; });
    if (id == B::Router)
        return SIZE_ROUTER;
    if (id == B::VerPui)
        return 1;
    // These answers fill four-byte fields of REVPUI and have no record of their own; the number
    // must agree with what storeRevPui copies.
    if (id == B::ContextPui || id == B::RevPui || id == B::RevBu)
        return 4;
    return size;
}

// Serializes the record of a block, or of one slot's copy. The result is empty when the block has
// no record here or the slot is out of range, so an empty array means "nothing to save" and not a
// record of zeros.
QByteArray RECORD_BYTES(const TDeviceImage& d, TBlockId id, int slot)
{
    if (id == B::Router) // the table as the terminal holds it
        return QByteArray(reinterpret_cast<const char*>(d.ROUTER.BUF.data()), std::clamp(int(d.ROUTER.COUNT), 0, int(SIZE_ROUTER)));
    QByteArray out;
    visitRecord(d, id, slot, [&](const auto& rec) {
        // The array gets its full length first, because store receives a bare pointer and cannot
        // enlarge it.
        out = QByteArray(qsizetype(rec.SIZE), '\0');
        rec.store(reinterpret_cast<uint8_t*>(out.data()));
    });
    return out;
}

// Writes an answer of n bytes into the image and returns whether a record took it. The length
// should have passed ACCEPTS before: here a short answer is filled up with zeros, not refused.
// checksumLeftOut says that the read stopped before the checksum word, so the word has to be
// calculated. Router and ParamBoi are not stored by this function and give false.
bool STORE_RECORD(TDeviceImage& d, TBlockId id, int slot, const uint8_t* data, int n, bool checksumLeftOut)
{
    if (n < 0)
        return false;
    // Comes before the record lookup because these answers have no case in visitRecord.
    if (storeRevPui(d, id, data, n))
        return true;
    if (id == B::ContextSdh) {
        // The block answers its own layout; the record keeps it widened.
        if (slot < 0 || size_t(slot) >= N_SLOTS || n != int(TContext_sdh::WIRE_SIZE))
            return false;
        d.CONTEXT_SDH[size_t(slot)] = TContext_sdh::FROM_WIRE(data);
        return true;
    }
    bool stored = false;
    visitRecord(d, id, slot, [&](auto& rec) {
        const size_t size = rec.SIZE;
        // An answer may carry more than the record (the 80-byte context of
        // newer front panels): the record takes its own bytes.
        n = int(std::min(size_t(n), size));
        // Starts from zeros, so the part an answer does not cover loads as 0 instead of keeping
        // values from an earlier read. The Indik row counts on this for its short answers.
        std::vector<uint8_t> buf(size, 0);
        std::memcpy(buf.data(), data, size_t(n));
        // A settings read that stops before the checksum word: the word is
        // the sum of the bytes before it, so the record stays a valid block.
        const int ks = checksumAt(id);
        // All conditions are needed: the block has a known checksum offset, all summed bytes
        // arrived, and both bytes of the word fit into the record. If fewer bytes came, no word is
        // made up and its place stays zero.
        if (checksumLeftOut && ks >= 0 && n >= ks && size_t(ks) + 2 <= size) {
            uint16_t sum = 0;
            for (int i = 0; i < ks; ++i)
                sum = uint16_t(sum + buf[size_t(i)]);
            // The low byte goes first. For ParamSign with five bytes of 255 the sum is 1275, or
            // 0x04FB, so byte 5 becomes 0xFB and byte 6 becomes 0x04. A sum above 65535 wraps
            // round, as the 16-bit cast in the loop drops the carry.
            buf[size_t(ks)] = uint8_t(sum & 0xFF);
            buf[size_t(ks) + 1] = uint8_t(sum >> 8);
        }
        rec.load(buf.data());
        stored = true;
    });
    // Still false when visitRecord found no record or the slot was out of range; the image is
    // unchanged in that case.
    return stored;
}

// Finds the slot for a station address by trying each slot's address in turn, so the numbering is
// defined only in RACK_STATION and BMK_STATION and cannot drift apart from this reverse lookup.
// The result is -1 for an unknown address or a block without slots, and visitRecord refuses that
// value for slot blocks.
int SLOT_OF_STATION(TSlotRule rule, uint8_t station)
{
    switch (rule) {
    case S::Rack:
        for (int s = 0; s < N_RACK_SLOTS; ++s)
            if (RACK_STATION(s) == station)
                return s;
        return -1;
    case S::Bmk:
        for (int s = 0; s < N_BMK_SLOTS; ++s)
            if (BMK_STATION(s) == station)
                return s;
        // An address that no slot produced may still be STATION_VCH2, which counts as slot 1. It
        // is tested after the loop, so an address given by BMK_STATION takes precedence.
        return station == STATION_VCH2 ? 1 : -1;
    case S::None:
        return -1;
    }
    // Reached only if rule holds a value outside the three cases; it also gives every path a
    // return value.
    return -1;
}
