/*
 * Shows one slot's ВЧ1 block from the device image and sends its settings and test registers back.
 * Reads update the image outside these methods; showStored and recordChanged then redraw the
 * controls from it, so the window keeps no measurements of its own. Settings take a longer path:
 * REFRESH_PARAM unpacks the record into shown_ and the edits, settingsShown merges the two again,
 * and writeParam packs the result over a copy of the stored record. The test group follows the
 * block's MODE, which REFRESH_CONTEXT checks on each redraw.
 */
#include "modules/windows/vch1_form.h"
#include "auxiliary/windows/bmk_commands.h"
#include "exchange/dispatch.h"
#include "exchange/exchange.h"
#include "model/device_image.h"
#include "modules/vch_blocks.h"
#include "modules/windows/block_controls.h"
#include "modules/windows/vrxled.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Zero-filled stand-by that context() returns when the slot is out of range. It has static
// lifetime, so the reference handed out stays valid.
const TContext_vch1 NO_CONTEXT{};
constexpr uint8_t MODE_TEST_BLOCK = 4; // the block's MODE "ТЕСТ"

// Builds eight check rows numbered from first, so first = 9 gives the stem with 9 to 16. Passing
// the list as the item's parent also appends the item and gives the list ownership.
QListWidget* checkList(const QString& name, const QString& stem, int first, QWidget* parent, bool userCheckable)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    for (int i = 0; i < 8; ++i) {
        auto* it = new QListWidgetItem(stem + QString::number(first + i), l);
        // Without ItemIsUserCheckable the box is still drawn, because a check state is set below,
        // but only code can change it.
        it->setFlags(userCheckable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled);
        it->setCheckState(Qt::Unchecked);
    }
    l->setMaximumWidth(140);
    return l;
}

// Row i becomes element i, so a tick on the third row sets b[2]. Rows the list lacks stay false.
std::array<bool, 8> checked(const QListWidget* l)
{
    std::array<bool, 8> b{};
    for (int i = 0; i < 8 && i < l->count(); ++i)
        b[size_t(i)] = l->item(i)->checkState() == Qt::Checked;
    return b;
}

} // namespace

Tvch1_form::Tvch1_form(TExchange& ex, QWidget* parent)
    : TBlockForm(ex, TFormId::vch1, QStringLiteral("ВЧ1"), QStringLiteral("aCloseVch1"), parent)
    , image_(ex.image())
    , shown_(std::make_unique<TVch1Settings>())
{
    setObjectName(QStringLiteral("vch1_form"));
    // Only a failed settings read is repeated from here, and only when the link reports that a
    // retry is allowed; for other requests this handler does nothing.
    formLink().onFailed = [this](const QString& id, int, int, bool retry) {
        if (retry && id == QLatin1String("rdParam_vch1"))
            readBlock(TBlockId::ParamVch1);
    };
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);

    auto* header = new QHBoxLayout;
    lblBlock = new QLabel(central);
    lblSoftware = new QLabel(central);
    lblMode = new QLabel(central);
    lblCondition = new QLabel(central);
    lblBlock->setObjectName(QStringLiteral("lblBlock"));
    lblSoftware->setObjectName(QStringLiteral("lblSoftware"));
    lblMode->setObjectName(QStringLiteral("lblMode"));
    lblCondition->setObjectName(QStringLiteral("lblCondition"));
    for (QLabel* l : {lblBlock, lblSoftware, lblMode, lblCondition})
        header->addWidget(l);
    header->addStretch();
    v->addLayout(header);

    auto* row = new QHBoxLayout;
    auto* gbState = new QGroupBox(QStringLiteral("Состояние"), central);
    auto* sg = new QGridLayout(gbState);
    ledEeprom = new TVrxLed(gbState);
    ledEeprom->setObjectName(QStringLiteral("ledEeprom"));
    sg->addWidget(ledEeprom, 0, 0);
    sg->addWidget(new QLabel(QStringLiteral("Таблица EEPROM"), gbState), 0, 1);
    clState1 = checkList(QStringLiteral("clState1"), QStringLiteral("state_"), 1, gbState, false);
    clState2 = checkList(QStringLiteral("clState2"), QStringLiteral("state_"), 9, gbState, false);
    sg->addWidget(clState1, 1, 0, 1, 2);
    sg->addWidget(clState2, 1, 2);
    row->addWidget(gbState);

    auto* gbValues = new QGroupBox(QStringLiteral("Измерения"), central);
    auto* vv = new QVBoxLayout(gbValues);
    for (size_t i = 0; i < lblValue.size(); ++i) {
        lblValue[i] = new QLabel(gbValues);
        lblValue[i]->setObjectName(QStringLiteral("lblValue%1").arg(i));
        vv->addWidget(lblValue[i]);
    }
    vv->addStretch();
    row->addWidget(gbValues, 1);
    v->addLayout(row);

    auto* bottom = new QHBoxLayout;
    auto* gbParam = new QGroupBox(QStringLiteral("Уставки"), central);
    auto* pf = new QFormLayout(gbParam);
    // VCH1_CAPTIONS is indexed in step with edFreq, so it must hold a caption for every edit.
    for (size_t i = 0; i < edFreq.size(); ++i) {
        edFreq[i] = new QLineEdit(gbParam);
        edFreq[i]->setObjectName(QStringLiteral("edFreq%1").arg(i));
        edFreq[i]->setMaximumWidth(120);
        pf->addRow(VCH1_CAPTIONS[qsizetype(i)], edFreq[i]);
    }
    bottom->addWidget(gbParam);
    watchEdits(gbParam, TBlockId::ParamVch1);

    gbTest = new QGroupBox(QStringLiteral("Тестовое задание"), central);
    gbTest->setObjectName(QStringLiteral("gbTest"));
    auto* tg = new QGridLayout(gbTest);
    edTest = new QLineEdit(QStringLiteral("0"), gbTest);
    edTest->setObjectName(QStringLiteral("edTest"));
    edTest->setMaximumWidth(60);
    tg->addWidget(new QLabel(VCH1_TEST_CAPTION, gbTest), 0, 0);
    tg->addWidget(edTest, 0, 1);
    clTest1 = checkList(QStringLiteral("clTest1"), QStringLiteral("параметр1_"), 1, gbTest, true);
    clTest2 = checkList(QStringLiteral("clTest2"), QStringLiteral("параметр2_"), 1, gbTest, true);
    tg->addWidget(clTest1, 1, 0);
    tg->addWidget(clTest2, 1, 1);
    bottom->addWidget(gbTest);
    bottom->addStretch();
    v->addLayout(bottom);
    v->addStretch();
    setCentralWidget(central);

    auto linkedOnly = [this] { return linked(); };
    addBlockAction(
        QStringLiteral("aRdContext"), QStringLiteral("Чтение контекста ВЧ1"), QStyle::SP_BrowserReload,
        [this] { readBlock(TBlockId::ContextVch1); }, linkedOnly);
    addBlockAction(
        QStringLiteral("aRdParam"), QStringLiteral("Читать параметры ВЧ1"), QStyle::SP_ArrowDown,
        [this] {
            // Progress is set only if readBlock reports success; a read that was not accepted
            // leaves it alone.
            if (readBlock(TBlockId::ParamVch1))
                setProgress(6, 14);
        },
        linkedOnly);
    addBlockAction(
        QStringLiteral("aWrParam"), QStringLiteral("Записать параметры ВЧ1"), QStyle::SP_ArrowUp,
        [this] { writeParam(); }, [this] { return ex_.canWrite(TBlockId::ParamVch1); });
    // The condition repeats the MODE test that enables gbTest and also requires a link, so the
    // fields can be editable while the action is still unavailable.
    addBlockAction(
        QStringLiteral("aWrControlReg"), QStringLiteral("Запись регистров теста ВЧ1"), QStyle::SP_DialogApplyButton,
        [this] { writeControlReg(); }, [this] { return linked() && context().MODE == MODE_TEST_BLOCK; });
    ADD_BMK_WORK_ACTIONS(*this);

    // The first fill comes last because it dereferences the labels, lists and edits created above
    // and refreshes the actions.
    REFRESH_CONTEXT();
    REFRESH_PARAM();
    resize(760, 560);
}

// Defined where TVch1Settings is a complete type, which unique_ptr needs in order to delete
// shown_.
Tvch1_form::~Tvch1_form() = default;

// Returns a reference into the live image, not a snapshot, so a later call can see other values or
// another slot.
const TContext_vch1& Tvch1_form::context() const
{
    const int s = slot();
    return s >= 0 && size_t(s) < N_SLOTS_BMK ? image_.CONTEXT_VCH1[size_t(s)] : NO_CONTEXT;
}

QList<TBlockId> Tvch1_form::openReads() const
{
    return {TBlockId::ContextVch1, TBlockId::ParamVch1};
}

void Tvch1_form::showStored()
{
    REFRESH_CONTEXT();
    REFRESH_PARAM();
}

// The slot argument is ignored: a change in any slot redraws this window from its own slot, which
// costs a redraw but cannot show foreign data.
void Tvch1_form::recordChanged(TBlockId block, int)
{
    switch (block) {
    case TBlockId::ContextVch1:
        REFRESH_CONTEXT();
        break;
    case TBlockId::ParamVch1:
        REFRESH_PARAM();
        break;
    case TBlockId::ContextBmk:
        // No value displayed here is taken from this record, so only the availability of the
        // actions is worked out again.
        updateActions();
        break;
    default:
        break;
    }
}

void Tvch1_form::REFRESH_CONTEXT()
{
    const TVch1View view = VCH1_VIEW(context());
    lblBlock->setText(view.block);
    lblSoftware->setText(view.software);
    lblMode->setText(view.mode);
    lblCondition->setText(view.condition);
    ledEeprom->SetLed(view.eeprom);
    // Sixteen flags are split over two lists of eight: flag 11 goes to clState2, row 3, captioned
    // state_12.
    for (int i = 0; i < 16; ++i) {
        QListWidget* l = i < 8 ? clState1 : clState2;
        l->item(i % 8)->setCheckState(view.state[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    }
    for (size_t i = 0; i < lblValue.size(); ++i)
        lblValue[i]->setText(view.values[i]);
    gbTest->setEnabled(context().MODE == MODE_TEST_BLOCK);
    // Must follow every context change, since the test register action depends on MODE.
    updateActions();
}

void Tvch1_form::REFRESH_PARAM()
{
    const int s = slot();
    // With a slot out of range the default settings stay in st, so the edits and shown_ are reset
    // instead of keeping another slot's values.
    TVch1Settings st;
    if (s >= 0 && size_t(s) < N_SLOTS_BMK)
        UNPACK_VCH1(image_.PARAM_VCH1[size_t(s)], st);
    *shown_ = st;
    for (size_t i = 0; i < edFreq.size(); ++i)
        setTextQuietly(edFreq[i], st.text[i]);
}

TVch1Settings Tvch1_form::settingsShown() const
{
    // Starts from the last unpacked settings so that whatever the edits do not cover is carried
    // through; only the texts are replaced.
    TVch1Settings st = *shown_;
    for (size_t i = 0; i < edFreq.size(); ++i)
        st.text[i] = edFreq[i]->text();
    return st;
}

void Tvch1_form::writeParam()
{
    const int s = slot();
    if (s < 0 || size_t(s) >= N_SLOTS_BMK)
        return;
    // Packing works on a copy, so a refused value leaves the image as it was and nothing is sent.
    TParam_vch1 p = image_.PARAM_VCH1[size_t(s)];
    if (const TPackResult r = PACK_VCH1(settingsShown(), p)) {
        showRefusal(*r);
        return;
    }
    const auto bytes = BMK_BLOCK_BYTES(p);
    writeBlock(TBlockId::ParamVch1, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

void Tvch1_form::writeControlReg()
{
    // The result holds either a refusal or the three register bytes; the refusal is handled first,
    // so the std::get below is reached only without one.
    const auto reg = VCH1_CONTROL_REG(edTest->text(), checked(clTest1), checked(clTest2));
    if (const auto* r = std::get_if<TRefusal>(&reg)) {
        showRefusal(*r);
        return;
    }
    // The registers are queued directly and not through writeBlock, so the slot is checked here,
    // using the rule of the settings block. An empty string means no objection.
    if (const QString why = ex_.dispatch().slotRefusal(BLOCK(TBlockId::ParamVch1), slot()); !why.isEmpty()) {
        setStatusText(0, why);
        return;
    }
    const auto& b = std::get<std::array<uint8_t, 3>>(reg);
    // QByteArray copies the three bytes, so the request does not depend on the local variant after
    // this method returns.
    ex_.queueWrite(
        QStringLiteral("wrControlReg_vch1"), QByteArray(reinterpret_cast<const char*>(b.data()), 3), {.SLOT = slot()});
}
