/*
 * Shows and edits the transmitter's frequencies and the spectrum type of its two channels.
 * REFRESH_PARAM unpacks the stored block into shown_ and then into the controls; stateShown
 * collects the controls back over a copy of shown_, and writeParam packs that for sending. Each
 * channel has a check box and a radio group for the same fact, and channelChanged keeps them, and
 * channel 1's picture, in agreement.
 */
#include "auxiliary/windows/bmk_prd_form.h"
#include "auxiliary/bmk_prd_prm.h"
#include "auxiliary/windows/bmk_bands_view.h"
#include "auxiliary/windows/bmk_commands.h"
#include "exchange/exchange.h"
#include "model/device_image.h"
#include "modules/windows/block_controls.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

Tbmk_prd_form::Tbmk_prd_form(TExchange& ex, QWidget* parent)
    : TBlockForm(ex, TFormId::bmk_prd, QStringLiteral("БМК ПРД"), QStringLiteral("aCloseBmkPrd"), parent)
    , image_(ex.image())
    , shown_(std::make_unique<TBmkPrdState>())
{
    setObjectName(QStringLiteral("bmk_prd_form"));
    // Queues the window's own read again when the link permits a retry. Other failed requests are
    // left alone.
    formLink().onFailed = [this](const QString& id, int, int, bool retry) {
        if (retry && id == QLatin1String("rdParamBmkPrd"))
            readBlock(TBlockId::ParamBmkPrd);
    };
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    auto* gbFreq = new QGroupBox(QStringLiteral("Частоты"), central);
    auto* ff = new QFormLayout(gbFreq);
    auto edit = [gbFreq](const char* name) {
        auto* ed = new QLineEdit(gbFreq);
        ed->setObjectName(QString::fromLatin1(name));
        ed->setMaximumWidth(120);
        return ed;
    };
    edFprd = edit("edFprd");
    edFp1 = edit("edFp1");
    edFp2 = edit("edFp2");
    ff->addRow(BMK_PRD_FPRD_CAPTION, edFprd);
    ff->addRow(BMK_PRD_FP1_CAPTION, edFp1);
    ff->addRow(BMK_PRD_FP2_CAPTION, edFp2);
    v->addWidget(gbFreq);

    auto* channels = new QHBoxLayout;
    // Indexes count from 0 but object names and captions from 1: ch 0 is chkInv1, rgSpectrum1 and
    // "Канал 1".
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
            auto* row = new QHBoxLayout;
            spectrum = new TBmkSpectrumView(g);
            spectrum->setObjectName(QStringLiteral("pnlSpectrum"));
            lblBand = new QLabel(g);
            lblBand->setObjectName(QStringLiteral("lblBand"));
            row->addWidget(spectrum);
            row->addWidget(lblBand);
            row->addStretch();
            gl->addLayout(row);
        }
        gl->addStretch();
        channels->addWidget(g);
        connect(chkInv[size_t(ch)], &QCheckBox::toggled, this, [this, ch] { channelChanged(ch); });
        // idClicked comes from user clicks only, so channelChanged can set the radio buttons
        // without returning here. The check box is set quietly, which is why channelChanged is
        // called explicitly afterwards. Item 1 is the inverse spectrum.
        connect(rgSpectrum[size_t(ch)]->group(), &QButtonGroup::idClicked, this, [this, ch](int id) {
            setCheckedQuietly(chkInv[size_t(ch)], id == 1);
            channelChanged(ch);
        });
    }
    v->addLayout(channels);
    v->addStretch();
    watchEdits(central, TBlockId::ParamBmkPrd);
    setCentralWidget(central);

    addBlockAction(
        QStringLiteral("aRdParam"), QStringLiteral("Читать параметры БМК ПРД"), QStyle::SP_ArrowDown,
        [this] {
            if (readBlock(TBlockId::ParamBmkPrd))
                setProgress(6, 14);
        },
        [this] { return linked(); });
    addBlockAction(
        QStringLiteral("aWrParam"), QStringLiteral("Записать параметры БМК ПРД"), QStyle::SP_ArrowUp,
        [this] { writeParam(); }, [this] { return ex_.canWrite(TBlockId::ParamBmkPrd); });
    ADD_BMK_WORK_ACTIONS(*this);
    // Has to follow the creation of all controls, because it fills them.
    REFRESH_PARAM();
    resize(720, 545);
}

// The radio groups are deleted by hand, and this body runs before the QWidget base destroys the
// child widgets. Being defined here, the destructor also sees the full type that shown_ points to.
Tbmk_prd_form::~Tbmk_prd_form()
{
    for (TRadioGroup* g : rgSpectrum)
        delete g;
}

QList<TBlockId> Tbmk_prd_form::openReads() const
{
    return {TBlockId::ParamBmkPrd};
}

void Tbmk_prd_form::showStored()
{
    REFRESH_PARAM();
}

// Only the transmitter block changes the values shown. A context record just has the actions'
// availability checked again.
void Tbmk_prd_form::recordChanged(TBlockId block, int)
{
    if (block == TBlockId::ParamBmkPrd)
        REFRESH_PARAM();
    else if (block == TBlockId::ContextBmk)
        updateActions();
}

// Overwrites unsaved edits with the stored block. The boxes are set quietly, so both channels are
// brought into line by the calls at the end.
void Tbmk_prd_form::REFRESH_PARAM()
{
    UNPACK_BMK_PRD(image_.PARAM_BMK_PRD, *shown_);
    setTextQuietly(edFprd, shown_->fprd);
    setTextQuietly(edFp1, shown_->fp1);
    setTextQuietly(edFp2, shown_->fp2);
    setCheckedQuietly(chkInv[0], shown_->inv1);
    setCheckedQuietly(chkInv[1], shown_->inv2);
    channelChanged(0);
    channelChanged(1);
}

// The check box is the source and the radio group follows it: checked gives item 1, unchecked item
// 0. Only channel 1, index 0, has a picture and a band label to update.
void Tbmk_prd_form::channelChanged(int ch)
{
    const bool inverse = chkInv[size_t(ch)]->isChecked();
    rgSpectrum[size_t(ch)]->setChecked(inverse ? 1 : 0);
    if (ch == 0) {
        lblBand->setText(BMK_PRD_BAND_LABEL(inverse));
        spectrum->setInverse(inverse);
    }
}

// Starts from the state last unpacked, so anything in it without a control here is passed on
// unchanged. shown_ itself is not altered by edits.
TBmkPrdState Tbmk_prd_form::stateShown() const
{
    TBmkPrdState s = *shown_;
    s.fprd = edFprd->text();
    s.fp1 = edFp1->text();
    s.fp2 = edFp2->text();
    s.inv1 = chkInv[0]->isChecked();
    s.inv2 = chkInv[1]->isChecked();
    return s;
}

void Tbmk_prd_form::writeParam()
{
    // A copy of the stored block is packed, so a refused value leaves the image as it was and
    // sends nothing.
    TParamBmkPrd p = image_.PARAM_BMK_PRD;
    if (const TPackResult r = PACK_BMK_PRD(stateShown(), p)) {
        showRefusal(*r);
        return;
    }
    const auto bytes = BMK_BLOCK_BYTES(p);
    writeBlock(TBlockId::ParamBmkPrd, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}
