#include "exchange/exchange.h"

#include "events/event_decoder.h"
#include "events/event_store.h"
#include "ident/identity.h"
#include "link/rs232port.h"
#include "model/device_image.h"

#include <QDir>
#include <QSettings>
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

namespace {

const QString TXT_CONNECT = QStringLiteral("Подключить");
const QString TXT_DISCONNECT = QStringLiteral("Отключить");
const QString TXT_NO_PORTS = QStringLiteral("Отсутствуют COM порты в списке портов!");
// How the link's exchange log begins the line of a transport error.
const QString LOG_TRANSPORT_FAULT = QStringLiteral("!!!  Ошибка обмена: <");

constexpr int POLLING_MS = 30;
constexpr int LINK_BAUD = 57600;
constexpr int MAX_ANSWER = 255; // answers are taken into a 255-byte work buffer

template <size_t N>
void copyRaw(TRawRecord<N>& r, const uint8_t* b, int n)
{
    std::memcpy(r.B.data(), b, std::min<size_t>(size_t(n), N));
}

// A record decoded field by field is read whole; a shorter answer never gets here.
template <class R>
void loadWhole(R& r, const uint8_t* b)
{
    r.load(b);
}

using TStore = void (*)(TDeviceImage&, const uint8_t*, int n, int slot);

// A window told about an answer, with the text for its status panel 1.
struct TShow {
    TFormId form;
    const char* text; // nullptr: refresh only
};

// How an answer on Req_def is taken. minLen: shorter answers are ignored (the
// handler reads that many bytes); maxLen: longer answers are ignored.
struct TReadRule {
    const char* id;
    int minLen;
    int maxLen;
    TStore store;
    bool moduleBlock; // hides the progress bars of its window and the main one
    std::array<TShow, 3> show;
    int nShow;
};

#define STORE(expr)                                                                                                    \
    [](TDeviceImage& d, const uint8_t* b, int n, int slot) {                                                           \
        (void)n;                                                                                                       \
        (void)slot;                                                                                                    \
        expr;                                                                                                          \
    }

// clang-format off
const TReadRule READ_RULES[] = {
    {"rdParam",         41, MAX_ANSWER, STORE(loadWhole(d.PARAM_, b)), true,
     {{{TFormId::indik, "Прочитаны параметры конфигурации"}, {TFormId::param, "Прочитаны параметры БУ"}}}, 2},
    {"rdParamPui",      16, MAX_ANSWER,
     STORE({ uint8_t buf[TParamPui::SIZE] = {}; d.PARAMPUI.store(buf);
             std::memcpy(buf, b, std::min<size_t>(size_t(n), TParamPui::SIZE)); d.PARAMPUI.load(buf); }), true,
     {{{TFormId::param, "Прочитаны параметры ПУИ"}}}, 1},
    {"rdParamVh",       40, MAX_ANSWER, STORE(copyRaw(d.PARAMVH, b, n)), true,
     {{{TFormId::vh, "Прочитаны параметры модуля Вх"}}}, 1},
    {"rdParamOKPrm",    19, 19, STORE(copyRaw(d.PARAMOKPRM, b, n)), true,
     {{{TFormId::ok_in, "Прочитаны параметры модуля OK Prm"}}}, 1},
    {"rdParamOKPrd",    18, 18, STORE(copyRaw(d.PARAMOKPRD, b, n)), true,
     {{{TFormId::ok_out, "Прочитаны параметры модуля OK Prd"}}}, 1},
    {"rdParamOkSerPrd", 9, 9, STORE(copyRaw(d.PARAMOKSERPRD, b, n)), true,
     {{{TFormId::ok_out, "Прочитаны параметры модуля OK Prd последов."}}}, 1},
    {"rdParamDsPrm",    43, 43, STORE(copyRaw(d.PARAMDSPRM, b, n)), true,
     {{{TFormId::dk_in, "Прочитаны параметры модуля Ds Prm"}}}, 1},
    {"rdParamDsPrd",    42, 42, STORE(copyRaw(d.PARAMDSPRD, b, n)), true,
     {{{TFormId::dk_out, nullptr}}}, 1},
    {"rdParamDsSerPrd", 9, 9, STORE(copyRaw(d.PARAMDSSERPRD, b, n)), true,
     {{{TFormId::dk_out, "Прочитаны параметры модуля DK Prd последов."}}}, 1},
    {"rdParamTchPrm",   1, MAX_ANSWER, STORE(copyRaw(d.PARAMTCHPRM, b, n)), true,
     {{{TFormId::tch_in, "Прочитаны параметры модуля Tch Prm"},
       {TFormId::pa_prm, "Прочитаны пороги гистограмм Tch Prm"}}}, 2},
    {"rdParamKd",       14, 14, STORE(copyRaw(d.PARAMKD, b, n)), true,
     {{{TFormId::kd, "Прочитаны параметры службы связи"}}}, 1},
    {"rdContextPrm",    14, 15, STORE(copyRaw(d.CONTEXTPRM, b, n)), true,
     {{{TFormId::tch_in, nullptr}, {TFormId::indik, nullptr}, {TFormId::pa_prm, nullptr}}}, 3},
    {"rdContextPrd",    6, 6, STORE(copyRaw(d.BUF_CONTEXT_PRD, b, n)), true,
     {{{TFormId::indik, "Прочитан контекст модуля Tch_prd"}}}, 1},
    {"rdIndik",         1, 160, STORE(copyRaw(d.BUF_CONTEXT_INDIK, b, n)), true,
     {{{TFormId::indik, "Прочитаны контекст модуля индикации"}}}, 1},
    // The status batch.
    {"rdContext",       40, MAX_ANSWER, STORE(loadWhole(d.CONTEXT, b)), false, {}, 0},
    {"rdJKI",           80, MAX_ANSWER, STORE(), false, {}, 0},
    {"rdVerPui",        1, MAX_ANSWER, STORE({ d.REVPUI.VER = b[0]; d.VERS_PO_PUI = b[0]; }), false,
     {{{TFormId::param, nullptr}}}, 1},
    {"rdContextPui",    4, 4, STORE(std::memcpy(d.REVPUI.NARAB.data(), b, 4)), false,
     {{{TFormId::param, nullptr}}}, 1},
    {"rdRevPui",        4, MAX_ANSWER, STORE(std::memcpy(d.REVPUI.REV.data(), b, 4)), false,
     {{{TFormId::param, nullptr}}}, 1},
    {"rdRevBu",         4, MAX_ANSWER, STORE(std::memcpy(d.REVPUI.REV_BU.data(), b, 4)), false,
     {{{TFormId::param, nullptr}}}, 1},
    {"rdFormular",      16, MAX_ANSWER, STORE(loadWhole(d.GETFORMULARS, b)), false, {}, 0},

    // Interface blocks of the rack (slot from the station) and the auxiliary
    // module's blocks. Settings reads leave out the checksum word; the answer
    // must hold what was asked.
    {"rdContext_in",    -1, MAX_ANSWER, STORE(copyRaw(d.contextInOf(slot), b, n)), true, {{{TFormId::in, nullptr}}}, 1},
    {"rdParam_in",      -1, MAX_ANSWER, STORE(copyRaw(d.paramInOf(slot), b, n)), true, {{{TFormId::in, nullptr}}}, 1},
    {"rdContext_out",   -1, MAX_ANSWER, STORE(copyRaw(d.contextOutOf(slot), b, n)), true, {{{TFormId::out, nullptr}}}, 1},
    {"rdParam_out",     -1, MAX_ANSWER, STORE(copyRaw(d.paramOutOf(slot), b, n)), true, {{{TFormId::out, nullptr}}}, 1},
    {"rdContext_in16",  -1, MAX_ANSWER, STORE(copyRaw(d.contextIn16Of(slot), b, n)), true, {{{TFormId::in16, nullptr}}}, 1},
    {"rdParam_in16",    -1, MAX_ANSWER, STORE(copyRaw(d.paramIn16Of(slot), b, n)), true, {{{TFormId::in16, nullptr}}}, 1},
    {"rdContext_out16", -1, MAX_ANSWER, STORE(copyRaw(d.contextOut16Of(slot), b, n)), true, {{{TFormId::out16, nullptr}}}, 1},
    {"rdParam_out16",   -1, MAX_ANSWER, STORE(copyRaw(d.paramOut16Of(slot), b, n)), true, {{{TFormId::out16, nullptr}}}, 1},
    {"rdContext_sign",  -1, MAX_ANSWER, STORE(copyRaw(d.CONTEXT_SIGN, b, n)), true, {{{TFormId::sign, nullptr}}}, 1},
    {"rdParam_sign",    -1, MAX_ANSWER, STORE(copyRaw(d.PARAM_SIGN, b, n)), true, {{{TFormId::sign, nullptr}}}, 1},
    {"rdContext_sdh",   -1, MAX_ANSWER, STORE(copyRaw(d.CONTEXT_SDH, b, n)), true, {{{TFormId::sdh, nullptr}}}, 1},
    {"rdParam_sdh",     -1, MAX_ANSWER, STORE(copyRaw(d.PARAM_SDH, b, n)), true, {{{TFormId::sdh, nullptr}}}, 1},
    {"rdContext_ta_ats",-1, MAX_ANSWER, STORE(copyRaw(d.CONTEXT_TA_ATS, b, n)), true, {{{TFormId::ta_ats, nullptr}}}, 1},
    {"rdParam_ta_ats",  -1, MAX_ANSWER, STORE(copyRaw(d.PARAM_TA_ATS, b, n)), true, {{{TFormId::ta_ats, nullptr}}}, 1},
    {"rdContext_mmo",   -1, MAX_ANSWER, STORE(copyRaw(d.CONTEXT_MMO, b, n)), true, {{{TFormId::mmo, nullptr}}}, 1},
    {"rdParam_mmo",     -1, MAX_ANSWER, STORE(copyRaw(d.PARAM_MMO, b, n)), true, {{{TFormId::mmo, nullptr}}}, 1},
    {"rdContext_boi",   -1, MAX_ANSWER, STORE(copyRaw(d.CONTEXT_BOI, b, n)), true, {{{TFormId::boi, nullptr}}}, 1},
    {"rdContext_bmk",   -1, MAX_ANSWER, STORE(copyRaw(d.CONTEXT_BMK, b, n)), true, {{{TFormId::bmk_context, nullptr}}}, 1},
    {"rdFormular_bmk",  -1, MAX_ANSWER, STORE(loadWhole(d.FORMULARS_BMK, b)), true, {{{TFormId::bmk_context, nullptr}}}, 1},
    {"rdParamBmkPrd",   -1, MAX_ANSWER, STORE(copyRaw(d.PARAM_BMK_PRD, b, n)), true, {{{TFormId::bmk_prd, nullptr}}}, 1},
    {"rdParamBmkPrm",   -1, MAX_ANSWER, STORE(copyRaw(d.PARAM_BMK_PRM, b, n)), true, {{{TFormId::bmk_prm, nullptr}}}, 1},
    {"rdNchs_bmk",      -1, MAX_ANSWER, STORE(copyRaw(d.NCHS_BMK, b, n)), true, {{{TFormId::bmk_pa_prm, nullptr}}}, 1},
    {"rdParam_bmk",     -1, MAX_ANSWER, STORE(loadWhole(d.PARAM_BMK, b)), true, {{{TFormId::bmk_param, nullptr}}}, 1},
    {"rdContext_um",    -1, MAX_ANSWER, STORE(copyRaw(d.CONTEXT_UM, b, n)), true, {{{TFormId::um, nullptr}}}, 1},
    {"rdParam_um",      -1, MAX_ANSWER, STORE(copyRaw(d.PARAM_UM, b, n)), true, {{{TFormId::um, nullptr}}}, 1},
    {"rdContext_vch1",  -1, MAX_ANSWER, STORE(copyRaw(d.CONTEXT_VCH1, b, n)), true, {{{TFormId::vch1, nullptr}}}, 1},
    {"rdParam_vch1",    -1, MAX_ANSWER, STORE(copyRaw(d.PARAM_VCH1, b, n)), true, {{{TFormId::vch1, nullptr}}}, 1},
    {"rdContext_vch2",  -1, MAX_ANSWER, STORE(copyRaw(d.CONTEXT_VCH2, b, n)), true, {{{TFormId::vch2, nullptr}}}, 1},
    {"rdParam_vch2",    -1, MAX_ANSWER, STORE(copyRaw(d.PARAM_VCH2, b, n)), true, {{{TFormId::vch2, nullptr}}}, 1},
};
// clang-format on
#undef STORE

const TReadRule* findReadRule(const QString& id)
{
    for (const TReadRule& r : READ_RULES)
        if (id == QLatin1String(r.id))
            return &r;
    return nullptr;
}

// The control unit's settings writes: the window that packs each one, the
// confirmation it shows, and the step of the main progress bar.
struct TWriteRule {
    const char* id;
    TFormId form;
    const char* text;
    int step;      // of 14
    bool markSave; // FLAG_SAVE_PARAM ← true once confirmed
};
// clang-format off
const TWriteRule WRITE_RULES[] = {
    {"wrParam",         TFormId::param,  "Записаны параметры БУ", 1, true},
    {"wrParamPui",      TFormId::param,  "Записаны параметры ПУИ", 2, true},
    {"wrParamVh",       TFormId::vh,     "Записаны параметры модуля Вх", 3, true},
    {"wrParamOkPrm",    TFormId::ok_in,  "Записаны параметры модуля Ok Prm", 4, false},
    {"wrParamDsPrm",    TFormId::dk_in,  "Записаны параметры модуля Ds Prm", 5, false},
    {"wrParamOkPrd",    TFormId::ok_out, "Записаны параметры модуля Ok Prd", 6, false},
    {"wrParamOkSerPrd", TFormId::ok_out, "Записаны параметры модуля Ok Prd последов.", 7, false},
    {"wrParamDsPrd",    TFormId::dk_out, "Записаны параметры модуля Ds Prd", 8, false},
    {"wrParamDsSerPrd", TFormId::dk_out, "Записаны параметры модуля Ds Prd последов.", 9, false},
    {"wrParamKd",       TFormId::kd,     "Записаны параметры службы связи", 10, true},
    {"wrParamTchPrm",   TFormId::tch_in, "Записаны параметры Tch Prm", 11, true},
};
// clang-format on

const TWriteRule* findWriteRule(const QString& id)
{
    for (const TWriteRule& r : WRITE_RULES)
        if (id == QLatin1String(r.id))
            return &r;
    return nullptr;
}

// Step of the main progress bar (of 14) shown when a block read is queued.
int readStep(const QString& id)
{
    static const std::pair<const char*, int> steps[] = {
        {"rdParam", 1},
        {"rdParamPui", 2},
        {"rdParamVh", 3},
        {"rdParamOKPrm", 3},
        {"rdParamOKPrd", 4},
        {"rdParamOkSerPrd", 5},
        {"rdParamDsPrm", 5},
        {"rdParamDsSerPrd", 5},
        {"rdParamTchPrm", 5},
        {"rdParamDsPrd", 6},
        {"rdIndik", 6},
        {"rdContextPrd", 7},
        {"rdParamKd", 8},
    };
    for (const auto& [name, step] : steps)
        if (id == QLatin1String(name))
            return step;
    return 0;
}

// The actions of the main window that read or write one block on Req_def.
struct TActionId {
    const char* action;
    const char* id;
};
// clang-format off
const TActionId BLOCK_ACTIONS[] = {
    {"aReadParam", "rdParam"}, {"aReadParamPui", "rdParamPui"}, {"aReadParamVh", "rdParamVh"},
    {"aReadParamOkIn", "rdParamOKPrm"}, {"aReadParamOkOut", "rdParamOKPrd"},
    {"aReadParamOkSerOut", "rdParamOkSerPrd"}, {"aReadParamDkIn", "rdParamDsPrm"},
    {"aReadParamDkOut", "rdParamDsPrd"}, {"aReadParamDkSerOut", "rdParamDsSerPrd"},
    {"aReadParamTchIn", "rdParamTchPrm"}, {"aReadParamKd", "rdParamKd"},
    {"aReadContextPrm", "rdContextPrm"}, {"aReadContextPrd", "rdContextPrd"}, {"aReadIndik", "rdIndik"},
    {"aWriteParam", "wrParam"}, {"aWriteParamPui", "wrParamPui"}, {"aWriteParamVh", "wrParamVh"},
    {"aWriteParamOkIn", "wrParamOkPrm"}, {"aWriteParamOkOut", "wrParamOkPrd"},
    {"aWriteParamOkSerOut", "wrParamOkSerPrd"}, {"aWriteParamDkIn", "wrParamDsPrm"},
    {"aWriteParamDkOut", "wrParamDsPrd"}, {"aWriteParamDkSerOut", "wrParamDsSerPrd"},
    {"aWriteParamTchIn", "wrParamTchPrm"}, {"aWriteParamKd", "wrParamKd"},
};
// clang-format on

bool isOneOf(const QString& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == QLatin1String(n); });
}

} // namespace

QString errorText(int count, const QString& id)
{
    return QStringLiteral("Ошибка %1 : id=%2").arg(count).arg(id);
}

// ---------------------------------------------------------------- texts

TActionText ethernetActionText(bool ethernet)
{
    if (ethernet)
        return {QStringLiteral("Вкл. СОМ-USB"), QStringLiteral("Включить СОМ-USB")};
    return {QStringLiteral("Вкл. Ethernet"), QStringLiteral("Включить Ethernet")};
}

TActionText asyncModeActionText(bool async)
{
    if (async)
        return {QStringLiteral("Вкл. Синхр. режим"), QStringLiteral("Включить Синхронный режим порта"), 36};
    return {QStringLiteral("Вкл. Асинхр. режим"), QStringLiteral("Включить Асинхронный режим порта"), 5};
}

std::optional<TLinkChoice> parseLinkChoice(const QStringList& args, QString* error)
{
    TLinkChoice choice;
    auto fail = [error](const QString& why) -> std::optional<TLinkChoice> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString opt = args[i];
        QString value;
        const qsizetype eq = opt.indexOf(QLatin1Char('='));
        if (opt.startsWith(QLatin1String("--")) && eq > 0) {
            value = opt.mid(eq + 1);
            opt = opt.left(eq);
        }
        if (opt != QLatin1String("--tcp") && opt != QLatin1String("--port"))
            continue;
        if (eq <= 0) {
            if (i + 1 >= args.size())
                return fail(opt + QStringLiteral(": нет значения"));
            value = args[++i];
        }
        if (opt == QLatin1String("--tcp")) {
            const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
            bool ok = false;
            const int port = colon > 0 ? value.mid(colon + 1).toInt(&ok) : 0;
            if (!ok || port <= 0 || port > 65535)
                return fail(QStringLiteral("--tcp: ожидается АДРЕС:ПОРТ, получено ") + value);
            choice = {TLinkChoice::Kind::Tcp, value.left(colon), QString::number(port), {}};
        } else {
            if (value.isEmpty())
                return fail(QStringLiteral("--port: пустое имя порта"));
            choice = {TLinkChoice::Kind::Port, {}, {}, value};
        }
    }
    return choice;
}

// ---------------------------------------------------------------- wiring

TExchange::TExchange(TDeviceImage& image, TEventStore& events, TEventDecoder& decoder, TAccess& access,
    const QString& homeDir, QObject* parent)
    : QObject(parent)
    , image_(image)
    , events_(events)
    , decoder_(decoder)
    , access_(access)
    , homeDir_(homeDir)
    , link_(std::make_unique<TLink_mb>(homeDir))
    , Req_def(std::make_unique<TReq_mb>(link_.get()))
    , Req_rdEvent(std::make_unique<TReq_mb>(link_.get()))
    , Req_rdFRAM(std::make_unique<TReq_mb>(link_.get()))
    , Req_wrFRAM(std::make_unique<TReq_mb>(link_.get()))
    , Req_rdOsc(std::make_unique<TReq_mb>(link_.get()))
{
    wireLink();
}

TExchange::~TExchange()
{
    // Descriptors go first, so no queued entry keeps a callback into this object.
    Req_def.reset();
    Req_rdEvent.reset();
    Req_rdFRAM.reset();
    Req_wrFRAM.reset();
    Req_rdOsc.reset();
    if (savedTcp_) {
        link_->TCPADDR = savedTcp_->first;
        link_->TCPPORT = savedTcp_->second;
    }
    link_->OnEvent_Err = {};
    link_->OnEmptyReq = {};
    link_->OnTicket = {};
    link_->OnReadingProcess = {};
    if (TRS232Port* port = link_->COMPORT()) {
        port->OnSystemFault = {};
        port->OnAfterClose = {};
    }
}

void TExchange::wireLink()
{
    link_->BAUD = LINK_BAUD;
    link_->OnEvent_Err = [this](bool& Again) { ONEVENT_ERR(Again); };
    link_->OnTicket = [this] { ONWRTICKET(); };
    link_->OnEmptyReq = [this] { EMPTYREQ(); };
    link_->OnFullReq = {}; // the link refuses the entry and logs it
    link_->OnReadingProcess = [this](uint32_t count, const QByteArray&) {
        if (async_ && !ethernet_)
            READINGPROCESS(count);
    };
    if (TRS232Port* port = link_->COMPORT()) {
        port->OnSystemFault = [this](char id, const QString& func, int code, bool warning) {
            COM_PORTSYSTEMFAULT(id, func, code, warning);
        };
        port->OnAfterClose = [this](bool noError) { PORTCLOSED(noError); };
    }
    if (TSerialTransport* serial = link_->SERIALPORT())
        serial->OnStatus = [this](TSerialStatus reason, const QString& value) { ONSTATUS_(reason, value); };
    Req_def->FDATA_REQ = [this](bool& Ok) {
        if (link_->READ_REQ().MODE == moWrite)
            ONWRPARAM(Ok);
        else
            ONRDJKI(Ok);
    };
    Req_rdEvent->FDATA_REQ = [this](bool& Ok) { ONRDEVENT(Ok); };
    Req_rdFRAM->FDATA_REQ = [this](bool& Ok) { ONRDFRAM(Ok); };
    Req_wrFRAM->FDATA_REQ = [this](bool& Ok) { ONWRFRAM(Ok); };
}

void TExchange::registerWindow(TModuleWindow* window)
{
    if (window && std::find(windows_.begin(), windows_.end(), window) == windows_.end())
        windows_.push_back(window);
}

void TExchange::unregisterWindow(TModuleWindow* window)
{
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

TModuleWindow* TExchange::window(TFormId id) const
{
    for (TModuleWindow* w : windows_)
        if (w->formId() == id)
            return w;
    return nullptr;
}

TModuleWindow* TExchange::shownOrNull(TFormId id) const
{
    TModuleWindow* w = window(id);
    return w && w->isShown() ? w : nullptr;
}

void TExchange::status(int panel, const QString& text)
{
    if (view_)
        view_->setStatusText(panel, text);
}

void TExchange::led(TLinkLed which, TLed_sost state)
{
    if (view_)
        view_->setLed(which, state);
}

TAccessUi TExchange::accessUi()
{
    TAccessUi ui;
    ui.askYesNo = [this](const QString& question) {
        return prompter_ && prompter_->askYesNo(TXT_TAKE_OUT_ACTION, question);
    };
    ui.askPassword = [this](const QString& name) {
        if (!prompter_)
            return TPasswordAnswer{name, std::nullopt};
        const TPrompter::Password p = prompter_->askPassword(name);
        return TPasswordAnswer{p.userName, p.code};
    };
    ui.showMessage = [this](const QString& text) {
        if (prompter_)
            prompter_->error(text);
    };
    return ui;
}

// ---------------------------------------------------------------- config.ini

void TExchange::OPEN_INI()
{
    QSettings ini(QDir(homeDir_).filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("main_form"));
    async_ = ini.value(QStringLiteral("asinc_mode"), false).toBool();
    extView_ = ini.value(QStringLiteral("ext_view"), false).toBool();
    sdevice_ = ini.value(QStringLiteral("com_port"), portName_).toString();
    ethernet_ = false;
}

void TExchange::CLOSE_INI()
{
    QSettings ini(QDir(homeDir_).filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("main_form"));
    // Written as 1/0, the way the file has always held its flags.
    ini.setValue(QStringLiteral("asinc_mode"), async_ ? 1 : 0);
    ini.setValue(QStringLiteral("ext_view"), extView_ ? 1 : 0);
    ini.setValue(QStringLiteral("com_port"), sdevice_);
}

void TExchange::setPortName(const QString& name)
{
    portName_ = name;
    sdevice_ = name;
    link_->PORTNAME = name;
}

// ---------------------------------------------------------------- start-up

void TExchange::START(const TLinkChoice& choice)
{
    // The port combo shows the port of "serial.ini" ("ttyUSB0" from "/dev/ttyUSB0").
    if (ports_.isEmpty()) {
        portName_.clear();
    } else {
        const qsizetype tty = link_->PORTNAME.indexOf(QLatin1String("tty"));
        portName_ = tty >= 0 ? link_->PORTNAME.mid(tty) : link_->PORTNAME;
    }
    OPEN_INI();
    if (!sdevice_.isEmpty())
        portName_ = sdevice_;

    // The command line decides for this run only; "config.ini" and
    // "serial.ini" keep what the user chose before.
    switch (choice.kind) {
    case TLinkChoice::Kind::Tcp:
        savedTcp_ = std::make_pair(link_->TCPADDR, link_->TCPPORT);
        link_->TCPADDR = choice.host;
        link_->TCPPORT = choice.port;
        ethernet_ = true;
        break;
    case TLinkChoice::Kind::Port:
        portName_ = choice.device;
        break;
    case TLinkChoice::Kind::Config:
        break;
    }

    applyMode();
    openLink(); // once, on the chosen port
    link_->SETTIMERPOLLING(POLLING_MS);
    link_->SET_LINK(true);
    aRead();
    if (view_) {
        view_->hideProgress();
        view_->setProgressLabel(QString());
    }
}

// ---------------------------------------------------------------- connect

void TExchange::applyMode()
{
    if (ethernet_)
        link_->SETMODE_IO(IOTCP);
    else
        link_->SETMODE_IO(async_ ? IOEVENTS : IONORMAL);
}

void TExchange::ALINKEXECUTE()
{
    if (open_)
        closeLink(false);
    else
        openLink();
}

void TExchange::CONNECT(bool ethernet)
{
    if (open_)
        closeLink(false);
    ethernet_ = ethernet;
    applyMode();
    openLink();
}

void TExchange::aLinkModeAsync()
{
    // Switching the port mode only closes the port; the user connects again.
    async_ = !async_;
    if (open_)
        closeLink(false);
    applyMode();
}

void TExchange::openLink()
{
    link_->SET_LINK(false);
    image_.LINKED_OLD = false;
    open_ = false;
    const bool tcp = link_->MODE_IO() == IOTCP;
    const QString closedHint = tcp ? QStringLiteral("Tcp порт закрыт") : QStringLiteral("COM порт закрыт");
    auto failed = [&](const QString& text) {
        try {
            link_->CLOSE_COM();
        } catch (const std::exception&) { }
        status(0, text);
        if (view_)
            view_->linkChanged(TXT_CONNECT, closedHint, false);
        led(TLinkLed::led_ser, GRAY_LED);
    };
    try {
        if (tcp) {
            const bool ok = link_->SETUP_COM();
            if (!ok || link_->TCP_LASTERROR() != 0) {
                QString text = link_->TCP_LASTERRORTEXT();
                if (text.isEmpty())
                    text = link_->LAST_OPEN_ERROR().TEXT;
                failed(text);
                return;
            }
            status(0,
                QStringLiteral("TCP : порт=") + QString::number(link_->TCP_PEERPORT()) + QStringLiteral(", адрес=") +
                    link_->TCP_PEERADDRESS());
            if (view_)
                view_->linkChanged(TXT_DISCONNECT, QStringLiteral("TCP порт открыт"), true);
        } else {
            if (portName_.isEmpty()) {
                if (prompter_)
                    prompter_->error(TXT_NO_PORTS);
                status(0, TXT_NO_PORTS);
                return;
            }
            if (!link_->SETUP_COM(portName_) || !link_->ISOPEN()) {
                const TLinkError& e = link_->LAST_OPEN_ERROR();
                const QString text = e.TEXT + QStringLiteral(", Code= ") + QString::number(e.CODE);
                failed(text);
                if (prompter_)
                    prompter_->error(text);
                return;
            }
            QString settings;
            if (async_ && link_->COMPORT())
                settings = link_->COMPORT()->INFOPORTSETTINGS();
            else
                settings = portName_ + QLatin1Char(' ') + QString::asprintf("%d/8-E-2", int(link_->BAUD));
            status(0, QStringLiteral("подключён COM порт ") + settings);
            if (view_)
                view_->linkChanged(TXT_DISCONNECT, QStringLiteral("COM порт открыт"), true);
            link_->SETMODE_IO_SER(async_ ? IOEVENTS : IONORMAL);
        }
    } catch (const std::exception& e) {
        const QString text = QString::fromLocal8Bit(e.what());
        failed(text);
        if (prompter_)
            prompter_->error(text);
        return;
    }
    link_->SETMODEBYTEADDRESS(2);
    link_->SETMODEBYTECOUNT(2);
    link_->SETTIMERPOLLING(POLLING_MS);
    link_->SET_LINK(true);
    led(TLinkLed::led_ser, GREEN_LED);
    open_ = true;
}

void TExchange::closeLink(bool fault)
{
    link_->SET_LINK(false);
    image_.LINKED = false;
    image_.LINKED_OLD = false;
    image_.FLAG_READ_PARAM = false;
    open_ = false;
    try {
        link_->CLOSE_COM();
    } catch (const std::exception& e) {
        status(0, QString::fromLocal8Bit(e.what()));
    }
    if (link_->MODE_IO() == IOTCP) {
        status(0, QStringLiteral("Отключён TCP клиент"));
        if (view_)
            view_->linkChanged(TXT_CONNECT, QStringLiteral("Tcp порт закрыт"), false);
    } else {
        status(0, QStringLiteral("COM порт отключён"));
        if (view_)
            view_->linkChanged(TXT_CONNECT, QStringLiteral("COM порт закрыт"), false);
    }
    led(TLinkLed::led_ser, GRAY_LED);
    if (fault)
        led(TLinkLed::led_link, RED_LED);
}

void TExchange::PORTCLOSED(bool NoError)
{
    // A close this controller asked for has already been handled; any other
    // close (a fault, an unplugged adapter) leaves the link disconnected.
    (void)NoError;
    if (open_)
        closeLink(true);
}

void TExchange::COM_PORTSYSTEMFAULT(char IdThread, const QString& FuncName, int SysErrCode, bool OnlyWarning)
{
    QString text = QStringLiteral("IdThread : ") + QChar::fromLatin1(IdThread) + QStringLiteral(", FuncName : ") +
        FuncName + QStringLiteral(", SysErrCode : ") + QString::number(SysErrCode);
    if (OnlyWarning)
        text += QStringLiteral(", OnlyWarning");
    status(0, text);
}

void TExchange::READINGPROCESS(uint32_t count)
{
    status(2, QStringLiteral("Чтение : %1 байт").arg(count, 3, 10, QLatin1Char('0')));
}

void TExchange::ONSTATUS_(TSerialStatus reason, const QString& value)
{
    if (ethernet_)
        return;
    switch (reason) {
    case ssClose:
        status(2, QStringLiteral("SerialClose"));
        image_.LINKED = false;
        led(TLinkLed::led_link, RED_LED);
        if (view_)
            view_->serialClosed();
        break;
    case ssConnect:
        status(2, QStringLiteral("Connect"));
        break;
    case ssReadCount:
        if (!value.trimmed().isEmpty())
            status(2, QStringLiteral("Чтение, байт : ") + value.trimmed());
        break;
    case ssWriteCount:
        break;
    }
}

void TExchange::setSerLog(bool shown)
{
    if (shown) {
        link_->SET_LINK(false);
        image_.LINKED_OLD = false;
        led(TLinkLed::led_link, RED_LED);
    } else {
        link_->SET_LINK(true);
        led(TLinkLed::led_link, GRAY_LED);
    }
}

// ---------------------------------------------------------------- queueing

bool TExchange::queue(TReq_mb& req, const QString& id, const TReqArgs& args)
{
    return SET_REQ_BY_ID(req, id, args) && req.WRITE_REQUEST();
}

bool TExchange::queueRead(const QString& id, const TReqArgs& args)
{
    return queue(*Req_def, id, args);
}

bool TExchange::queueWrite(const QString& id, const QByteArray& payload, const TReqArgs& args)
{
    if (!queue(*Req_def, id, args))
        return false;
    pendingWrites_.push_back({id, payload});
    return true;
}

QByteArray TExchange::commandPayload(uint8_t third) const
{
    return QByteArray("\xFE\x0D", 2) + char(third);
}

void TExchange::aRead()
{
    queueRead(QStringLiteral("rdContext"), {.VERS_PO_PUI = image_.VERS_PO_PUI});
    for (const char* id : {"rdJKI", "rdVerPui", "rdContextPui", "rdRevPui", "rdRevBu", "rdFormular"})
        queueRead(QLatin1String(id));
}

void TExchange::READ_BLOCK(const QString& id)
{
    if (!image_.LINKED || !queueRead(id))
        return;
    if (const int step = readStep(id); step > 0 && view_)
        view_->setProgress(step, 14);
}

bool TExchange::takeOutForWrite()
{
    const uint8_t mode = image_.CONTEXT.MODE.SUPER;
    const TTakeOut r = VIVOD_DLG(access_, mode, image_.SUSERNAME, accessUi(),
        [this] { queueWrite(QStringLiteral("wrSetIdle"), commandPayload(image_.GET_STATE_BTN())); });
    // While the terminal is in work a settings write waits for the take-out;
    // in the other modes the write follows whatever the dialog answered.
    return mode != MODE_VVEDEN || r == TTakeOut::QUEUED;
}

void TExchange::WRITE_BLOCK(const QString& id)
{
    const TWriteRule* rule = findWriteRule(id);
    const TReqDef* def = FIND_REQ(id);
    if (!image_.LINKED || !rule || !def)
        return;
    QByteArray data;
    QString why;
    TModuleWindow* w = window(rule->form);
    if (!w || !w->pack(id, data, &why) || data.size() != def->COUNT_BYTE) {
        if (why.isEmpty())
            why = QStringLiteral("Нет данных для записи : id=") + id;
        if (prompter_)
            prompter_->error(why);
        else
            status(0, why);
        return;
    }
    if (!takeOutForWrite())
        return;
    queueWrite(id, data);
}

void TExchange::aWriteClock()
{
    if (!image_.LINKED)
        return;
    const QDateTime t = now();
    TClock c;
    c.MSEC = uint16_t(t.time().msec());
    c.SEC = uint8_t(t.time().second());
    c.MIN = uint8_t(t.time().minute());
    c.HOUR = uint8_t(t.time().hour());
    c.DAY = uint8_t(t.date().day());
    c.MONTH = uint8_t(t.date().month());
    c.YEAR = uint8_t(std::clamp(t.date().year() - 2000, 0, 255));
    QByteArray data(TClock::SIZE, '\0');
    c.store(reinterpret_cast<uint8_t*>(data.data()));
    queueWrite(QStringLiteral("wrClock"), data);
}

void TExchange::aVvod()
{
    if (image_.LINKED)
        queueWrite(QStringLiteral("wrSetWork"), commandPayload(image_.GET_STATE_BTN()));
}

void TExchange::aVivod()
{
    if (!image_.LINKED)
        return;
    VIVOD_DLG(access_, image_.CONTEXT.MODE.SUPER, image_.SUSERNAME, accessUi(),
        [this] { queueWrite(QStringLiteral("wrSetIdle"), commandPayload(image_.GET_STATE_BTN())); });
}

void TExchange::aTest()
{
    if (image_.LINKED)
        queueWrite(QStringLiteral("wrSetTest"), commandPayload(image_.GET_STATE_BTN()));
}

void TExchange::aSetControl()
{
    if (image_.LINKED)
        queueWrite(QStringLiteral("wrSetControl"), commandPayload(image_.GET_STATE_BTN()));
}

void TExchange::aWriteTailEvent()
{
    queueWrite(QStringLiteral("wrEventTail"), commandPayload(image_.TAILEVENT));
}

void TExchange::ON_OFF_BTN(int tag, bool on)
{
    image_.MODE_BTN = uint8_t(std::clamp(tag, 0, 255));
    if (on)
        aVvod();
    else
        aVivod();
}

bool TExchange::EXECUTE(const QString& actionName)
{
    for (const TActionId& a : BLOCK_ACTIONS) {
        if (actionName != QLatin1String(a.action))
            continue;
        const QString id = QLatin1String(a.id);
        if (id.startsWith(QLatin1String("rd")))
            READ_BLOCK(id);
        else
            WRITE_BLOCK(id);
        return true;
    }
    static const std::pair<const char*, void (TExchange::*)()> others[] = {
        {"aLink", &TExchange::ALINKEXECUTE},
        {"aLinkModeAsync", &TExchange::aLinkModeAsync},
        {"aRead", &TExchange::aRead},
        {"aWriteClock", &TExchange::aWriteClock},
        {"aVvod", &TExchange::aVvod},
        {"aVivod", &TExchange::aVivod},
        {"aTest", &TExchange::aTest},
        {"aSetControl", &TExchange::aSetControl},
        {"aWriteTailEvent", &TExchange::aWriteTailEvent},
        {"aReadEvent", &TExchange::aReadEvent},
        {"aReadRouter", &TExchange::aReadRouter},
        {"aReadParamTchOut", &TExchange::aReadParamTchOut},
        {"aWriteRouter", &TExchange::aWriteRouter},
        {"aWriteParamTchOut", &TExchange::aWriteParamTchOut},
        {"aReadParamAll", &TExchange::aReadParamAll},
        {"aReadAll", &TExchange::aReadAll},
        {"aReadEventAll", &TExchange::aReadEventAll},
    };
    for (const auto& [name, fn] : others) {
        if (actionName == QLatin1String(name)) {
            (this->*fn)();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- enabling

bool TExchange::ENABLED(const QString& a) const
{
    const bool linked = image_.LINKED;
    const uint8_t super = image_.CONTEXT.MODE.SUPER;
    if (isOneOf(a, {"aReadAll", "aReadParamAll"}))
        return !timer2Running_;
    if (isOneOf(a, {"aWriteParam", "aWriteParamPui", "aWriteParamVh", "aWriteRouter", "aTest"}))
        return linked && super == MODE_VIVEDEN;
    if (isOneOf(a,
            {"aWriteParamOkIn", "aWriteParamOkOut", "aWriteParamOkSerOut", "aWriteParamDkIn", "aWriteParamDkOut",
                "aWriteParamDkSerOut", "aWriteParamTchIn", "aWriteParamTchOut", "aWriteParamKd", "aVvod"}))
        return linked && super != MODE_VVEDEN;
    if (a == QLatin1String("aVivod"))
        return linked && super != MODE_VIVEDEN;
    if (a.startsWith(QLatin1String("aRead")) || isOneOf(a, {"aWriteTailEvent", "aWriteClock", "aSetControl"}))
        return linked;
    return true;
}

// ---------------------------------------------------------------- polling

void TExchange::EMPTYREQ()
{
    if (image_.FLAG_NEED_SAVE_ALL && image_.LINKED) {
        image_.FLAG_NEED_SAVE_ALL = false;
        aReadAll();
    }
    aRead();
    const bool journalStage = image_.STAGE_REQ >= ST_EV_0 && image_.STAGE_REQ <= ST_EV_2;
    if (window(TFormId::event) || image_.FLAG_SAVE_ALL || journalStage)
        aReadEvent();
    // The command receiver's window polls whenever it exists, the others while shown.
    if (TModuleWindow* w = window(TFormId::pa_prm))
        w->queueOwnPolls();
    for (TModuleWindow* w : windows_)
        if (w->formId() != TFormId::pa_prm && w->isShown())
            w->queueOwnPolls();
}

// ---------------------------------------------------------------- answers

void TExchange::ONRDJKI(bool& Ok)
{
    Ok = false;
    const TRequest_bus e = link_->READ_REQ();
    const int n = link_->LENGTH_DATA_PRM();
    if (n > MAX_ANSWER)
        return;
    uint8_t data[MAX_ANSWER + 1] = {};
    for (int i = 0; i < n; ++i)
        data[i] = link_->READDATA(uint16_t(i));

    if (e.ID.startsWith(QLatin1String("rdParam_boi"))) {
        boiAnswer(e, data, n);
        return;
    }
    const TReadRule* rule = findReadRule(e.ID);
    if (!rule)
        return;
    const int minLen = rule->minLen < 0 ? int(e.COUNT_BYTE) : rule->minLen;
    if (n < std::max(minLen, 1) || n > rule->maxLen)
        return; // not the whole answer, or more than its record: nothing is taken

    int slot = -1;
    if (const TReqDef* def = FIND_REQ(e.ID)) {
        if (def->RULE == TStationRule::RACK_SLOT)
            slot = e.ADRESS - *RACK_STATION(0);
        else if (def->RULE == TStationRule::BMK_SLOT)
            slot = e.ADRESS - *BMK_STATION(0);
    }
    rule->store(image_, data, n, slot);

    const QString& id = e.ID;
    if (id == QLatin1String("rdContext")) {
        if (view_)
            view_->refreshContext();
        image_.LINKED = true;
        if (!image_.LINKED_OLD) {
            image_.LINKED_OLD = true;
            aReadParam();
            if (view_)
                view_->showTree();
            if (!image_.FLAG_CANCELED_SAVE_ALL && !timer2Running_) {
                timer2Running_ = true;
                if (view_)
                    view_->startSavePromptTimer();
            }
        }
    } else if (id == QLatin1String("rdJKI")) {
        if (view_)
            view_->refreshJki(QByteArray(reinterpret_cast<const char*>(data), 80));
    } else if (isOneOf(id, {"rdVerPui", "rdRevPui", "rdRevBu"})) {
        if (view_)
            view_->refreshVersions();
    } else if (id == QLatin1String("rdFormular")) {
        bool changed = false;
        for (size_t i = 0; i < N_SLOTS; ++i) {
            if (image_.GETFORMULARS[i] != image_.TMPFORMULARS[i]) {
                image_.TMPFORMULARS[i] = image_.GETFORMULARS[i];
                changed = true;
            }
        }
        if (changed && view_)
            view_->refreshFormulars();
    } else if (id == QLatin1String("rdParam")) {
        image_.FLAG_READ_PARAM = true;
    }

    for (int i = 0; i < rule->nShow; ++i) {
        TModuleWindow* w = window(rule->show[size_t(i)].form);
        if (!w)
            continue;
        w->refresh(id);
        if (rule->show[size_t(i)].text)
            w->setStatusText(1, QString::fromUtf8(rule->show[size_t(i)].text));
        if (rule->moduleBlock)
            w->hideProgress();
    }
    if (rule->moduleBlock && view_)
        view_->hideProgress();
    if (id == QLatin1String("rdParamTchPrm"))
        queueRead(QStringLiteral("rdContextPrm"));

    led(TLinkLed::led_link, GREEN_LED);
    led(TLinkLed::led_read, GREEN_LED);
    stageAnswer(id);
}

void TExchange::ONWRPARAM(bool& Ok)
{
    const TRequest_bus e = link_->READ_REQ();
    // The payload was fixed when the write was queued; writes leave in order.
    auto it = std::find_if(
        pendingWrites_.begin(), pendingWrites_.end(), [&](const TPendingWrite& p) { return p.id == e.ID; });
    if (it == pendingWrites_.end() || it->data.size() != e.COUNT_BYTE) {
        Ok = false; // nothing to send: the write is dropped
        if (it != pendingWrites_.end())
            pendingWrites_.erase(it);
        return;
    }
    for (int i = 0; i < e.COUNT_BYTE; ++i)
        link_->WRITEDATA(uint16_t(i), uint8_t(it->data[i]));
    pendingWrites_.erase(it);
    Ok = true;
    led(TLinkLed::led_write, BLUE_LED);

    if (const TWriteRule* rule = findWriteRule(e.ID); rule && view_) {
        view_->setProgress(rule->step, 14);
    } else if (e.ID == QLatin1String("wrClock") && view_) {
        view_->setProgress(1, 1);
    } else if (e.ID == QLatin1String("wrEventTail")) {
        if (view_)
            view_->setProgress(1, 1);
        if (TModuleWindow* w = window(TFormId::event))
            w->setProgress(1, 1);
    }
}

void TExchange::ONWRTICKET()
{
    const TRequest_bus e = link_->READ_REQ();
    const QString& id = e.ID;
    led(TLinkLed::led_write, GRAY_LED);
    if (TModuleWindow* w = window(TFormId::bmk_context))
        w->ticket(id, e.CODE_FUNC);

    auto show = [this](TFormId form, int panel, const QString& text, bool hide) {
        if (TModuleWindow* w = window(form)) {
            w->setStatusText(panel, text);
            if (hide)
                w->hideProgress();
        }
    };

    if (e.CODE_FUNC == WRITE_HOST_CONTROL_REG) {
        if (isOneOf(id, {"wrOffTest", "wrTest1", "wrTest2", "wrTest3"})) {
            if (TModuleWindow* w = window(TFormId::pa_prd))
                w->ticket(id, e.CODE_FUNC);
        } else if (id == QLatin1String("wrControlReg_ta_ats")) {
            show(TFormId::ta_ats, 1, QStringLiteral("Записаны регистры теста блока TA-ATS"), false);
        } else if (id == QLatin1String("wrControlReg_vch1")) {
            show(TFormId::vch1, 1, QStringLiteral("Записаны регистры теста блока ВЧ1"), false);
        } else if (id == QLatin1String("wrSetControl")) {
            status(0, QStringLiteral("Чтение теста"));
        }
        return;
    }

    if (const TWriteRule* rule = findWriteRule(id)) {
        show(rule->form, 1, QString::fromUtf8(rule->text), true);
        if (rule->markSave)
            image_.FLAG_SAVE_PARAM = true;
        if (view_)
            view_->hideProgress();
        return;
    }
    if (isOneOf(id, {"wrRouter", "wrParamTchPrd"})) {
        pagedWriteTicket(e);
        return;
    }

    // Interface blocks: the slot is the one the confirmed write went to.
    static const std::pair<const char*, std::pair<TFormId, const char*>> blockTexts[] = {
        {"wrParam_in", {TFormId::in, "Записаны параметры блока ВХ"}},
        {"wrParam_in16", {TFormId::in16, "Записаны параметры блока ВХ16_"}},
        {"wrParam_out", {TFormId::out, "Записаны параметры блока ВЫХ"}},
        {"wrParam_out16", {TFormId::out16, "Записаны параметры блока ВЫХ16_"}},
    };
    for (const auto& [name, target] : blockTexts) {
        if (id == QLatin1String(name)) {
            const int slot = e.ADRESS - *RACK_STATION(0);
            show(target.first, 1, QString::fromUtf8(target.second) + QString::number(slot + 1), true);
            return;
        }
    }
    static const std::pair<const char*, std::pair<TFormId, const char*>> fixedTexts[] = {
        {"wrParam_sign", {TFormId::sign, "Записаны параметры блока СИГН"}},
        {"wrParam_sdh", {TFormId::sdh, "Записаны параметры блока SDH"}},
        {"wrParam_mmo", {TFormId::mmo, "Записаны параметры блока MMO"}},
        {"wrParam_ta_ats", {TFormId::ta_ats, "Записаны параметры блока TA-ATS"}},
    };
    for (const auto& [name, target] : fixedTexts) {
        if (id == QLatin1String(name)) {
            show(target.first, 1, QString::fromUtf8(target.second), false);
            return;
        }
    }
    if (id == QLatin1String("wrNchs_buk")) {
        show(TFormId::pa_prm, 0, QStringLiteral("Сброс ошибок НЧС"), false);
    } else if (isOneOf(id, {"wrParam_boi_1", "wrParam_boi_2", "wrParam_boi_dop"})) {
        if (image_.COUNT_WR_TCH == 0)
            show(TFormId::boi, 1, QStringLiteral("Записаны данные ") + id + QStringLiteral(" блока БОИ"), false);
    } else if (id == QLatin1String("wrContext_boi")) {
        show(TFormId::boi, 1, QStringLiteral("Сброс ламп блока БОИ"), true);
    } else if (id == QLatin1String("wrClock")) {
        status(1, QStringLiteral("Выполнена синхронизация часов"));
        if (view_)
            view_->hideProgress();
    } else if (id == QLatin1String("wrSetTest")) {
        status(1, QStringLiteral("Установлен тест"));
    } else if (id == QLatin1String("wrSetIdle")) {
        status(0, QStringLiteral("Выведен"));
    } else if (id == QLatin1String("wrEventTail")) {
        if (image_.TAILEVENT == 1)
            show(TFormId::event, 1, QStringLiteral("Чтение всех событий"), false);
        if (TModuleWindow* w = window(TFormId::event))
            w->hideProgress();
        if (view_)
            view_->hideProgress();
        if (image_.STAGE_REQ == ST_EV_1 && stageWait_.stage == ST_EV_1)
            stageWait_.tailConfirmed = true;
    }
}

// ---------------------------------------------------------------- failures

void TExchange::ONEVENT_ERR(bool& Again)
{
    Again = false;
    const TRequest_bus e = link_->READ_REQ();
    const QString& id = e.ID;
    image_.LINKED = false;
    image_.LINKED_OLD = false;
    image_.FLAG_READ_PARAM = false;
    led(TLinkLed::led_link, RED_LED);

    // An error of the serial or socket layer, caught in the link's tick, is
    // the last line the link logged before reporting the failure.
    const QStringList& log = link_->GETSTRLIST();
    if (!log.isEmpty() && log.last().startsWith(LOG_TRANSPORT_FAULT))
        status(2, log.last().mid(3).trimmed());

    // The transport itself went away (a blocking port or socket failing).
    if (open_ && !link_->ISOPEN()) {
        closeLink(true);
        if (image_.STAGE_REQ != ST_NONE)
            abortReadAll();
        return;
    }

    // Reads that are retried up to a bound; the count is shown either way.
    struct TRetry {
        uint8_t func;
        const char* id;
        int32_t TDeviceImage::*counter;
        TFormId form;
        int bound;
    };
    static const TRetry retries[] = {
        {READ_DATA_DSP_DM, "rdOscPrd", &TDeviceImage::CNT_ERR_PRD, TFormId::pa_prd, 5},
        {READ_DATA_DSP_DM, "rdOscPrm", &TDeviceImage::CNT_ERR_PRM, TFormId::pa_prm, 5},
        {READ_DATA_DSP_DM, "rdOscPrm_bmk", &TDeviceImage::CNT_ERR_PRM_BMK, TFormId::bmk_pa_prm, 40},
        {READ_DATA_HOST_EEPROM, "rdParam_bmk", &TDeviceImage::CNT_ERR_BMK, TFormId::bmk_param, 5},
        {READ_DATA_HOST_EEPROM, "rdParamBmkPrm", &TDeviceImage::CNT_ERR_BMK, TFormId::bmk_prm, 5},
        {READ_DATA_HOST_EEPROM, "rdParamBmkPrd", &TDeviceImage::CNT_ERR_BMK, TFormId::bmk_prd, 5},
        {READ_DATA_HOST_EEPROM, "rdParam_vch2", &TDeviceImage::CNT_ERR_, TFormId::vch2, 5},
        {READ_DATA_HOST_EEPROM, "rdParam_vch1", &TDeviceImage::CNT_ERR_, TFormId::vch1, 5},
        {READ_DATA_HOST_EEPROM, "rdParam_um", &TDeviceImage::CNT_ERR_, TFormId::um, 5},
    };
    const bool ofStage = failedOfStage(id);
    for (const TRetry& r : retries) {
        if (e.CODE_FUNC != r.func || id != QLatin1String(r.id))
            continue;
        const int count = ++(image_.*r.counter);
        if (TModuleWindow* w = window(r.form))
            w->setStatusText(0, errorText(count, id));
        if (count < r.bound) {
            if (ofStage)
                performStage(false); // the stage asks once more
            else if (TModuleWindow* w = window(r.form))
                w->repeatRequest(id);
            return;
        }
        break;
    }

    if (e.MODE == moWrite) {
        status(0, errorText(1, id));
        if (view_)
            view_->hideProgress();
        if (isOneOf(id, {"wrRouter", "wrParamTchPrd"}))
            pagedWriteFailed(id);
        else if (const TWriteRule* rule = findWriteRule(id); rule && window(rule->form))
            window(rule->form)->hideProgress();
    }
    if (ofStage)
        abortReadAll();
}

bool TExchange::failedOfStage(const QString& id) const
{
    const int stage = image_.STAGE_REQ;
    if (stage == ST_NONE || stageWait_.stage != stage)
        return false;
    if (id == stageWait_.id)
        return true;
    // The parts of a БОИ block and the journal's own requests belong to their stage too.
    if (stage >= ST_SLOT0 && stage <= ST_SLOT7 && boiRead_.slot >= 0)
        return id.startsWith(QLatin1String("rdParam_boi"));
    return stage == ST_EV_1 && id == QLatin1String("wrEventTail");
}
