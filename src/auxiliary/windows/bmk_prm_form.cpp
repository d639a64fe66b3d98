/*
 * Runs the receiver's window: its settings, two alarm thresholds, and the measuring and
 * calibration of two receivers. Settings and thresholds are unpacked from the image into controls
 * and packed back over copies when written. A measurement is usable only together with the
 * firmware version from the context block, and its texts also need the coefficient kept in
 * lastRead_; showReceiver joins the three. calibrate computes a new coefficient from the typed
 * voltage and the last measurement, and a confirmed write is followed by a read that brings it
 * back through recordChanged.
 */
#include "auxiliary/windows/bmk_prm_form.h"
#include "auxiliary/bmk_prd_prm.h"
#include "auxiliary/windows/bmk_bands_view.h"
#include "auxiliary/windows/bmk_commands.h"
#include "exchange/exchange.h"
#include "model/device_image.h"
#include "modules/windows/block_controls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

// State that outlasts a single record: the thresholds as last unpacked, which writePorog uses as
// its base, and the meter, which each measurement updates and showReceiver and calibrate read.
struct Tbmk_prm_form::TShown {
    TBmkPorogState porog;
    TBmkMeter meter;
};

Tbmk_prm_form::Tbmk_prm_form(TExchange& ex, QWidget* parent)
    : TBlockForm(ex, TFormId::bmk_prm, QStringLiteral("БМК ПРМ"), QStringLiteral("aCloseBmkPrm"), parent)
    , image_(ex.image())
    , shown_(std::make_unique<TShown>())
{
    setObjectName(QStringLiteral("bmk_prm_form"));
    // Only the settings read is repeated after a failure. A lost measurement is simply replaced by
    // the next poll.
    formLink().onFailed = [this](const QString& id, int, int, bool retry) {
        if (retry && id == QLatin1String("rdParamBmkPrm"))
            readBlock(TBlockId::ParamBmkPrm);
    };
    // A written coefficient is read back: it is shown, and the next write carries its bytes.
    formLink().onWriteConfirmed = [this](const QString& id, uint8_t, int) {
        // The read ends in recordChanged, which renews lastRead_. Without it, the label and the
        // next calibration would still use the old coefficient.
        if (id == QLatin1String("wrKoef1BmkPrm"))
            readBlock(TBlockId::Koef1BmkPrm);
        else if (id == QLatin1String("wrKoef2BmkPrm"))
            readBlock(TBlockId::Koef2BmkPrm);
    };
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);

    auto* top = new QHBoxLayout;
    auto* gbMode = new QGroupBox(QStringLiteral("Приёмный тракт"), central);
    auto* mf = new QFormLayout(gbMode);
    cbMode = makeCombo(QStringLiteral("cbMode"), BMK_PRM_MODE_DEF().items, gbMode);
    mf->addRow(BMK_PRM_MODE_CAPTION, cbMode);
    rgPart = new TRadioGroup(
        QStringLiteral("rgPart"), QStringLiteral("Режимы работы приёмной части"), BMK_PRM_PART_ITEMS, gbMode);
    mf->addRow(rgPart->box());
    chkShift = new QCheckBox(BMK_PRM_SHIFT_CAPTION, gbMode);
    chkShift->setObjectName(QStringLiteral("chkShift"));
    mf->addRow(chkShift);
    cbGain1 = makeCombo(QStringLiteral("cbGain1"), BMK_PRM_GAIN_DEF().items, gbMode);
    cbGain2 = makeCombo(QStringLiteral("cbGain2"), BMK_PRM_GAIN_DEF().items, gbMode);
    mf->addRow(QStringLiteral("Ку(ВЧ)"), cbGain1);
    mf->addRow(QStringLiteral("Ку(НЧ)"), cbGain2);
    top->addWidget(gbMode, 1);
    // The part a mode names and the mode follow each other.
    connect(cbMode, &QComboBox::currentIndexChanged, this,
        [this](int i) { rgPart->setChecked(i >= 0 && i < BMK_PRM_PART_ITEMS.size() ? i : -1); });
    // A radio id is the index of the mode with the same position, and it is set quietly so the
    // choice does not bounce back. In the other direction a mode beyond the radio items passes -1:
    // with three items, for instance, mode 3 has no button of its own.
    connect(rgPart->group(), &QButtonGroup::idClicked, this, [this](int id) { setIndexQuietly(cbMode, id); });

    for (int ch = 0; ch < 2; ++ch) {
        auto* g = new QGroupBox(QStringLiteral("Канал %1").arg(ch + 1), central);
        auto* gl = new QVBoxLayout(g);
        chkInv[size_t(ch)] = new QCheckBox(BMK_INVERSE_CAPTION, g);
        chkInv[size_t(ch)]->setObjectName(QStringLiteral("chkInv%1").arg(ch + 1));
        rgSpectrum[size_t(ch)] = new TRadioGroup(
            QStringLiteral("rgSpectrum%1").arg(ch + 1), QStringLiteral("Тип спектра"), BMK_SPECTRUM_ITEMS, g);
        gl->addWidget(chkInv[size_t(ch)]);
        gl->addWidget(rgSpectrum[size_t(ch)]->box());
        if (ch == 0) {
            spectrum = new TBmkSpectrumView(g);
            spectrum->setObjectName(QStringLiteral("pnlSpectrum"));
            gl->addWidget(spectrum);
        }
        gl->addStretch();
        top->addWidget(g);
        watchEdits(g, TBlockId::ParamBmkPrm);
        // As the check box decides, a click on a radio button first changes the box quietly and
        // then calls channelChanged itself.
        connect(chkInv[size_t(ch)], &QCheckBox::toggled, this, [this, ch] { channelChanged(ch); });
        connect(rgSpectrum[size_t(ch)]->group(), &QButtonGroup::idClicked, this, [this, ch](int id) {
            setCheckedQuietly(chkInv[size_t(ch)], id == 1);
            channelChanged(ch);
        });
    }
    v->addLayout(top);
    watchEdits(gbMode, TBlockId::ParamBmkPrm);

    auto* bottom = new QHBoxLayout;
    auto* gbPorog = new QGroupBox(QStringLiteral("Пороги сигнализации"), central);
    auto* pf = new QFormLayout(gbPorog);
    edPorog1 = new QLineEdit(gbPorog);
    edPorog1->setObjectName(QStringLiteral("edPorog1"));
    edPorog2 = new QLineEdit(gbPorog);
    edPorog2->setObjectName(QStringLiteral("edPorog2"));
    pf->addRow(BMK_POROG1_CAPTION, edPorog1);
    pf->addRow(BMK_POROG2_CAPTION, edPorog2);
    auto* btnPorog = new QPushButton(QStringLiteral("Установить"), gbPorog);
    btnPorog->setObjectName(QStringLiteral("btnPorog"));
    btnPorog->setToolTip(QStringLiteral("Установить порог"));
    pf->addRow(btnPorog);
    bottom->addWidget(gbPorog);

    // Receivers are numbered from 1 in names, captions and in calibrate and showReceiver, while
    // the arrays are indexed from 0.
    for (int r = 0; r < 2; ++r) {
        auto* g = new QGroupBox(QStringLiteral("ПРМ %1").arg(r + 1), central);
        auto* gl = new QVBoxLayout(g);
        lblCoef[size_t(r)] = new QLabel(g);
        lblSensor[size_t(r)] = new QLabel(g);
        lblVoltage[size_t(r)] = new QLabel(g);
        lblCoef[size_t(r)]->setObjectName(QStringLiteral("lblCoef%1").arg(r + 1));
        lblSensor[size_t(r)]->setObjectName(QStringLiteral("lblSensor%1").arg(r + 1));
        lblVoltage[size_t(r)]->setObjectName(QStringLiteral("lblVoltage%1").arg(r + 1));
        for (QLabel* l : {lblCoef[size_t(r)], lblSensor[size_t(r)], lblVoltage[size_t(r)]})
            gl->addWidget(l);
        gl->addWidget(new QLabel(BMK_ULIN_CAPTION, g));
        edUlin[size_t(r)] = new QLineEdit(g);
        edUlin[size_t(r)]->setObjectName(QStringLiteral("edUlin%1").arg(r + 1));
        edUlin[size_t(r)]->setMaximumWidth(120);
        gl->addWidget(edUlin[size_t(r)]);
        btnCalibr[size_t(r)] = new QPushButton(QStringLiteral("Калибровать"), g);
        btnCalibr[size_t(r)]->setObjectName(QStringLiteral("btnCalibr%1").arg(r + 1));
        gl->addWidget(btnCalibr[size_t(r)]);
        gl->addStretch();
        bottom->addWidget(g);
    }
    v->addLayout(bottom);
    v->addStretch();
    setCentralWidget(central);

    auto linkedOnly = [this] { return linked(); };
    addBlockAction(
        QStringLiteral("aRdParam"), QStringLiteral("Читать параметры БМК ПРМ"), QStyle::SP_ArrowDown,
        [this] { readParam(); }, linkedOnly);
    addBlockAction(
        QStringLiteral("aWrParam"), QStringLiteral("Записать параметры БМК ПРМ"), QStyle::SP_ArrowUp,
        [this] { writeParam(); }, [this] { return ex_.canWrite(TBlockId::ParamBmkPrm); });
    QAction* porog = addBlockAction(
        QStringLiteral("aWrPorog"), QStringLiteral("Установить"), QStyle::SP_DialogApplyButton,
        [this] { writePorog(); }, linkedOnly);
    porog->setToolTip(QStringLiteral("Установить порог"));
    toolBar()->removeAction(porog); // in the menu and beside its control
    // The button triggers the action instead of calling writePorog, so menu and button share one
    // handler and one condition for being enabled.
    connect(btnPorog, &QPushButton::clicked, porog, &QAction::trigger);
    connect(porog, &QAction::changed, btnPorog, [porog, btnPorog] { btnPorog->setEnabled(porog->isEnabled()); });
    addBlockAction(
        QStringLiteral("aRdKoefPrm1"), QStringLiteral("Читать коэффициент ПРМ1"), QStyle::SP_ArrowDown,
        [this] { readBlock(TBlockId::Koef1BmkPrm); }, linkedOnly);
    addBlockAction(
        QStringLiteral("aRdIzm"), QStringLiteral("Читать измеритель"), QStyle::SP_BrowserReload,
        [this] { readBlock(TBlockId::IzmBmkPrm); }, linkedOnly);
    for (int r = 1; r <= 2; ++r) {
        // Calibration needs a link, a coefficient that has been read and a known firmware version.
        // The last two change in recordChanged, which is why it calls updateActions after those
        // records.
        QAction* a = addBlockAction(
            QStringLiteral("aWrKoefPrm%1").arg(r), QStringLiteral("Калибровать ПРМ%1").arg(r),
            QStyle::SP_DialogApplyButton, [this, r] { calibrate(r); },
            [this, r] { return linked() && lastRead_[size_t(r - 1)].has_value() && firmware().has_value(); });
        toolBar()->removeAction(a); // in the menu and beside its control
        QPushButton* b = btnCalibr[size_t(r - 1)];
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        // The changed signal reports later changes only, so the initial state has to be copied
        // once by hand.
        b->setEnabled(a->isEnabled());
    }
    btnPorog->setEnabled(porog->isEnabled());
    ADD_BMK_WORK_ACTIONS(*this);
    REFRESH_PARAM();
    showReceiver(1);
    showReceiver(2);
    resize(1050, 650);
}

// The radio groups are freed explicitly, before the base class destroys the child widgets.
Tbmk_prm_form::~Tbmk_prm_form()
{
    for (TRadioGroup* g : rgSpectrum)
        delete g;
    delete rgPart;
}

const TBmkMeter& Tbmk_prm_form::meter() const
{
    return shown_->meter;
}

// A version of 0 means that no context has been received yet and gives nullopt; any other value is
// returned as it is.
std::optional<uint8_t> Tbmk_prm_form::firmware() const
{
    const uint8_t v = image_.CONTEXT_BMK.VERSION;
    return v != 0 ? std::optional<uint8_t>(v) : std::nullopt;
}

// The order matters. The version comes first if it is unknown, because a measurement arriving
// without it is not taken; the coefficients come before the measurement so that its texts can be
// worked out as soon as it arrives.
QList<TBlockId> Tbmk_prm_form::openReads() const
{
    QList<TBlockId> reads;
    if (!firmware())
        reads << TBlockId::ContextBmk;
    reads << TBlockId::ParamBmkPrm << TBlockId::PorogBmkPrm << TBlockId::Koef2BmkPrm << TBlockId::Koef1BmkPrm
          << TBlockId::IzmBmkPrm;
    return reads;
}

// If the first read is not accepted, the others are not attempted. Receiver 1's coefficient is not
// included; it has an action of its own.
void Tbmk_prm_form::readParam()
{
    if (!readBlock(TBlockId::ParamBmkPrm))
        return;
    setProgress(6, 14);
    readBlock(TBlockId::PorogBmkPrm);
    readBlock(TBlockId::Koef2BmkPrm);
}

// Refreshes from the image but does not fill lastRead_: coefficients count as read only when their
// records arrive through recordChanged.
void Tbmk_prm_form::showStored()
{
    REFRESH_PARAM();
    UNPACK_BMK_POROG(image_.POROG_BMK_PRM, shown_->porog);
    setTextQuietly(edPorog1, shown_->porog.text1);
    setTextQuietly(edPorog2, shown_->porog.text2);
    showReceiver(1);
    showReceiver(2);
}

// Measurements are polled only once the version is known, since without it recordChanged could not
// take them. A save run keeps the link to itself.
void Tbmk_prm_form::queueOwnPolls()
{
    if (linked() && !saveRunActive() && firmware())
        readBlock(TBlockId::IzmBmkPrm);
}

void Tbmk_prm_form::recordChanged(TBlockId block, int)
{
    switch (block) {
    case TBlockId::ParamBmkPrm:
        REFRESH_PARAM();
        break;
    case TBlockId::PorogBmkPrm:
        UNPACK_BMK_POROG(image_.POROG_BMK_PRM, shown_->porog);
        setTextQuietly(edPorog1, shown_->porog.text1);
        setTextQuietly(edPorog2, shown_->porog.text2);
        break;
    case TBlockId::Koef1BmkPrm:
        // The copy in lastRead_ marks the coefficient as really read, which is one of the
        // conditions for calibration, so the actions are checked again.
        lastRead_[0] = image_.KOEF1_BMK_PRM;
        showReceiver(1);
        updateActions();
        break;
    case TBlockId::Koef2BmkPrm:
        lastRead_[1] = image_.KOEF2_BMK_PRM;
        showReceiver(2);
        updateActions();
        break;
    case TBlockId::IzmBmkPrm:
        if (const auto fw = firmware()) {
            // One record updates the meter for both receivers, so both are shown again.
            BMK_METER_TAKE(image_.IZM_BMK_PRM, *fw, shown_->meter);
            showReceiver(1);
            showReceiver(2);
        } else {
            setStatusText(0, BMK_NO_VERSION);
        }
        break;
    case TBlockId::ContextBmk:
        // The coefficient texts and values depend on the firmware version, so a new context can
        // change them and can also make calibration available.
        showReceiver(1);
        showReceiver(2);
        updateActions();
        break;
    default:
        break;
    }
}

void Tbmk_prm_form::REFRESH_PARAM()
{
    TBmkPrmState s;
    UNPACK_BMK_PRM(image_.PARAM_BMK_PRM, s);
    setCheckedQuietly(chkInv[0], s.inv1);
    setCheckedQuietly(chkInv[1], s.inv2);
    setCheckedQuietly(chkShift, s.shift);
    showCombo(cbMode, BMK_PRM_MODE_DEF(), s.mode);
    // Set after the mode combo, so the button finally shows the part from the block even if
    // showing the mode has moved it.
    rgPart->setChecked(s.part);
    showCombo(cbGain1, BMK_PRM_GAIN_DEF(), s.gain1);
    showCombo(cbGain2, BMK_PRM_GAIN_DEF(), s.gain2);
    channelChanged(0);
    channelChanged(1);
}

// Built entirely from the controls. The mode and gains go through the same definitions that
// REFRESH_PARAM shows them with, so values survive the round trip.
TBmkPrmState Tbmk_prm_form::stateShown() const
{
    TBmkPrmState s;
    s.inv1 = chkInv[0]->isChecked();
    s.inv2 = chkInv[1]->isChecked();
    s.shift = chkShift->isChecked();
    s.mode = readCombo(cbMode, BMK_PRM_MODE_DEF());
    s.part = rgPart->checked();
    s.gain1 = readCombo(cbGain1, BMK_PRM_GAIN_DEF());
    s.gain2 = readCombo(cbGain2, BMK_PRM_GAIN_DEF());
    return s;
}

// Makes the radio group follow the check box. The picture belongs to channel 1 only, which is
// index 0.
void Tbmk_prm_form::channelChanged(int ch)
{
    const bool inverse = chkInv[size_t(ch)]->isChecked();
    rgSpectrum[size_t(ch)]->setChecked(inverse ? 1 : 0);
    if (ch == 0)
        spectrum->setInverse(inverse);
}

// receiver must be 1 or 2, as it selects index 0 or 1 of the arrays.
void Tbmk_prm_form::showReceiver(int receiver)
{
    const size_t i = size_t(receiver - 1);
    const std::optional<TCoefBmkPrm>& c = lastRead_[i];
    lblCoef[i]->setText(c ? BMK_COEF_TEXT(*c, firmware()) : QString());
    const int64_t q = receiver == 1 ? shown_->meter.q1 : shown_->meter.q2;
    const std::optional<double> k = c ? BMK_COEF_VALUE(*c, firmware()) : std::nullopt;
    // Without a measurement or a usable coefficient value, the sensor and voltage lines keep the
    // text they had; the coefficient line is always renewed.
    if (q != 0 && k) {
        const TBmkMeterTexts t = BMK_METER_TEXTS(q, *k);
        lblSensor[i]->setText(t.sensor);
        lblVoltage[i]->setText(t.voltage);
    }
}

// The status panel gets the text in any case; the message box appears only if the exchange has a
// prompter.
void Tbmk_prm_form::tell(const QString& text)
{
    setStatusText(0, text);
    if (TPrompter* p = ex_.prompter())
        p->error(text);
}

void Tbmk_prm_form::writeParam()
{
    // Packed over a copy, so bytes the packer does not set keep their stored values and a refusal
    // changes nothing.
    TParamBmkPrm p = image_.PARAM_BMK_PRM;
    if (const TPackResult r = PACK_BMK_PRM(stateShown(), p)) {
        showRefusal(*r);
        return;
    }
    const auto bytes = BMK_BLOCK_BYTES(p);
    writeBlock(TBlockId::ParamBmkPrm, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

void Tbmk_prm_form::writePorog()
{
    // Only the two texts are replaced; the rest of the state is what the last unpacking left
    // there.
    TBmkPorogState s = shown_->porog;
    s.text1 = edPorog1->text();
    s.text2 = edPorog2->text();
    TPorogBmkPrm p = image_.POROG_BMK_PRM;
    if (const TPackResult r = PACK_BMK_POROG(s, p)) {
        showRefusal(*r);
        return;
    }
    // store writes through a bare pointer, so the buffer must already have the record's full size.
    QByteArray b(int(TPorogBmkPrm::SIZE), '\0');
    p.store(reinterpret_cast<uint8_t*>(b.data()));
    writeBlock(TBlockId::PorogBmkPrm, b);
}

// BMK_CALIBRATE has three outcomes: no result, which ends silently; a text saying why it refused,
// which is shown to the user; or a new coefficient record, which is written to the chosen
// receiver.
void Tbmk_prm_form::calibrate(int receiver)
{
    const size_t i = size_t(receiver - 1);
    const int64_t q = receiver == 1 ? shown_->meter.q1 : shown_->meter.q2;
    const auto result = BMK_CALIBRATE(edUlin[i]->text().trimmed(), q, firmware(), lastRead_[i]);
    if (!result)
        return; // nothing measured yet
    if (const auto* why = std::get_if<QString>(&*result)) {
        tell(*why);
        return;
    }
    // std::get throws if the variant holds another type, so this must come after the refusal text
    // has been dealt with.
    const TCoefBmkPrm& c = std::get<TCoefBmkPrm>(*result);
    QByteArray b(int(TCoefBmkPrm::SIZE), '\0');
    c.store(reinterpret_cast<uint8_t*>(b.data()));
    // lastRead_ is deliberately not changed here: the new coefficient is shown only after the
    // write is confirmed and the record has been read back.
    writeBlock(receiver == 1 ? TBlockId::Koef1BmkPrm : TBlockId::Koef2BmkPrm, b);
}
