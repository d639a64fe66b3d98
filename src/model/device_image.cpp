/*
 * Gives the records of the device image a file-like view: a text key picks a record whose bytes
 * can be measured, copied out or laid back. blockSize, blockBytes and setBlockBytes share the key
 * table in visitBlock, which hands the matching record to the visitor each of them passes. The
 * routing table is not in that table, because its file carries a count that needs checking, so the
 * three methods test for its key first. The remaining methods read slot formulars, find slots by
 * name and fill the slot entries of ARR_SER and ARR_SER_BMK.
 */
#include "model/device_image.h"
#include <cstdlib>

namespace {
// A 4-byte count and 1000 table bytes: 1004 in all.
constexpr size_t ROUTER_FILE_SIZE = 4 + SIZE_ROUTER;

// The "Param_boi" file holds the two settings records of the optical block
// and its additional record one after another.
template <class Boi, class Add>
struct TBoiFile {
    // SIZE, load and store are what the block methods use of a record, so this view can stand in
    // for one.
    static constexpr size_t SIZE = 2 * Boi::SIZE + Add::SIZE;
    // References, not copies: load writes straight into the image's own records. The view must not
    // outlive the image.
    Boi& p1;
    Boi& p2;
    Add& add;
    void load(const uint8_t* b)
    {
        p1.load(b);
        p2.load(b + Boi::SIZE);
        add.load(b + 2 * Boi::SIZE);
    }
    void store(uint8_t* b) const
    {
        p1.store(b);
        p2.store(b + Boi::SIZE);
        add.store(b + 2 * Boi::SIZE);
    }
};
// Lets the record types be deduced from the arguments. From a const image they are deduced as
// const types; load would not compile for those, but it is only instantiated when called.
template <class Boi, class Add>
TBoiFile(Boi&, Boi&, Add&) -> TBoiFile<Boi, Add>;
} // namespace

TFormular TDeviceImage::GETPARAMFORMULAR(int index) const
{
    // An index out of range gives a default formular instead of reading past the array.
    return index >= 0 && size_t(index) < N_SLOTS ? PARAM_.SETFORMULAR[size_t(index)] : TFormular{};
}

TFormular TDeviceImage::GETPARAMFORMULAR_BMK(int index) const
{
    // The bound is N_SLOTS, not N_SLOTS_BMK, so entries 5 to 7 can be read as well.
    return index >= 0 && size_t(index) < N_SLOTS ? PARAM_BMK.SETFORMULAR[size_t(index)] : TFormular{};
}

int TDeviceImage::GETSLOT_FROM_NAME(const QString& name) const
{
    // Without this test an empty text would match the first slot whose name is empty. N_SLOTS (8)
    // means "not found", so the result must be checked before it is used as an index.
    if (name.isEmpty())
        return int(N_SLOTS);
    // A slot matches by either of its two names; when several slots match, the lowest wins.
    for (size_t i = 0; i < N_SLOTS; ++i)
        if (GETNAME[i] == name || GETPARAMNAME[i] == name)
            return int(i);
    return int(N_SLOTS);
}

int TDeviceImage::GETSLOT_FROM_NAME_BMK(const QString& name) const
{
    if (name.isEmpty())
        return int(N_SLOTS);
    for (size_t i = 0; i < N_SLOTS_BMK; ++i)
        if (GETNAME_BMK[i] == name || GETPARAMNAME_BMK[i] == name)
            return int(i);
    // "Not found" is 8 here too, although only slots 0 to 4 are searched; compare with N_SLOTS,
    // not N_SLOTS_BMK.
    return int(N_SLOTS);
}


void TDeviceImage::INITARRINT(int index, uint8_t tip, const QString& s, bool isBmk)
{
    if (index < 0 || size_t(index) >= N_SLOTS)
        return;
    // Slot entries follow the fixed entries of each list: twelve in the
    // control unit's, three in the auxiliary module's.
    TSerParam& e = isBmk ? ARR_SER_BMK[3 + size_t(index)] : ARR_SER[12 + size_t(index)];
    // For index 2 the entry is ARR_SER[14], or ARR_SER_BMK[5] for the auxiliary module.
    e.ID = tip;
    e.CAPTION = s;
    // Kind 0 leaves the entry in the list but disabled.
    e.ENABLED = tip != 0;
}


// Finds the record for a key and calls f on it. Image is a template parameter so that one table
// serves both const and writable images, and f must be generic because each key may lead to a
// different record type. The result is false, with f not called, when the key is unknown or a slot
// it depends on is out of range. Keys that name a fixed record or a numbered copy ignore the slot
// argument.
template <class Image, class F>
bool TDeviceImage::visitBlock(const QString& key, int slot, Image& d, F&& f)
{
    using TCall = bool (*)(Image&, int, F&);
    // The call is a plain function pointer, so the lambdas in the table cannot capture; the image,
    // slot and visitor all arrive as arguments.
    struct TEntry {
        const char* key;
        TCall call;
    };
    // A record of the control unit or the module itself.
#define BLOCK(k, rec) TEntry{k, [](Image& i, int, F& g) { g(i.rec); return true; }}
    // The copy of one rack slot, named by the key ("Param_in3": slot 2).
#define COPY(k, rec, n) TEntry{k, [](Image& i, int, F& g) { g(i.rec[n]); return true; }}
    // The copy of the slot the caller names (a key without a slot number).
#define RACK(k, rec)                                                                                                   \
    TEntry                                                                                                             \
    {                                                                                                                  \
        k, [](Image& i, int s, F& g) {                                                                                 \
            if (s < 0 || size_t(s) >= N_SLOTS)                                                                         \
                return false;                                                                                          \
            g(i.rec[size_t(s)]);                                                                                       \
            return true;                                                                                               \
        }                                                                                                              \
    }
// As RACK, but bounded by the auxiliary module's five slots: slot 5 is refused here and accepted
// there.
#define BMK(k, rec)                                                                                                    \
    TEntry                                                                                                             \
    {                                                                                                                  \
        k, [](Image& i, int s, F& g) {                                                                                 \
            if (s < 0 || size_t(s) >= N_SLOTS_BMK)                                                                     \
                return false;                                                                                          \
            g(i.rec[size_t(s)]);                                                                                       \
            return true;                                                                                               \
        }                                                                                                              \
    }
    // clang-format off
    static const TEntry ENTRIES[] = {
        BLOCK("Param", PARAM_), BLOCK("Param_pui", PARAMPUI), BLOCK("Context", CONTEXT),
        BLOCK("Formulars", GETFORMULARS), BLOCK("Info", INFO), BLOCK("ver_rev", REVPUI),
        BLOCK("Param_vh", PARAMVH), BLOCK("Param_okprm", PARAMOKPRM),
        BLOCK("Param_okprd", PARAMOKPRD), BLOCK("Param_okserprd", PARAMOKSERPRD),
        BLOCK("Param_dsprm", PARAMDSPRM), BLOCK("Param_dsprd", PARAMDSPRD),
        BLOCK("Param_dsserprd", PARAMDSSERPRD), BLOCK("Param_tchprm", PARAMTCHPRM),
        BLOCK("Param_tchprd", PARAMTCHPRD), BLOCK("Param_kd", PARAMKD),
        BLOCK("Context_prm", CONTEXTPRM), BLOCK("Context_prd", BUF_CONTEXT_PRD),
        BLOCK("Context_indik", BUF_CONTEXT_INDIK),
        COPY("Param_in1", PARAM_IN, 0), COPY("Param_in2", PARAM_IN, 1),
        COPY("Param_in3", PARAM_IN, 2), COPY("Param_in4", PARAM_IN, 3),
        COPY("Context_in1", CONTEXT_IN, 0), COPY("Context_in2", CONTEXT_IN, 1),
        COPY("Context_in3", CONTEXT_IN, 2), COPY("Context_in4", CONTEXT_IN, 3),
        COPY("Param_in16_1", PARAM_IN16, 0), COPY("Param_in16_2", PARAM_IN16, 1),
        COPY("Param_in16_3", PARAM_IN16, 2), COPY("Param_in16_4", PARAM_IN16, 3),
        COPY("Context_in16_1", CONTEXT_IN16, 0), COPY("Context_in16_2", CONTEXT_IN16, 1),
        COPY("Context_in16_3", CONTEXT_IN16, 2), COPY("Context_in16_4", CONTEXT_IN16, 3),
        COPY("Param_out1", PARAM_OUT, 0), COPY("Param_out2", PARAM_OUT, 1),
        COPY("Param_out3", PARAM_OUT, 2), COPY("Param_out4", PARAM_OUT, 3),
        COPY("Context_out1", CONTEXT_OUT, 0), COPY("Context_out2", CONTEXT_OUT, 1),
        COPY("Context_out3", CONTEXT_OUT, 2), COPY("Context_out4", CONTEXT_OUT, 3),
        COPY("Param_out16_1", PARAM_OUT16, 0), COPY("Param_out16_2", PARAM_OUT16, 1),
        COPY("Param_out16_3", PARAM_OUT16, 2), COPY("Param_out16_4", PARAM_OUT16, 3),
        COPY("Context_out16_1", CONTEXT_OUT16, 0), COPY("Context_out16_2", CONTEXT_OUT16, 1),
        COPY("Context_out16_3", CONTEXT_OUT16, 2), COPY("Context_out16_4", CONTEXT_OUT16, 3),
        RACK("Param_sign", PARAM_SIGN), RACK("Context_sign", CONTEXT_SIGN),
        RACK("Param_sdh", PARAM_SDH), RACK("Context_sdh", CONTEXT_SDH),
        RACK("Param_mmo", PARAM_MMO), RACK("Context_mmo", CONTEXT_MMO),
        RACK("Param_ta_ats", PARAM_TA_ATS), RACK("Context_ta_ats", CONTEXT_TA_ATS),
        TEntry{"Param_boi", [](Image& i, int s, F& g) {
                   if (s < 0 || size_t(s) >= N_SLOTS)
                       return false;
                   // Needs a name because the writing visitor takes its record by non-const
                   // reference, which cannot bind to a temporary.
                   auto file = TBoiFile{i.PARAM_BOI1[size_t(s)], i.PARAM_BOI2[size_t(s)], i.ADDITIONALPARAM_BOI[size_t(s)]};
                   g(file);
                   return true;
               }},
        RACK("Context_boi", CONTEXT_BOI),
        BMK("Param_vch2", PARAM_VCH2), BMK("Context_vch2", CONTEXT_VCH2),
        BMK("Param_vch1", PARAM_VCH1), BMK("Context_vch1", CONTEXT_VCH1),
        BMK("Param_um", PARAM_UM), BMK("Context_um", CONTEXT_UM),
        BLOCK("Context_bmk", CONTEXT_BMK), BLOCK("Formulars_bmk", FORMULARS_BMK),
        BLOCK("Param_bmk", PARAM_BMK), BLOCK("Param_bmk_prd", PARAM_BMK_PRD),
        BLOCK("Param_bmk_prm", PARAM_BMK_PRM), BLOCK("Nchs_bmk", NCHS_BMK),
    };
    // clang-format on
#undef BLOCK
#undef COPY
#undef RACK
#undef BMK
    // The match is exact and case-sensitive.
    for (const auto& e : ENTRIES)
        if (key == QLatin1String(e.key))
            return e.call(d, slot, f);
    return false;
}

size_t TDeviceImage::blockSize(const QString& key)
{
    // This key would not be found by visitBlock, so its size is given here.
    if (key == QLatin1String("Param_router"))
        return ROUTER_FILE_SIZE;
    // Sizes are static, so any image will do to look them up.
    static const TDeviceImage probe;
    size_t size = 0;
    // Slot 0 is within range for every entry, so size stays 0 only for an unknown key.
    visitBlock(key, 0, probe, [&size](const auto& rec) { size = rec.SIZE; });
    return size;
}

// Returns the block exactly as its file holds it, or an empty array when the key is unknown or the
// slot is out of range; callers must tell that case from a real block.
QByteArray TDeviceImage::blockBytes(const QString& key, int slot) const
{
    if (key == QLatin1String("Param_router")) {
        // The routing table is saved as read from the terminal: its byte
        // count, then the whole table buffer.
        QByteArray out(qsizetype(ROUTER_FILE_SIZE), '\0');
        auto* b = reinterpret_cast<uint8_t*>(out.data());
        TByteWriter w(b, ROUTER_FILE_SIZE);
        // The count goes out low byte first: 300 becomes 2C 01 00 00. The whole buffer follows
        // whatever the count, so the file length never varies.
        w.i32(ROUTER.COUNT);
        w.bytes(ROUTER.BUF.data(), ROUTER.BUF.size());
        return out;
    }
    QByteArray out;
    visitBlock(key, slot, *this, [&out](const auto& rec) {
        // Sized before store, which writes through a bare pointer and relies on SIZE bytes being
        // there.
        out = QByteArray(qsizetype(rec.SIZE), '\0');
        rec.store(reinterpret_cast<uint8_t*>(out.data()));
    });
    return out;
}

// Lays file bytes over a record. The length must match exactly, and it is tested before anything
// is written, so a refused file leaves the image as it was. Apart from the routing count, field
// values are not examined here.
bool TDeviceImage::setBlockBytes(const QString& key, const QByteArray& bytes, int slot)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (key == QLatin1String("Param_router")) {
        if (size_t(bytes.size()) != ROUTER_FILE_SIZE)
            return false;
        TByteReader r(b, ROUTER_FILE_SIZE);
        const int32_t count = r.i32();
        // Tested before ROUTER is touched, so a bad count cannot leave a new table beside an old
        // count. 1000 is accepted, 1001 and -1 are refused.
        if (count < 0 || size_t(count) > SIZE_ROUTER)
            return false;
        r.bytes(ROUTER.BUF.data(), ROUTER.BUF.size());
        ROUTER.COUNT = count;
        return true;
    }
    // Set only inside the visitor, after a load. The result of visitBlock cannot serve instead: it
    // is true for a known key even when the size was wrong.
    bool ok = false;
    visitBlock(key, slot, *this, [&](auto& rec) {
        if (size_t(bytes.size()) == rec.SIZE) {
            rec.load(b);
            ok = true;
        }
    });
    return ok;
}
