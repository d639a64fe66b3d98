/*
 * Builds the byte images the simulated auxiliary module and its slot blocks hold, by filling the
 * program's own records and storing them as bytes. One configuration feeds both builders, so the
 * kinds and software versions in the module's formulars agree with the contexts of the fitted
 * blocks. Amplifier words whose byte order changed at software 2.0 are swapped for older versions,
 * both when a context is built and when calibration writes the line voltage back. The remaining
 * functions read or patch images already built, and check their sizes before touching them.
 */
#include "sim_bmk.h"
#include "auxiliary/bmk_prd_prm.h"
#include "exchange/catalogue.h"
#include "model/records_bmk.h"
#include <QJsonArray>
#include <cmath>

namespace {

// The buffer gets the record's full SIZE first, because store writes through a bare pointer and
// cannot make it grow.
template <class R>
QByteArray bytesOf(const R& r)
{
    QByteArray b(int(R::SIZE), 0);
    r.store(reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

// 750 is 0x02EE and becomes 0xEE02; the cast drops what the left shift pushed above 16 bits.
uint16_t swap16(uint16_t v)
{
    return uint16_t((v >> 8) | (v << 8));
}

// The words an amplifier sends high byte first before software 2.0.
uint16_t byVersion(uint16_t v, bool newSoftware)
{
    return newSoftware ? v : swap16(v);
}

constexpr uint16_t RAM_CONTEXT = RAM_ADDR(VIRT_PAGE_CONTEXT, 0);
constexpr uint16_t RAM_FORMULAR = RAM_ADDR(VIRT_PAGE_FORMULAR, 0);
constexpr uint16_t RAM_IZM = RAM_ADDR(VIRT_PAGE_IZM_BMK, 0);
constexpr uint16_t RAM_NCHS = RAM_ADDR(VIRT_PAGE_NCHS, 0);
// These offsets must follow the stored layout of TContext_um, since SIM_UM_RESET_LATCH copies the
// bytes without loading the record.
constexpr int LATCH_AT = 49; // BITS_LATCH in the amplifier's context
constexpr int BITS_AT = 8;

// Receiver coefficients and squared sensor levels of the two receivers.
constexpr double COEF_RX1 = 1.25;
constexpr double COEF_RX2 = 2.5;
// Squared millivolts: 500 × 500 = 250000 does not fit a 16-bit word, which is why meter() divides
// or splits it.
constexpr int64_t Q_RX1 = 250000; // 500 mV at the sensor
constexpr int64_t Q_RX2 = 160000; // 400 mV

TContext moduleContext(const TSimBmkConfig& c)
{
    TContext ctx;
    ctx.TIP = ID_CFS;
    ctx.VERSION = c.FIRMWARE;
    ctx.MODE = {MODE_VVEDEN, MODE_VVEDEN, MODE_VVEDEN, MODE_VVEDEN, MODE_VVEDEN};
    ctx.CONDITION = {CONDITION_GOTOV, CONDITION_GOTOV, CONDITION_IDLE, CONDITION_GOTOV, CONDITION_GOTOV};
    ctx.ALARM.SUPER = 0x0040;   // "Опрос3"
    ctx.WARNING.SUPER = 0x0002; // "Рестарт"
    return ctx;
}

// Older firmware has one word for the level, so it is quartered to fit: 250000 / 4 = 62500. Newer
// firmware takes each level as two words, low one first: 250000 is 0x3D090, stored as 0xD090 and
// 0x0003.
QByteArray meter(uint8_t firmware)
{
    TIzmBmkPrm m;
    if (firmware < COEF_CODE_FIRMWARE) {
        m.W[1] = uint16_t(Q_RX1 / 4); // receiver 2 alone, in one word
    } else {
        m.W[2] = uint16_t(Q_RX1 & 0xFFFF);
        m.W[3] = uint16_t(Q_RX1 >> 16);
        m.W[4] = uint16_t(Q_RX2 & 0xFFFF);
        m.W[5] = uint16_t(Q_RX2 >> 16);
    }
    m.W[0] = 1; // a measurement counter
    return bytesOf(m);
}

QByteArray nchs()
{
    QByteArray b(15, 0);
    const uint16_t words[] = {1200, 1180, 3};
    // Stored by hand low byte first: 1200 is 0x04B0 and goes out as B0 04.
    for (int i = 0; i < 3; ++i) {
        b[2 * i] = char(words[i] & 0xFF);
        b[2 * i + 1] = char(words[i] >> 8);
    }
    b[7] = 1;    // exchange errors with the module (S)
    b[8] = 2;    // (L)
    b[13] = 250; // answers from the module
    return b;
}

QByteArray coefficient(double k, uint8_t firmware, uint16_t k1, uint16_t k2)
{
    TCoefBmkPrm c;
    // Rounded rather than cut, so a product that lands just under a whole number in floating point
    // does not lose one.
    c.setCode(uint32_t(std::lround(k * COEF_SCALE(firmware))));
    c.K1 = k1;
    c.K2 = k2;
    return bytesOf(c);
}

// The amplifier: every signal good, and a latched loss of the line.
TContext_um umContext(uint8_t tip, uint8_t software)
{
    const bool v20 = software >= TContext_um::VERSION_20;
    TContext_um c;
    c.TIP = tip;
    c.VERSION = software;
    c.MODE = 1;
    c.BITS = {0x1B, 0xFE, 0x2F, 0x5F};
    // Byte 1 is 0xEE here against 0xFE in BITS, so exactly one bit differs until
    // SIM_UM_RESET_LATCH copies the current bits over.
    c.BITS_LATCH = v20 ? std::array<uint8_t, 4>{0x1B, 0xEE, 0x2F, 0x5F} : std::array<uint8_t, 4>{};
    c.TLUM = 38;
    c.EPZ = 15;
    c.ENZ = 15;
    // The same 750 goes to RLIN1 from software 2.0 on and to RLIN2, high byte first, before it;
    // the field not in use stays 0. ILF1 and ILF2 are split by version the same way.
    c.RLIN1 = v20 ? 750 : 0;
    c.RLIN2 = v20 ? 0 : swap16(750);
    c.ULUM = byVersion(295, v20);
    c.ILUM = 148;
    c.UO = 130;
    c.FREQV1 = 2900;
    c.FREQV2 = 3050;
    c.ULF = byVersion(1000, v20); // 100.0 V
    c.ILF1 = v20 ? 50 : 0;        // 0.50 A
    c.ILF2 = v20 ? 0 : 50;
    c.FREQ = byVersion(768, v20); // 24000 Hz
    c.EPP = 48;
    c.EPN = 48;
    c.IPP = 120;
    c.IPN = 110;
    c.EP = 24;
    c.EN = 24;
    c.IP = 50;
    c.IN_ = 45;
    c.DIAPEP = 2;
    c.ULUMSR = byVersion(300, v20); // 30.0 V
    c.ILUMSR = 150;                 // 1.50 A
    return c;
}

TParam_um umParam(uint8_t tip)
{
    TParam_um p;
    p.DEVPOWER = 1; // 40 W
    // The settings name the type with the codes of the version group (69/70 for "УМ-40-03").
    p.DEVTYPEUM = tip;
    if (tip == I_LUM_V3_PRIMARY)
        p.DEVTYPEUM = I_LUM_V2_PRIMARY;
    else if (tip == I_LUM_V3_SECONDARY)
        p.DEVTYPEUM = I_LUM_V2_SECONDARY;
    p.DEVTYPELF = 1;
    p.DEVTYPEPN = 0;
    p.DEVVENTON = 1;
    return p;
}

QByteArray koefUm(float volt, float amper)
{
    TKoef_um k;
    k.KVOLT = volt;
    k.KAMPER = amper;
    return bytesOf(k);
}

// A missing key counts as success and leaves out as it was. A value that is not an array reads as
// an empty one and fails the size check; an element that is not a whole number reads as -1 and
// fails the range check. On failure out may already be partly overwritten, so callers must pass a
// copy.
bool readArray(const QJsonObject& o, const char* key, std::array<uint8_t, N_SLOTS_BMK>& out, QString* error)
{
    if (!o.contains(QLatin1String(key)))
        return true;
    const QJsonArray a = o[QLatin1String(key)].toArray();
    if (a.size() != int(N_SLOTS_BMK)) {
        if (error)
            *error = QStringLiteral("\"bmk\".\"%1\" must list 5 values").arg(QLatin1String(key));
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        const int v = a[i].toInt(-1);
        if (v < 0 || v > 255) {
            if (error)
                *error = QStringLiteral("\"bmk\".\"%1\" holds a value outside 0…255").arg(QLatin1String(key));
            return false;
        }
        out[size_t(i)] = uint8_t(v);
    }
    return true;
}

QJsonArray toArray(const std::array<uint8_t, N_SLOTS_BMK>& a)
{
    QJsonArray j;
    for (uint8_t v : a)
        j.append(int(v));
    return j;
}

} // namespace

QJsonObject TSimBmkConfig::toJson() const
{
    QJsonObject o;
    o["firmware"] = int(FIRMWARE);
    o["fitted"] = toArray(FITTED);
    o["configured"] = toArray(CONFIGURED);
    o["software"] = toArray(SOFTWARE);
    return o;
}

bool TSimBmkConfig::fromJson(const QJsonObject& o, QString* error)
{
    // All changes go to a copy that replaces the object only after the last check, which keeps a
    // failed call from leaving half a configuration.
    TSimBmkConfig c = *this;
    if (o.contains("firmware")) {
        const int v = o["firmware"].toInt(-1);
        if (v < 0 || v > 255) {
            if (error)
                *error = QStringLiteral("\"bmk\".\"firmware\" must be 0…255");
            return false;
        }
        c.FIRMWARE = uint8_t(v);
    }
    if (!readArray(o, "fitted", c.FITTED, error) || !readArray(o, "configured", c.CONFIGURED, error) ||
        !readArray(o, "software", c.SOFTWARE, error))
        return false;
    *this = c;
    return true;
}

TSimBmkUnit SIM_BMK_MODULE(const TSimBmkConfig& c)
{
    TSimBmkUnit u;
    u.STATION = STATION_BMK;
    u.RAM.emplace_back(RAM_CONTEXT, bytesOf(moduleContext(c)));
    TFormulars f;
    // An empty slot reports version 0 even when SOFTWARE holds a number for it.
    for (size_t s = 0; s < N_SLOTS_BMK; ++s)
        f[s] = {c.FITTED[s], c.FITTED[s] ? c.SOFTWARE[s] : uint8_t(0)};
    u.RAM.emplace_back(RAM_FORMULAR, bytesOf(f));
    u.RAM.emplace_back(RAM_IZM, meter(c.FIRMWARE));
    u.RAM.emplace_back(RAM_NCHS, nchs());

    TParam_bmk p;
    p.TRESTART = 10;
    // Three bytes, low one first: 0x0030D4 is 12500.
    p.PUSTO = {0xD4, 0x30, 0x00}; // 12500: 1.25
    for (size_t s = 0; s < N_SLOTS_BMK; ++s)
        p.SETFORMULAR[s] = {c.CONFIGURED[s], 0};
    u.EEPROM.push_back({SUPERVIZOR, bytesOf(p), 20});

    TParamBmkPrd prd;
    prd.FPRD = 16000;
    prd.FP1 = 1000;
    prd.FP2 = 2000;
    u.EEPROM.push_back({MOD_BMK_PRD, bytesOf(prd), 10});
    TParamBmkPrm prm;
    prm.MODE = 2;
    prm.KU_NCH = 0x44; // 0 dB on both outputs
    u.EEPROM.push_back({MOD_BMK_PRM, bytesOf(prm), 12});
    u.EEPROM.push_back({33, coefficient(COEF_RX1, c.FIRMWARE, 0x0111, 0x0222), -1});
    u.EEPROM.push_back({34, coefficient(COEF_RX2, c.FIRMWARE, 0x0333, 0x0444), -1});
    TPorogBmkPrm t;
    t.POROG1 = 300;
    t.POROG2 = 400;
    u.EEPROM.push_back({35, bytesOf(t), -1});
    return u;
}

std::optional<TSimBmkUnit> SIM_BMK_BLOCK(const TSimBmkConfig& c, int slot)
{
    // Must come before the indexing below: a negative slot cast to size_t would become a huge
    // index.
    if (slot < 0 || slot >= int(N_SLOTS_BMK))
        return std::nullopt;
    const uint8_t tip = c.FITTED[size_t(slot)];
    const uint8_t software = c.SOFTWARE[size_t(slot)];
    TSimBmkUnit u;
    u.STATION = uint8_t(16 + slot);
    u.TIP = tip;
    if (SIM_IS_UM(tip)) {
        u.RAM.emplace_back(RAM_CONTEXT, bytesOf(umContext(tip, software)));
        u.EEPROM.push_back({0, bytesOf(umParam(tip)), 7});
        u.COEF[CODE_READ_KOEF_UM] = koefUm(1.02f, 0.97f);
        u.COEF[CODE_READ_KOEF_LF] = koefUm(0.98f, 1.03f);
        return u;
    }
    if (tip == I_VCH2) {
        if (u.STATION != STATION_VCH2)
            return std::nullopt;
        TContext_vch2 ctx;
        ctx.TIP = tip;
        ctx.VERSION = software;
        ctx.MODE = MODE_VVEDEN;
        ctx.CONDITION = 1;
        ctx.DATE = 14;
        ctx.MONTH = 3;
        ctx.YEAR = 24;
        ctx.U_PRM = 1234;
        u.RAM.emplace_back(RAM_CONTEXT, bytesOf(ctx));
        TParam_vch2 p;
        p.FPRM = 24000;
        p.KOEF_1 = 2; // 0 dB
        p.KOEF_2 = 2;
        u.EEPROM.push_back({0, bytesOf(p), 7});
        return u;
    }
    if (tip == I_VCH1) {
        TContext_vch1 ctx;
        ctx.TIP = tip;
        ctx.VERSION = software;
        ctx.MODE = MODE_VVEDEN;
        ctx.CONDITION = 1;
        ctx.STATE_VCH2 = 0x0103;
        ctx.FGET1 = 10700000;
        ctx.FGET2 = 455000;
        ctx.FDISKR = 96000;
        ctx.FDISKR_I = 95998;
        ctx.DOPUSK = 50;
        // FDISKR_I less FDISKR: 95998 - 96000 = -2, within the 50 of DOPUSK. Change these fields
        // together.
        ctx.DFDISKR = -2;
        u.RAM.emplace_back(RAM_CONTEXT, bytesOf(ctx));
        TParam_vch1 p;
        // Taken from the context so that the settings and the live values cannot drift apart.
        p.FGET1 = ctx.FGET1;
        p.FGET2 = ctx.FGET2;
        p.FDISKR = ctx.FDISKR;
        u.EEPROM.push_back({0, bytesOf(p), 12});
        return u;
    }
    return std::nullopt;
}

// The range test relies on the codes between the two ends all being amplifiers; another kind given
// a code in between would be taken for one.
bool SIM_IS_UM(uint8_t tip)
{
    return tip == I_LUM || (tip >= I_LUM_PRIMARY && tip <= I_LUM_V3_SECONDARY);
}

// ram must start with the block's context, as byte 1 is read as its software version. Only reads
// that begin exactly at the start of the context or of the settings are limited.
std::optional<int> SIM_BMK_ANSWER_LIMIT(uint8_t tip, const QByteArray& ram, uint8_t func, uint16_t start)
{
    if (!SIM_IS_UM(tip) || ram.size() < 2 || uint8_t(ram[1]) >= TContext_um::VERSION_20)
        return std::nullopt;
    if (func == READ_DATA_HOST_RAM && start == RAM_CONTEXT)
        return int(TContext_um::SIZE_CONTEXT_15);
    if (func == READ_DATA_HOST_EEPROM && start == 0)
        return 1;
    return std::nullopt;
}

void SIM_UM_RESET_LATCH(QByteArray& ram)
{
    // Copies bytes 8…11 over 49…52, so the image needs at least 53 bytes; a shorter one is left
    // alone.
    if (ram.size() >= LATCH_AT + 4)
        ram.replace(LATCH_AT, 4, ram.mid(BITS_AT, 4));
}

// Both images are loaded into records, changed there and stored at the end, so every refusal comes
// before the first write.
bool SIM_UM_CALIBRATE(QByteArray& ram, QByteArray& lfCoef, const QByteArray& data)
{
    if (data.size() != 4 || ram.size() < int(TContext_um::SIZE) || lfCoef.size() != int(TKoef_um::SIZE))
        return false;
    const float u = ARRTOSINGLE(reinterpret_cast<const uint8_t*>(data.constData()));
    // The upper limit keeps the voltage in tenths within 16 bits: 6553 V gives 65530.
    if (!std::isfinite(u) || !(u > 0.0f) || u > 6553.0f)
        return false;
    TContext_um c;
    c.load(reinterpret_cast<const uint8_t*>(ram.constData()));
    TKoef_um k;
    k.load(reinterpret_cast<const uint8_t*>(lfCoef.constData()));
    // Has to be read before ULF is replaced below. With 100.0 V measured, 110 V given and KVOLT
    // 0.98, the coefficient becomes 0.98 × 110 / 100 = 1.078 and ULF 1100. A measured 0 leaves the
    // coefficient as it is, avoiding a division by zero, while the voltage is still stored.
    const double measured = c.ulf() / 10.0;
    if (measured > 0.0)
        k.KVOLT = float(k.KVOLT * u / measured);
    const uint16_t ulf = uint16_t(std::lround(u * 10.0));
    c.ULF = c.newSoftware() ? ulf : swap16(ulf);
    c.store(reinterpret_cast<uint8_t*>(ram.data()));
    k.store(reinterpret_cast<uint8_t*>(lfCoef.data()));
    return true;
}
