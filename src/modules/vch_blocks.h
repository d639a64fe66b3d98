#pragma once
// The high-frequency blocks of the auxiliary module without their widgets:
// "ВЧ1" (the transmitter with two local oscillators) and "ВЧ2" (the receiver):
// the texts of their state, their settings packed and unpacked, the ВЧ1 test
// register, the ВЧ2 meter calibration and its file, and the listing rows.
#include "exchange/forms.h"
#include "model/combo.h"
#include "model/entry.h"
#include "model/format.h"
#include "model/listing.h"
#include "model/records_bmk.h"
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <variant>
#include <vector>

// --- Shared header texts ---------------------------------------------------

// "Режим : " + "СТОП" … "ТЕСТ"; another value shows an empty text.
QString VCH_MODE_TEXT(uint8_t mode);
// "Состояние : " + "ОЖИДАНИЕ", "РАБОТА", "ИНИЦИАЛИЗАЦИЯ" or empty.
QString VCH_CONDITION_TEXT(uint8_t condition);
// "Блок : " + the kind's name; "Версия ПО : 1.5".
QString VCH_BLOCK_TEXT(uint8_t tip);
QString VCH_SOFTWARE_TEXT(uint8_t version);

// --- "ВЧ1" ---------------------------------------------------------------------

struct TVch1View {
    QString block, software, mode, condition;
    TLed_sost eeprom = GRAY_LED;  // "Таблица EEPROM", ALARM bit 1
    std::array<bool, 16> state{}; // "state_1" … "state_16"
    // "Частота 1 гетеродина = 1000 Гц" and the five other values.
    std::array<QString, 6> values;
    friend bool operator==(const TVch1View&, const TVch1View&) = default;
};
TVch1View VCH1_VIEW(const TContext_vch1& c);

inline const QStringList VCH1_CAPTIONS = {QStringLiteral("Частота гетеродина 1, Гц:"),
    QStringLiteral("Частота гетеродина 2, Гц:"), QStringLiteral("Частота дискретизации, Гц:")};

// The three frequency edits as shown, and the values shown from.
struct TVch1Settings {
    std::array<TShownValue, 3> shown;
    std::array<QString, 3> text;
};
void UNPACK_VCH1(const TParam_vch1& p, TVch1Settings& s);
// Whole numbers 0…2147483647 Hz; an untouched edit writes back the stored value.
TPackResult PACK_VCH1(const TVch1Settings& s, TParam_vch1& p);
std::vector<TListParam> LISTING_VCH1(const TParam_vch1& p);

// "wrControlReg_vch1": the test number, then the two test check lists bit by bit.
inline const QString VCH1_TEST_CAPTION = QStringLiteral("Номер теста ");
std::variant<std::array<uint8_t, 3>, TRefusal> VCH1_CONTROL_REG(
    const QString& testNumber, const std::array<bool, 8>& list1, const std::array<bool, 8>& list2);

// --- "ВЧ2" ---------------------------------------------------------------------

inline const QStringList VCH2_MODE_ITEMS = {QStringLiteral("Стандартная полоса:    0...4кГц"),
    QStringLiteral("Сокращенная полоса:    0...2кГц"),
    QStringLiteral("3-х конц. ВЧ для № 1:  0...4 кГц ( - 2,7...4 кГц)"),
    QStringLiteral("3-х конц. ВЧ для № 2:  0...4 кГц ( - 1,4...2,7 кГц)"),
    QStringLiteral("3-х конц. ВЧ для № 3:  0...4 кГц ( - 0..1,4 кГц)")};
inline const QStringList VCH2_GAIN_ITEMS = {QStringLiteral("-12 дБ"), QStringLiteral("-6 дБ"), QStringLiteral("0 дБ"),
    QStringLiteral("+6 дБ"), QStringLiteral("+12 дБ"), QStringLiteral("+18 дБ")};
inline const QString VCH2_SHIFT_CAPTION = QStringLiteral("Смещение +6 кГц");
inline const QString VCH2_INVERT_CAPTION = QStringLiteral("Инверсия спектра");
inline const QString VCH2_FPRM_CAPTION = QStringLiteral("Частота приёма несущей, Гц:");

struct TVch2View {
    QString block, software, mode, condition;
    TLed_sost host = GRAY_LED;   // ALARM bit 1 "HOST"
    TLed_sost dsp = GRAY_LED;    // ALARM bit 4 "DSP"
    TLed_sost eeprom = GRAY_LED; // ALARM bit 8 "Таблица EEPROM"
    QString uprm;                // "Uпрм квадратур (I, Q) = 1.234 В"
    friend bool operator==(const TVch2View&, const TVch2View&) = default;
};
TVch2View VCH2_VIEW(const TContext_vch2& c, const QLocale& loc = formatLocale());

struct TVch2Settings {
    TShownValue fprmShown;
    QString fprm;
    TComboState mode; // from TIPPRM without bits 4 and 7; "код N" for an unknown mode
    bool shift = false;
    bool invert = false;
    TComboState gainHf; // KOEF_1
    TComboState gainLf; // KOEF_2
    friend bool operator==(const TVch2Settings&, const TVch2Settings&) = default;
};
const TComboDef& VCH2_MODE_DEF();
const TComboDef& VCH2_GAIN_DEF();
void UNPACK_VCH2(const TParam_vch2& p, TVch2Settings& s);
// FPRM whole Hz 0…2147483647; TIPPRM = mode + 128 (inversion) + 16 (shift).
TPackResult PACK_VCH2(const TVch2Settings& s, TParam_vch2& p);
std::vector<TListParam> LISTING_VCH2(const TParam_vch2& p);

// --- "ВЧ2" meter calibration ---------------------------------------------------

inline const QString VCH2_CALIBR_CAPTION = QStringLiteral("Введите значение U лф, мВ");
inline const QString VCH2_CALIBR_SAVED = QStringLiteral("Сохранён коэффициент передачи измерителя");
// The notices posted to the main window (its message 1024) on file errors.
inline constexpr int VCH2_NOTICE_WRITE_ERROR = 8;
inline constexpr int VCH2_NOTICE_READ_ERROR = 9;
// "DEF_INI_FILE_vch2.dat" in the files folder.
QString VCH2_KOEF_FILE(const QString& filesFolder);

// Calibrating is offered while the typed value is a number above 0 and the
// block reports a level.
bool VCH2_CALIBRATION_ENABLED(const QString& typedMv, uint16_t uPrm);
// KOEF_MV = typed mV / U_PRM; nothing when calibrating is not offered.
std::optional<double> VCH2_CALIBRATE(const QString& typedMv, uint16_t uPrm);

// The coefficient file: exactly 8 bytes, the double low byte first.
enum class TKoefFileStatus { ok, missing, badSize, badValue, readError };
// A missing file, one of another size or one holding no finite positive
// number leaves `koef` as it was.
TKoefFileStatus LOAD_VCH2_KOEF(const QString& path, double& koef);
// Through a temporary file, so a failed write leaves the old file whole.
bool SAVE_VCH2_KOEF(const QString& path, double koef, QString* error = nullptr);
