/*
 * Edits the single PARAMVH record of the device image. REFRESH_PARAM() unpacks it into shown_ and
 * fills the controls; on a write, controls() lays the edits over shown_ and READ_PARAM() packs the
 * result into a buffer for sending.
 */
#include "modules/windows/vh_form.h"
#include "exchange/exchange.h"
#include "model/device_image.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

Tvh_form::Tvh_form(TExchange& ex) : TChannelForm(ex, TFormId::vh, QStringLiteral("ВХ ПРД"), QStringLiteral("aCloseVh"))
{
    setObjectName(QStringLiteral("vh_form"));
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);

    auto* duration = new QWidget(page);
    auto* f = new QFormLayout(duration);
    f->setContentsMargins(0, 0, 0, 0);
    edDelayPa_ = addNumberEdit(QStringLiteral("edDelayPa"), VH_DELAY_PA, duration);
    v->addWidget(duration);

    // Eight rows of four commands: ПА01 ПА09 ПА17 ПА25 on the first row.
    auto* delays = new QGroupBox(VH_TZKPA, page);
    auto* grid = new QGridLayout(delays);
    for (int i = 0; i < int(SIZE_PA); ++i) {
        auto* ed = new QLineEdit(delays);
        // Two digits with a leading zero: i = 0 gives edTzkPa01, i = 31 gives edTzkPa32.
        ed->setObjectName(QStringLiteral("edTzkPa%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        ed->setFixedWidth(50);
        edTzkPa_[size_t(i)] = ed;
        // Each group of eight takes two grid columns, label then edit. For i = 9 the row is 1 and
        // the column 2, so the edit lands in column 3.
        const int row = i % 8, column = 2 * (i / 8);
        grid->addWidget(new QLabel(commandText(i + 1), delays), row, column, Qt::AlignRight);
        grid->addWidget(ed, row, column + 1);
    }
    // The pairs fill columns 0 to 7; the empty column 8 takes the spare width and keeps them
    // together on the left.
    grid->setColumnStretch(8, 1);
    v->addWidget(delays);

    auto* blocked = new QGroupBox(BLOCK_CAPTION, page);
    auto* bv = new QVBoxLayout(blocked);
    paBlock_ = new TMaskChecks(QStringLiteral("paBlock"), 1, blocked);
    bv->addWidget(paBlock_);
    v->addWidget(blocked);
    v->addStretch();
    watchEdits(page, TBlockId::ParamVh);
    setCentralWidget(page);

    addFileActions();
    addReadWriteActions(TBlockId::ParamVh, QStringLiteral("Читать параметры модуля из БУ"),
        QStringLiteral("Записать параметры модуля в БУ"),
        [this] { sendPacked(TBlockId::ParamVh, [this](QByteArray& buf) { return READ_PARAM(buf); }); });
    addTakeOutAction();
    REFRESH_PARAM();
    resize(560, 560);
}

// The slot is ignored because the image holds one PARAMVH, not one per slot.
void Tvh_form::recordChanged(TBlockId block, int)
{
    if (block == TBlockId::ParamVh)
        REFRESH_PARAM();
}

void Tvh_form::REFRESH_PARAM()
{
    // shown_ must be renewed together with the controls, since controls() resolves each edit
    // against the value it was filled from.
    shown_ = TVhEditor::unpack(ex_.image().PARAMVH);
    setTextQuietly(edDelayPa_, shown_.delayPa.text);
    for (size_t i = 0; i < edTzkPa_.size(); ++i)
        setTextQuietly(edTzkPa_[i], shown_.tzkPa[i].text);
    paBlock_->setMask(shown_.blockMask);
}

TVhState Tvh_form::controls() const
{
    TVhState s = shown_;
    s.delayPa = editedText(shown_.delayPa, edDelayPa_);
    for (size_t i = 0; i < edTzkPa_.size(); ++i)
        s.tzkPa[i] = editedText(shown_.tzkPa[i], edTzkPa_[i]);
    s.blockMask = paBlock_->mask();
    return s;
}

TPackResult Tvh_form::READ_PARAM(QByteArray& buf) const
{
    TParamVh r = ex_.image().PARAMVH;
    // Packs over a copy of the stored record. On a refusal the reason is returned and buf stays
    // untouched; nullopt means buf holds the block.
    if (TPackResult refused = TVhEditor::pack(controls(), r))
        return refused;
    buf = recordBlock(r);
    return std::nullopt;
}
