/*
 * Turns the settings files of a loaded parameter archive into a list of block writes, and later
 * tells whether a block read back equals the archived one. RESTORE_PLAN maps each file key to its
 * block slots, takes the bytes to send out of the image, and sets a reason to skip the block or a
 * problem found by checks on size, checksum and editor. These reasons travel as texts in which
 * empty means nothing to report, so the helpers can be chained and the first non-empty text wins.
 * SAME_AS_ARCHIVE builds the same kind of bytes from two images and looks for the first
 * difference. Nothing here sends anything or keeps state: the caller fills the images beforehand.
 */
#include "cli_restore.h"

#include "auxiliary/bmk_param.h"
#include "auxiliary/bmk_prd_prm.h"
#include "cli_archive.h"
#include "exchange/catalogue.h"
#include "exchange/readall.h"
#include "model/device_image.h"
#include "modules/boi_block.h"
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

#include <algorithm>
#include <array>

namespace {

using B = TBlockId;

// Four digits padded with zeros, so 175 gives "0x00AF". Only the digits are put in upper case,
// since the prefix is joined on afterwards.
QString hexWord(uint16_t v)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

// Where a record keeps its checksum word: its KS_AT, else its last two bytes.
template <class R>
constexpr size_t ksOffset()
{
    // The choice is made at compile time from the record type alone. A record of 64 bytes without
    // KS_AT has its word at 62; one that declares KS_AT may carry further bytes after the word,
    // and the sum does not cover them.
    if constexpr (requires { R::KS_AT; })
        return R::KS_AT;
    else
        return R::SIZE - 2;
}

// Compares the stored checksum with a fresh sum over the record's serialized bytes, as store()
// lays them out, not over the struct in memory. Empty when they agree, otherwise a text with both
// words.
template <class R>
QString checksumProblem(const R& r)
{
    std::array<uint8_t, R::SIZE> b{};
    r.store(b.data());
    constexpr size_t at = ksOffset<R>();
    const uint16_t stored = ARRTOWORD(b.data() + at);
    // The length given to KSUM takes in the two bytes of the checksum word itself, hence the + 2.
    // The page check below follows the same rule: it passes the whole page for a sum that ends
    // before the last two bytes.
    const uint16_t sum = KSUM(at + 2, b.data());
    if (stored == sum)
        return {};
    return QStringLiteral("контрольная сумма %1, сумма байтов %2").arg(hexWord(stored), hexWord(sum));
}

// A pack result that holds something is a refusal; an empty one is success and becomes the empty
// text that firstOf passes over.
QString refusal(const TPackResult& r)
{
    return r ? r->text() : QString();
}

// The editor's round trip: the record unpacked as its window shows it and
// packed back into a copy; a refusal names the field and the range.
template <class R, class Unpack, class Pack>
QString editorProblem(const R& r, Unpack&& unpack, Pack&& pack)
{
    // Packing goes into a local copy that is then dropped, so the archive image keeps its own
    // bytes and only the verdict is used.
    R copy = r;
    return refusal(pack(unpack(r), copy));
}

// The order of the list is the order of priority, which is why callers put the checksum first. The
// arguments are all computed before the call, so a bad checksum does not stop the editor check
// from running.
QString firstOf(std::initializer_list<QString> problems)
{
    for (const QString& p : problems)
        if (!p.isEmpty())
            return p;
    return {};
}

// The page checksum of an optical block port: the sum of bytes 0…125 at 126.
QString boiPageProblem(const TParam_boi& p, int port)
{
    std::array<uint8_t, TParam_boi::PAGE_SIZE> page{};
    p.storePage(page.data());
    const uint16_t stored = ARRTOWORD(page.data() + TParam_boi::PAGE_SIZE - 2);
    const uint16_t sum = KSUM(TParam_boi::PAGE_SIZE, page.data());
    if (stored == sum)
        return {};
    // The port is counted from 0 in the code and from 1 in the text.
    return QStringLiteral("порт %1: контрольная сумма страницы %2, сумма байтов %3")
        .arg(port + 1)
        .arg(hexWord(stored), hexWord(sum));
}

// The checks of one settings block of the archive image.
QString blockProblem(const TDeviceImage& d, TBlockId block, int slot)
{
    // Blocks without copies come with slot -1; they get index 0 here so that the cast cannot
    // produce a huge index. The cases of those blocks do not use k.
    const size_t k = slot >= 0 ? size_t(slot) : 0;
    switch (block) {
    case B::Param: {
        // This editor reports through a bool and a text instead of a TPackResult, so the round
        // trip is written out. Unpacking and packing must get the same NEWVERPO() value, as both
        // depend on it.
        TParamControls c;
        unpackParam(d.PARAM_, d.NEWVERPO(), c);
        TParam copy = d.PARAM_;
        QString why;
        // The condition is evaluated before the branch, so why is read only after packParam has
        // had its chance to fill it.
        const QString packed = packParam(c, d.NEWVERPO(), copy, &why) ? QString() : why;
        return firstOf({checksumProblem(d.PARAM_), packed});
    }
    case B::ParamPui: {
        TParamPuiControls c;
        unpackParamPui(d.PARAMPUI, c);
        TParamPui copy = d.PARAMPUI;
        QString why;
        const QString packed = packParamPui(c, copy, &why) ? QString() : why;
        return firstOf({checksumProblem(d.PARAMPUI), packed});
    }
    case B::ParamVh:
        return firstOf({checksumProblem(d.PARAMVH), editorProblem(d.PARAMVH, TVhEditor::unpack, TVhEditor::pack)});
    case B::ParamOkPrm:
        return firstOf(
            {checksumProblem(d.PARAMOKPRM), editorProblem(d.PARAMOKPRM, TOkPrmEditor::unpack, TOkPrmEditor::pack)});
    case B::ParamOkPrd:
        return firstOf(
            {checksumProblem(d.PARAMOKPRD), editorProblem(d.PARAMOKPRD, TOkPrdEditor::unpack, TOkPrdEditor::pack)});
    case B::ParamOkSerPrd:
        return firstOf({checksumProblem(d.PARAMOKSERPRD),
            editorProblem(d.PARAMOKSERPRD, TSerPrdEditor::unpack, TSerPrdEditor::pack)});
    case B::ParamDsPrm:
        return firstOf(
            {checksumProblem(d.PARAMDSPRM), editorProblem(d.PARAMDSPRM, TDkPrmEditor::unpack, TDkPrmEditor::pack)});
    case B::ParamDsPrd:
        return firstOf(
            {checksumProblem(d.PARAMDSPRD), editorProblem(d.PARAMDSPRD, TDkPrdEditor::unpack, TDkPrdEditor::pack)});
    case B::ParamDsSerPrd:
        return firstOf({checksumProblem(d.PARAMDSSERPRD),
            editorProblem(d.PARAMDSSERPRD, TSerPrdEditor::unpack, TSerPrdEditor::pack)});
    // Here the version from the device context matters for unpacking only; packing takes none.
    case B::ParamTchPrm: {
        const uint8_t bu = d.CONTEXT.VERSION;
        return firstOf({checksumProblem(d.PARAMTCHPRM),
            editorProblem(
                d.PARAMTCHPRM, [bu](const TParamTchPrm& r) { return TTchPrmEditor::unpack(r, bu); },
                TTchPrmEditor::pack)});
    }
    case B::ParamTchPrd:
        return firstOf(
            {checksumProblem(d.PARAMTCHPRD), editorProblem(d.PARAMTCHPRD, TTchPrdEditor::unpack, TTchPrdEditor::pack)});
    case B::ParamKd:
        return firstOf({checksumProblem(d.PARAMKD), editorProblem(d.PARAMKD, TKdEditor::unpack, TKdEditor::pack)});
    // The routing table has neither a checksum nor an editor check here; its count and whether it
    // decodes stand in for them. The range must be tested first, because the decoder is then
    // handed COUNT as the length to read.
    case B::Router: {
        if (d.ROUTER.COUNT < 1 || d.ROUTER.COUNT > PAGED_ROUTER.MAX_BYTES)
            return QStringLiteral("таблица маршрутизации %1 байт, а должно быть 1…%2")
                .arg(d.ROUTER.COUNT)
                .arg(PAGED_ROUTER.MAX_BYTES);
        if (!REFRESH_ROUTE(d.ROUTER.BUF.data(), d.ROUTER.COUNT).OK)
            return QStringLiteral("таблица маршрутизации не разбирается");
        return {};
    }
    // The slot blocks share the overloaded names unpack and pack. An overloaded name cannot be
    // passed as a template argument by itself, so each case wraps the calls in lambdas with exact
    // types.
    case B::ParamIn: {
        const TParam_in& r = d.PARAM_IN[k];
        return firstOf({checksumProblem(r),
            editorProblem(
                r, [](const TParam_in& p) { return unpack(p); },
                [](const TInParamState& s, TParam_in& p) { return pack(s, p); })});
    }
    case B::ParamIn16: {
        const TParam_in16& r = d.PARAM_IN16[k];
        return firstOf({checksumProblem(r),
            editorProblem(
                r, [](const TParam_in16& p) { return unpack(p); },
                [](const TIn16ParamState& s, TParam_in16& p) { return pack(s, p); })});
    }
    case B::ParamOut: {
        const TParam_out& r = d.PARAM_OUT[k];
        // The version comes from the context of the same slot, and here it is packing that needs
        // it, not unpacking.
        const uint8_t version = d.CONTEXT_OUT[k].VERSION;
        return firstOf({checksumProblem(r),
            editorProblem(
                r, [](const TParam_out& p) { return unpack(p); },
                [version](const TOutParamState& s, TParam_out& p) { return pack(s, version, p); })});
    }
    case B::ParamOut16: {
        const TParam_out16& r = d.PARAM_OUT16[k];
        return firstOf({checksumProblem(r),
            editorProblem(
                r, [](const TParam_out16& p) { return unpack(p); },
                [](const TOut16ParamState& s, TParam_out16& p) { return pack(s, p); })});
    }
    case B::ParamSign: {
        const TParam_sign& r = d.PARAM_SIGN[k];
        return firstOf({checksumProblem(r),
            editorProblem(
                r, [](const TParam_sign& p) { return unpack(p); },
                [](const TSignParamState& s, TParam_sign& p) { return pack(s, p); })});
    }
    case B::ParamSdh: {
        const TParam_sdh& r = d.PARAM_SDH[k];
        return firstOf({checksumProblem(r),
            editorProblem(
                r, [](const TParam_sdh& p) { return unpack(p); },
                [](const TSdhParamState& s, TParam_sdh& p) { return pack(s, p); })});
    }
    case B::ParamTaAts: {
        const TParam_ta_ats& r = d.PARAM_TA_ATS[k];
        return firstOf({checksumProblem(r),
            editorProblem(
                r, [](const TParam_ta_ats& p) { return unpack(p); },
                [](const TTaAtsParamState& s, TParam_ta_ats& p) { return pack(s, p); })});
    }
    case B::ParamMmo: {
        const TParam_mmo& r = d.PARAM_MMO[k];
        return firstOf({checksumProblem(r),
            editorProblem(
                r, [](const TParam_mmo& p) { return unpack(p); },
                [](const TMmoParamState& s, TParam_mmo& p) { return pack(s, p); })});
    }
    // One block made of three records: a page for each port, each with its own checksum, and the
    // additional parameters, for which only the editor is asked. Both page checksums come before
    // the editors, so damaged bytes are reported ahead of a value out of range.
    case B::ParamBoi: {
        const TParam_boi& p1 = d.PARAM_BOI1[k];
        const TParam_boi& p2 = d.PARAM_BOI2[k];
        const TAdditionalParam_boi& add = d.ADDITIONALPARAM_BOI[k];
        auto port = [](const TParam_boi& p) {
            return editorProblem(
                p, [](const TParam_boi& r) { return unpack(r); },
                [](const TBoiPortState& s, TParam_boi& r) { return pack(s, r); });
        };
        return firstOf({boiPageProblem(p1, 0), boiPageProblem(p2, 1), port(p1), port(p2),
            editorProblem(
                add, [](const TAdditionalParam_boi& r) { return unpack(r); },
                [](const TBoiAdditionalState& s, TAdditionalParam_boi& r) { return pack(s, r); })});
    }
    // The UNPACK_ functions of this and the following cases fill an output argument, while
    // editorProblem expects a returned state; the lambda bridges the two. The PACK_ functions
    // already have the expected shape and are passed directly.
    case B::ParamBmk:
        return firstOf({checksumProblem(d.PARAM_BMK),
            editorProblem(
                d.PARAM_BMK,
                [](const TParam_bmk& p) {
                    TBmkParamState s;
                    UNPACK_PARAM_BMK(p, s);
                    return s;
                },
                PACK_PARAM_BMK)});
    case B::ParamBmkPrd:
        return firstOf({checksumProblem(d.PARAM_BMK_PRD),
            editorProblem(
                d.PARAM_BMK_PRD,
                [](const TParamBmkPrd& p) {
                    TBmkPrdState s;
                    UNPACK_BMK_PRD(p, s);
                    return s;
                },
                PACK_BMK_PRD)});
    case B::ParamBmkPrm:
        return firstOf({checksumProblem(d.PARAM_BMK_PRM),
            editorProblem(
                d.PARAM_BMK_PRM,
                [](const TParamBmkPrm& p) {
                    TBmkPrmState s;
                    UNPACK_BMK_PRM(p, s);
                    return s;
                },
                PACK_BMK_PRM)});
    case B::ParamUm: {
        const TParam_um& r = d.PARAM_UM[k];
        return firstOf({checksumProblem(r),
            editorProblem(
                r,
                [](const TParam_um& p) {
                    TUmSettings s;
                    UNPACK_UM(p, s);
                    return s;
                },
                PACK_UM)});
    }
    case B::ParamVch1: {
        const TParam_vch1& r = d.PARAM_VCH1[k];
        return firstOf({checksumProblem(r),
            editorProblem(
                r,
                [](const TParam_vch1& p) {
                    TVch1Settings s;
                    UNPACK_VCH1(p, s);
                    return s;
                },
                PACK_VCH1)});
    }
    case B::ParamVch2: {
        const TParam_vch2& r = d.PARAM_VCH2[k];
        return firstOf({checksumProblem(r),
            editorProblem(
                r,
                [](const TParam_vch2& p) {
                    TVch2Settings s;
                    UNPACK_VCH2(p, s);
                    return s;
                },
                PACK_VCH2)});
    }
    // A block without a case counts as a problem, so a newly added writable block is refused until
    // its checks are written here.
    default:
        return QStringLiteral("блок не записывается");
    }
}

// Three blocks are named outright and the others are recognized by their slot rule, so a new block
// with the Bmk rule is covered without a change here.
bool isBmkBlock(TBlockId b)
{
    return b == B::ParamBmk || b == B::ParamBmkPrd || b == B::ParamBmkPrm || BLOCK(b).slotRule == TSlotRule::Bmk;
}

// Why the archive's block holds no terminal's data, or empty when it does:
// its save read a slot only for the block the slot is configured for, and
// the auxiliary module only with a high-frequency channel.
QString skipReason(const TDeviceImage& d, TBlockId block, int slot)
{
    const TBlockDef& b = BLOCK(block);
    // Tested before the slot types, because without the channel the module's slot configuration
    // does not matter.
    if (isBmkBlock(block) && !IF_VH(d))
        return QStringLiteral("высокочастотный канал не используется, блоки БМК не читались");
    // The slot is used only under a slot rule, so -1 never reaches the lookup for a block without
    // copies. The text counts slots from 1.
    if (b.slotRule == TSlotRule::Rack && RACK_FORM(d.GETPARAMFORMULAR(slot).TIP) != b.form)
        return QStringLiteral("слот %1 сконфигурирован под другой блок, блок не читался").arg(slot + 1);
    if (b.slotRule == TSlotRule::Bmk && BMK_FORM(d.GETPARAMFORMULAR_BMK(slot).TIP) != b.form)
        return QStringLiteral("слот %1 БМК сконфигурирован под другой блок, блок не читался").arg(slot + 1);
    return {};
}

// Returns just the used part of the buffer as an owned copy. The count comes from the archive and
// is clamped to the buffer size, so a damaged count cannot lead to a read past the end; its range
// is judged in blockProblem.
QByteArray routerTable(const TDeviceImage& d)
{
    const int n = std::clamp(int(d.ROUTER.COUNT), 0, int(SIZE_ROUTER));
    return QByteArray(reinterpret_cast<const char*>(d.ROUTER.BUF.data()), n);
}

// The first argument is the terminal's data and the second the archive's, and the text depends on
// that order. Two empty arrays count as equal.
QString firstDifference(const QByteArray& a, const QByteArray& b)
{
    // Must come before the loop, which indexes b by the length of a.
    if (a.size() != b.size())
        return QStringLiteral("размер %1 байт, в архиве %2").arg(a.size()).arg(b.size());
    // The casts to uint8_t keep bytes from 0x80 up from turning negative where char is signed, so
    // they print as two hex digits.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return QStringLiteral("байт %1: 0x%2, в архиве 0x%3")
                .arg(i)
                .arg(uint8_t(a[i]), 2, 16, QLatin1Char('0'))
                .arg(uint8_t(b[i]), 2, 16, QLatin1Char('0'));
    return {};
}

// Lays the exchanged parts end to end: the first port's page, the second port's page, then the
// MODE byte. With pages of 128 bytes that makes 257, so a difference reported at byte 130 is byte
// 2 of the second port's page.
QByteArray boiExchanged(const TDeviceImage& d, int slot)
{
    const size_t k = size_t(slot);
    QByteArray out(2 * int(TParam_boi::PAGE_SIZE) + 1, '\0');
    auto* b = reinterpret_cast<uint8_t*>(out.data());
    d.PARAM_BOI1[k].storePage(b);
    d.PARAM_BOI2[k].storePage(b + TParam_boi::PAGE_SIZE);
    b[2 * TParam_boi::PAGE_SIZE] = d.ADDITIONALPARAM_BOI[k].MODE;
    return out;
}

} // namespace

// Blocks with a problem or a reason to skip stay in the plan with their texts, so the caller must
// look at both fields before writing an item.
std::vector<TRestoreItem> RESTORE_PLAN(const TDeviceImage& d, const QList<TArchiveBlock>& blocks)
{
    std::vector<TRestoreItem> plan;
    for (const TArchiveBlock& file : blocks) {
        if (!file.key.startsWith(QLatin1String("Param")))
            continue;
        // One file can stand for several block slots, and each of them becomes an item of its own.
        for (const TBlockSlot& bs : BLOCKS_OF_ARCHIVE_KEY(file.key, file.slot)) {
            const TBlockDef& def = BLOCK(bs.block);
            // A block without a write request cannot be restored and leaves no trace in the plan.
            if (!def.wrId)
                continue;
            TRestoreItem item;
            item.key = file.key;
            item.block = bs.block;
            // From here on -1 marks a block without copies, whatever slot the key lookup gave.
            item.slot = def.slotRule == TSlotRule::None ? -1 : bs.slot;
            item.skipped = skipReason(d, bs.block, item.slot);
            if (bs.block == B::ParamBoi) {
                // Relies on this block having a slot rule: -1 would become a huge index.
                const size_t k = size_t(item.slot);
                // The pages are built from local copies, and payload stays empty for this block
                // since its three parts are written one by one.
                TParam_boi p1 = d.PARAM_BOI1[k], p2 = d.PARAM_BOI2[k];
                item.parts = {{QLatin1String(BOI_PARTS[0].WR_ID), boiPortPage(p1)},
                    {QLatin1String(BOI_PARTS[1].WR_ID), boiPortPage(p2)},
                    {QLatin1String(BOI_PARTS[2].WR_ID), boiAdditionalByte(d.ADDITIONALPARAM_BOI[k])}};
            } else if (bs.block == B::Router) {
                item.payload = routerTable(d);
                // An empty table is nothing to write rather than an error. Without this the range
                // check in blockProblem would report the count of 0 as a problem. An earlier
                // reason to skip is kept.
                if (d.ROUTER.COUNT == 0 && item.skipped.isEmpty())
                    item.skipped = QStringLiteral("таблица маршрутизации пуста");
            } else {
                item.payload = RECORD_BYTES(d, bs.block, item.slot);
                const TReqDef* wr = FIND_REQ(QLatin1String(def.wrId));
                // A paged block is measured by its record size, any other by the byte count of its
                // write request. If that request is not found, -1 matches no size and the block is
                // refused.
                const int expected = def.paged ? int(RECORD_SIZE(bs.block)) : wr ? int(wr->COUNT_BYTE) : -1;
                if (item.payload.size() != expected)
                    item.problem = QStringLiteral("%1 байт, а запись %2 несёт %3")
                                       .arg(item.payload.size())
                                       .arg(QLatin1String(def.wrId))
                                       .arg(expected);
            }
            // A skipped block holds no data from the terminal, so its checksum and values would
            // mean nothing. After a size mismatch the first problem is kept.
            if (item.problem.isEmpty() && item.skipped.isEmpty())
                item.problem = blockProblem(d, bs.block, item.slot);
            plan.push_back(std::move(item));
        }
    }
    return plan;
}

QString RESTORE_NAME(const TRestoreItem& item)
{
    // Needs a key that is not empty, which holds for items from RESTORE_PLAN because their keys
    // start with "Param". A final digit is taken as the slot: "Param_in2" is returned unchanged,
    // while "Param_sign" with slot 7 becomes "Param_sign, слот 8".
    const bool keyHasSlot = item.key.back().isDigit();
    if (item.slot < 0 || keyHasSlot)
        return item.key;
    const bool bmk = BLOCK(item.block).slotRule == TSlotRule::Bmk;
    return item.key + (bmk ? QStringLiteral(", слот БМК %1") : QStringLiteral(", слот %1")).arg(item.slot + 1);
}

bool SAME_AS_ARCHIVE(const TDeviceImage& live, const TDeviceImage& archive, const TRestoreItem& item, QString* where)
{
    QString diff;
    // The table is compared over its used length, so leftover bytes after COUNT do not matter and
    // a different count shows up as a size difference.
    if (item.block == B::Router)
        diff = firstDifference(routerTable(live), routerTable(archive));
    else if (item.block == B::ParamBoi)
        diff = firstDifference(boiExchanged(live, item.slot), boiExchanged(archive, item.slot));
    else
        diff = firstDifference(RECORD_BYTES(live, item.block, item.slot), RECORD_BYTES(archive, item.block, item.slot));
    // The pointer may be null. On a match the text is cleared, so nothing stays from an earlier
    // call.
    if (where)
        *where = diff;
    return diff.isEmpty();
}
