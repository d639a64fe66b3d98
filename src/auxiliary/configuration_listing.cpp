/*
 * Builds one settings table from a device image by passing each stored record to the listing rule
 * of its own module and handing the resulting rows to a shared TListing. The image is only read,
 * and the order of calls is the order of the printed sections. Records with packed fields are
 * first unpacked into a local structure. Rack and auxiliary slots are chosen by the block type in
 * their formular, and the auxiliary part is listed only when a command channel calls for it.
 */
#include "auxiliary/configuration_listing.h"

#include "auxiliary/bmk_param.h"
#include "auxiliary/bmk_prd_prm.h"
#include "model/device_image.h"
#include "model/listing.h"
#include "modules/boi_block.h"
#include "modules/channel_convert.h"
#include "modules/discrete_blocks.h"
#include "modules/dk_editor.h"
#include "modules/kd_editor.h"
#include "modules/mmo_block.h"
#include "modules/ok_editor.h"
#include "modules/param_config.h"
#include "modules/routing.h"
#include "modules/sdh_block.h"
#include "modules/ta_ats_block.h"
#include "modules/tch_prd_editor.h"
#include "modules/tch_prm_editor.h"
#include "modules/um_block.h"
#include "modules/vch_blocks.h"
#include "modules/vh_editor.h"

namespace {

// One match among the main, reserve and additional channels of either service is enough, so a
// high-frequency channel kept purely as the receiver's reserve still brings in the auxiliary
// module.
bool highFrequencyChannel(const TParam& p)
{
    auto vh = [](const TConfigChannel& c) {
        return c.CH_MAIN == CHANNEL_VCH || c.CH_RESERV == CHANNEL_VCH || c.CH_ADD == CHANNEL_VCH;
    };
    return vh(p.PA_PRM) || vh(p.PA_PRD);
}

void listRack(const TDeviceImage& d, TListing& out)
{
    for (int s = 0; s < int(N_SLOTS); ++s) {
        const size_t k = size_t(s);
        // The formular's type decides which per-slot array speaks for the slot: with I_VH16 in
        // slot 3, PARAM_IN16[3] is listed and PARAM_IN[3] is not looked at.
        switch (d.GETPARAMFORMULAR(s).TIP) {
        case I_VH:
            LISTING_ROWS(listing(d.PARAM_IN[k], s), out);
            break;
        case I_VH16:
            LISTING_ROWS(listing(d.PARAM_IN16[k], s), out);
            break;
        case I_VIH:
            LISTING_ROWS(listing(d.PARAM_OUT[k], s), out);
            break;
        case I_VIH16:
            LISTING_ROWS(listing(d.PARAM_OUT16[k], s), out);
            break;
        case I_SIGN:
            LISTING_ROWS(listing(d.PARAM_SIGN[k]), out);
            break;
        case I_SDH:
            LISTING_ROWS(listing(d.PARAM_SDH[k]), out);
            break;
        case I_AUTS:
            LISTING_ROWS(listing(d.PARAM_TA_ATS[k]), out);
            break;
        case I_MMO:
            LISTING_ROWS(listing(d.PARAM_MMO[k]), out);
            break;
        case I_BOI:
            // This block is spread over three records; the arguments 0 and 1 tell the first two
            // apart.
            LISTING_ROWS(listing(d.PARAM_BOI1[k], 0), out);
            LISTING_ROWS(listing(d.PARAM_BOI2[k], 1), out);
            LISTING_ROWS(listing(d.ADDITIONALPARAM_BOI[k]), out);
            break;
        // A slot with another type adds no rows.
        default:
            break;
        }
    }
}

void listAuxiliary(const TDeviceImage& d, TListing& out)
{
    // The module's section is derived from its settings, its receiver and
    // transmitter and the ВЧ2 block (slot 1), so it comes once they are read.
    TBmkParamState choices;
    UNPACK_PARAM_BMK(d.PARAM_BMK, choices);
    TBmkDerived derived;
    // The ВЧ2 record of slot 1 is taken here whatever type that slot's formular reports; the plan
    // is then made from the derived values, so the two calls cannot change places.
    BMK_DERIVE({d.PARAM_BMK, d.PARAM_BMK_PRM, d.PARAM_VCH2[1], d.PARAM_BMK_PRD}, derived);
    const TBmkPlan plan = BMK_PLAN(derived);
    LISTING_ROWS(LISTING_BMK_PARAM(choices, derived, plan, d.PARAM_VCH2[1], d.PARAM_BMK_PRM), out);
    LISTING_ROWS(LISTING_BMK_PRD(d.PARAM_BMK_PRD), out);
    LISTING_ROWS(LISTING_BMK_PRM(d.PARAM_BMK_PRM), out);
    for (int s = 0; s < int(N_SLOTS_BMK); ++s) {
        const size_t k = size_t(s);
        const auto form = d.GETPARAMFORMULAR_BMK(s).TIP;
        if (form == I_VCH2) {
            LISTING_ROWS(LISTING_VCH2(d.PARAM_VCH2[k]), out);
        } else if (form == I_VCH1) {
            LISTING_ROWS(LISTING_VCH1(d.PARAM_VCH1[k]), out);
        } else if (form == I_LUM || (form >= I_LUM_PRIMARY && form <= I_LUM_V3_SECONDARY)) {
            // The test above treats the types from I_LUM_PRIMARY to I_LUM_V3_SECONDARY as one
            // unbroken range, so a new type numbered between them is listed as an amplifier too.
            TUmSettings um;
            UNPACK_UM(d.PARAM_UM[k], um);
            LISTING_ROWS(LISTING_UM(d.CONTEXT_UM[k], um), out);
        }
    }
}

} // namespace

void LIST_CONFIGURATION(const TDeviceImage& d, TListing& out)
{
    // Rows and text are both emptied, otherwise a second call would add to the previous listing.
    out.CLEARTBL();
    out.clearText();

    TParamControls config;
    unpackParam(d.PARAM_, d.NEWVERPO(), config);
    LISTING_PARAM_CONFIG(config, d, out);
    TParamPuiControls pui;
    unpackParamPui(d.PARAMPUI, pui);
    LISTING_PARAM_PUI(pui, out);

    LISTING_ROWS(TVhEditor::listing(d.PARAMVH), out);
    LISTING_ROWS(TOkPrmEditor::listing(d.PARAMOKPRM), out);
    LISTING_ROWS(TOkPrdEditor::listing(d.PARAMOKPRD), out);
    // One serial rule lists two different records; the first-item constant must come from the
    // editor that owns the record.
    LISTING_ROWS(TSerPrdEditor::listing(d.PARAMOKSERPRD, TOkPrdEditor::SERIAL_FIRST_ITEM), out);
    LISTING_ROWS(TDkPrmEditor::listing(d.PARAMDSPRM), out);
    LISTING_ROWS(TDkPrdEditor::listing(d.PARAMDSPRD), out);
    LISTING_ROWS(TSerPrdEditor::listing(d.PARAMDSSERPRD, TDkPrdEditor::SERIAL_FIRST_ITEM), out);
    LISTING_ROWS(TTchPrmEditor::listing(d.PARAMTCHPRM, d.CONTEXT.VERSION), out);
    LISTING_ROWS(TTchPrdEditor::listing(d.PARAMTCHPRD), out);
    LISTING_ROWS(TKdEditor::listing(d.PARAMKD), out);

    // The routing table only when it decodes: a damaged table lists nothing.
    const TRouterGridDecode router = REFRESH_ROUTE(d.ROUTER.BUF.data(), d.ROUTER.COUNT);
    if (router.OK)
        LISTING_PARAM(router.GRID, d.CONTEXT.VERSION, out);

    listRack(d, out);
    if (highFrequencyChannel(d.PARAM_))
        listAuxiliary(d, out);
}
