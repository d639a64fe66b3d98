/*
 * Lets the user edit one stored record, PARAMKD: three numbers and six masks, three masks for each
 * channel. REFRESH_PARAM decodes the record into shown_ and the controls, controls() merges the
 * edits back over a copy of shown_, and READ_PARAM packs the outcome into a copy of the record for
 * the write action. recordChanged repeats the refresh when this record changes.
 */
#include "modules/windows/kd_form.h"
#include "exchange/exchange.h"
#include "model/device_image.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The check lists' object names, in block order.
const char* const MASK_NAMES[N_KD_MASKS] = {"clFromBu1", "clFromBu2", "clToBu1", "clToBu2", "clControl1", "clControl2"};

} // namespace

Tkd_form::Tkd_form(TExchange& ex)
    : TChannelForm(ex, TFormId::kd, QStringLiteral("Служба СВЯЗИ"), QStringLiteral("aCloseKd"))
{
    setObjectName(QStringLiteral("kd_form"));
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);

    auto* params = new QWidget(page);
    auto* f = new QFormLayout(params);
    f->setContentsMargins(0, 0, 0, 0);
    edTypeKd_ = addNumberEdit(QStringLiteral("edTypeKd"), KD_TYPEKD, params);
    edVerKd_ = addNumberEdit(QStringLiteral("edVerKd"), KD_VERKD, params);
    edKoefAru_ = addNumberEdit(QStringLiteral("edKoefAru"), KD_KOEF_ARU, params, 110);
    v->addWidget(params);

    // Channel 1 and channel 2 side by side, each with its three line masks.
    auto* channels = new QHBoxLayout;
    const auto& defs = kdMasks();
    for (int ch = 0; ch < 2; ++ch) {
        auto* g = new QGroupBox(QStringLiteral("Канал %1").arg(ch + 1), page);
        auto* h = new QHBoxLayout(g);
        for (int kind = 0; kind < 3; ++kind) {
            // masks_, MASK_NAMES and the definitions share one order, kind by kind with the
            // channels alternating. The last kind of channel 2 has kind = 2 and ch = 1, so i = 5,
            // which is clControl2; channel 1 gets 0, 2 and 4.
            const size_t i = size_t(2 * kind + ch);
            masks_[i] = new TByteChecks(QString::fromLatin1(MASK_NAMES[i]), defs[i].items, g);
            h->addWidget(masks_[i], 0, Qt::AlignTop);
        }
        h->addStretch();
        channels->addWidget(g);
    }
    channels->addStretch();
    v->addLayout(channels);
    v->addStretch();
    watchEdits(page, TBlockId::ParamKd);
    setCentralWidget(page);

    addFileActions();
    addReadWriteActions(TBlockId::ParamKd, QStringLiteral("Читать параметры службы связи из БУ"),
        QStringLiteral("Записать параметры службы связи в БУ"),
        [this] { sendPacked(TBlockId::ParamKd, [this](QByteArray& buf) { return READ_PARAM(buf); }); });
    addTakeOutAction();
    // Needs the three edits and all six check lists in place, as it writes to each of them.
    REFRESH_PARAM();
    resize(760, 420);
}

void Tkd_form::recordChanged(TBlockId block, int)
{
    if (block == TBlockId::ParamKd)
        REFRESH_PARAM();
}

void Tkd_form::REFRESH_PARAM()
{
    shown_ = TKdEditor::unpack(ex_.image().PARAMKD);
    setTextQuietly(edTypeKd_, shown_.typeKd.text);
    setTextQuietly(edVerKd_, shown_.verKd.text);
    setTextQuietly(edKoefAru_, shown_.koefAru.text);
    for (size_t i = 0; i < masks_.size(); ++i)
        masks_[i]->setMask(shown_.masks[i]);
}

TKdState Tkd_form::controls() const
{
    TKdState s = shown_;
    s.typeKd = editedText(shown_.typeKd, edTypeKd_);
    s.verKd = editedText(shown_.verKd, edVerKd_);
    s.koefAru = editedText(shown_.koefAru, edKoefAru_);
    for (size_t i = 0; i < masks_.size(); ++i)
        s.masks[i] = masks_[i]->mask();
    return s;
}

TPackResult Tkd_form::READ_PARAM(QByteArray& buf) const
{
    // buf is written after packing has succeeded; on a refusal it stays as the caller passed it
    // and the refusal is returned. Packing into a copy keeps unsent values out of the stored
    // image.
    TParamKd r = ex_.image().PARAMKD;
    if (TPackResult refused = TKdEditor::pack(controls(), r))
        return refused;
    buf = recordBlock(r);
    return std::nullopt;
}
