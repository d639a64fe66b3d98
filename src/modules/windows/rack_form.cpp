/*
 * Common ground for the windows of the modules in the rack: it picks a slot, shows that slot's
 * stored records, queues reads and writes for it and builds the shared controls. What is
 * particular to a module comes through showContext, showParam and settingsPayload. A write may
 * carry a commit action, which waits in pending_ under its id and slot until the exchange reports
 * it confirmed or failed. The static helpers pair up, one filling a widget with its signals
 * blocked and one reading it back.
 */
#include "modules/windows/rack_form.h"

#include "exchange/dispatch.h"
#include "exchange/exchange.h"
#include "model/device_image.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

// Only a left click on an enabled lamp emits clicked(); the base class gets the event in any case.
void TClickLed::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && isEnabled())
        emit clicked();
    TVrxLed::mousePressEvent(e);
}

TRackForm::TRackForm(TExchange& ex, TFormId form, const QString& name, const QString& closeName, QWidget* parent)
    : TBlockForm(ex, form, name, closeName, parent), name_(name)
{
    // Writes are stored when the terminal confirms them, whatever slot the
    // window shows by then; a write that never arrived is forgotten.
    connect(&ex, &TExchange::writeConfirmed, this,
        [this](const QString& id, uint8_t, int slot) { writeConfirmed(id, slot); });
    // A read that will not be answered shows no progress.
    connect(&ex, &TExchange::linkChanged, this, [this](bool linked) {
        if (!linked)
            hideProgress();
    });
    connect(&ex, &TExchange::requestFailed, this, [this](const QString& id, int slot, int, bool) {
        for (auto it = pending_.begin(); it != pending_.end(); ++it)
            if (it->id == id && it->slot == slot) {
                // Only the first match is removed, which is the oldest, so repeated writes with
                // the same id and slot are settled one by one in the order they were queued. The
                // return is needed because erase() invalidates the iterator.
                pending_.erase(it);
                return;
            }
    });
}

// The order in WINDOW_BLOCKS is a rule here: the context block comes first and the settings block
// second, and a window needs at least these two.
TBlockId TRackForm::contextBlock() const
{
    return WINDOW_BLOCKS(formId())[0];
}

TBlockId TRackForm::paramBlock() const
{
    return WINDOW_BLOCKS(formId())[1];
}

// The mode of the control unit, not of the module in the slot. It is a reference into the image,
// so it follows each new context record.
const TCondition& TRackForm::unitMode() const
{
    return ex_.image().CONTEXT.MODE;
}

QList<TBlockId> TRackForm::openReads() const
{
    QList<TBlockId> reads;
    for (TBlockId b : WINDOW_BLOCKS(formId()))
        reads << b;
    return reads;
}

void TRackForm::opened()
{
    // A negative slot means none has been chosen yet. The first slot holding this kind of module
    // is taken: with modules in slots 2 and 5 it is 2, and with none it stays 0. This must come
    // before showStored, which shows the records of the slot.
    if (slot() < 0) {
        int chosen = 0;
        for (int s = 0; s < N_RACK_SLOTS; ++s)
            if (ex_.dispatch().slotHolds(BLOCK(paramBlock()), s)) {
                chosen = s;
                break;
            }
        setSlot(chosen);
    }
    setWindowTitle(caption());
    // The slot's stored records at once; the reads replace them as they come.
    showStored();
    TBlockForm::opened();
}

void TRackForm::showStored()
{
    showContext();
    showParam();
    setWindowTitle(caption());
}

void TRackForm::recordChanged(TBlockId block, int slot)
{
    if (block == TBlockId::Context) {
        // The control unit's modes enable the writes and the test buttons.
        showContext();
        return;
    }
    // Records of other slots are ignored, while a negative slot passes as not tied to one. The
    // unit's own context is handled before this test because it matters whichever slot is shown.
    if (slot >= 0 && slot != shownSlot())
        return;
    if (block == contextBlock()) {
        showContext();
        setWindowTitle(caption());
    } else if (block == paramBlock()) {
        showParam();
        setWindowTitle(caption());
        if (const QString text = readText(); !text.isEmpty())
            setStatusText(1, text);
    }
}

// Only the context is polled; the settings are read when the window opens or on request.
void TRackForm::queueOwnPolls()
{
    if (polled() && linked() && slot() >= 0)
        readBlock(contextBlock());
}

// An empty wrParamOn adds no condition to that of the exchange, whereas an empty wrControlOn means
// that the window gets no test register action at all.
void TRackForm::addStandardActions(
    std::function<bool()> wrParamOn, std::function<bool()> wrControlOn, std::function<void()> wrControlRun)
{
    addBlockAction(
        QStringLiteral("aRdContext"), QStringLiteral("Чтение контекста ") + name_, QStyle::SP_BrowserReload,
        [this] { readBlock(contextBlock()); }, [this] { return linked(); });
    addBlockAction(
        QStringLiteral("aRdParam"), QStringLiteral("Читать параметры ") + name_, QStyle::SP_ArrowDown,
        [this] { readSettings(); }, [this] { return linked(); });
    addBlockAction(
        QStringLiteral("aWrParam"), QStringLiteral("Записать параметры ") + name_, QStyle::SP_ArrowUp,
        [this] { writeSettings(); },
        [this, on = std::move(wrParamOn)] { return ex_.canWrite(paramBlock()) && (!on || on()); });
    if (wrControlOn)
        addBlockAction(QStringLiteral("aWrControlReg"), QStringLiteral("Запись регистров теста ") + name_,
            QStyle::SP_MediaPlay, std::move(wrControlRun),
            [this, on = std::move(wrControlOn)] { return linked() && on(); });
}

void TRackForm::readSettings()
{
    // Progress starts only if the read was accepted, as a refused one would bring no answer to end
    // it.
    if (readBlock(paramBlock()))
        setProgress(0, 1);
}

void TRackForm::writeSettings()
{
    const TPayload p = settingsPayload();
    if (const auto* r = std::get_if<TRefusal>(&p)) {
        showRefusal(*r);
        return;
    }
    // The record takes the bytes when the terminal confirms them (the controller).
    writeBlock(paramBlock(), std::get<QByteArray>(p));
}

// Returns true only if the write was queued. Without a link, with a slot that is refused or when
// the exchange declines, it returns false and commit is neither run nor remembered.
bool TRackForm::queueSlotWrite(
    const QString& id, const QByteArray& payload, const TReqArgs& args, std::function<void()> commit)
{
    if (!linked())
        return false;
    // The slot is fixed now and goes into both the request and the pending entry, so a later
    // change of the shown slot does not redirect the commit. Any SLOT given in args is
    // overwritten.
    const int s = slot();
    if (const QString why = ex_.dispatch().slotRefusal(BLOCK(paramBlock()), s); !why.isEmpty()) {
        if (TPrompter* p = ex_.prompter())
            p->error(why);
        setStatusText(0, why);
        return false;
    }
    TReqArgs a = args;
    a.SLOT = s;
    // A test signal or a write while the terminal is in work waits for the take-out.
    if (!ex_.queueWrite(id, payload, a, unitMode().SUPER == MODE_VVEDEN))
        return false;
    // Remembered only after queueWrite has accepted the request, so that no entry waits for a
    // confirmation that cannot come.
    if (commit)
        pending_.push_back({id, s, std::move(commit)});
    return true;
}

bool TRackForm::writeControlRegister(const QString& id, const std::variant<TControlReg, TRefusal>& reg)
{
    if (const auto* r = std::get_if<TRefusal>(&reg)) {
        showRefusal(*r);
        return false;
    }
    const TControlReg& bytes = std::get<TControlReg>(reg);
    // QByteArray copies the bytes, so the register need not outlive this call. No commit is
    // passed, so its confirmation changes nothing here.
    return queueSlotWrite(id, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

void TRackForm::writeConfirmed(const QString& id, int slot)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
        if (it->id == id && it->slot == slot) {
            // The action is moved out and its entry erased before it runs: a commit that queues
            // another write adds to pending_, which could invalidate the iterator.
            const std::function<void()> commit = std::move(it->commit);
            pending_.erase(it);
            commit();
            return;
        }
}

// ---------------------------------------------------------------- controls

QWidget* TRackForm::buildHeader(bool mode, bool condition)
{
    auto* w = new QWidget(this);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(4, 2, 4, 2);
    const auto label = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, w);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumWidth(150);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        h->addWidget(l);
        return l;
    };
    lblTip = label("lblTip", QStringLiteral("Блок : "));
    lblVersion = label("lblVersion", QStringLiteral("Версия ПО : "));
    // The mode and condition labels exist only if asked for; otherwise their pointers are not set
    // here, and showHeader tests them before use.
    if (mode)
        lblMode = label("lblMode", QStringLiteral("Режим : "));
    if (condition)
        lblCondition = label("lblCondition", QStringLiteral("Состояние : "));
    h->addStretch();
    return w;
}

void TRackForm::showHeader(const QString& block, const QString& version, const QString& mode, const QString& condition)
{
    lblTip->setText(block);
    lblVersion->setText(version);
    if (lblMode)
        lblMode->setText(mode);
    if (lblCondition)
        lblCondition->setText(condition);
}

QGroupBox* TRackForm::lampGroup(
    const QString& title, const QStringList& captions, std::vector<TVrxLed*>& lamps, int columns, QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(g);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < captions.size(); ++i) {
        auto* lamp = new TVrxLed(g);
        lamps.push_back(lamp);
        // Each lamp takes two grid columns, one for itself and one for its caption. With columns =
        // 2, lamp 3 goes to row 1, column 2 and its caption to column 3. Columns must not be zero.
        const int row = i / columns;
        const int col = 2 * (i % columns);
        grid->addWidget(lamp, row, col);
        grid->addWidget(new QLabel(captions[i], g), row, col + 1);
    }
    grid->setColumnStretch(2 * columns, 1);
    return g;
}

QStringList TRackForm::lampCaptions(std::span<const TLampDef> defs)
{
    QStringList out;
    for (const TLampDef& d : defs)
        out << QString::fromUtf8(d.caption);
    return out;
}

QStringList TRackForm::numbers(int first, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::number(first + i);
    return out;
}

void TRackForm::showLamps(const std::vector<TVrxLed*>& lamps, std::span<const TLed_sost> states)
{
    // Stops at the shorter of the two lists, so surplus lamps keep their state and surplus states
    // are ignored.
    for (size_t i = 0; i < lamps.size() && i < states.size(); ++i)
        lamps[i]->SetLed(states[i]);
}

QGroupBox* TRackForm::checkList(
    const QString& title, const QStringList& items, std::vector<QCheckBox*>& boxes, bool readOnly, QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(title);
    auto* grid = new QGridLayout(g);
    grid->setVerticalSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* box = new QCheckBox(items[i], g);
        // The box is closed to mouse and keyboard but not disabled, so it keeps its normal look
        // and code can still set it.
        if (readOnly) {
            // A register shown bit by bit: the user cannot change it.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
        }
        boxes.push_back(box);
        // Fills downwards, eight to a column: item 10 goes to row 2, column 1.
        grid->addWidget(box, i % 8, i / 8);
    }
    return g;
}

void TRackForm::showChecks(const std::vector<QCheckBox*>& boxes, const std::array<bool, 8>& bits)
{
    for (size_t i = 0; i < boxes.size() && i < bits.size(); ++i)
        setCheckedQuietly(boxes[i], bits[i]);
}

// Box i gives bit i, the reverse of showChecks: boxes 0 and 3 checked give 9. Boxes after the
// eighth are left out, as the result is one byte.
uint8_t TRackForm::checkedBits(const std::vector<QCheckBox*>& boxes)
{
    uint8_t bits = 0;
    for (size_t i = 0; i < boxes.size() && i < 8; ++i)
        if (boxes[i]->isChecked())
            bits = uint8_t(bits | (1u << i));
    return bits;
}

QLineEdit* TRackForm::numEdit(const QString& name, QWidget* parent, int width)
{
    auto* ed = new QLineEdit(parent);
    ed->setObjectName(name);
    ed->setMaximumWidth(width);
    return ed;
}

void TRackForm::showEdit(QLineEdit* ed, const TNumEdit& e)
{
    const QSignalBlocker quiet(ed);
    ed->setText(e.text);
}

// Only the text is replaced; the other fields of e stay as the caller set them.
void TRackForm::readEdit(const QLineEdit* ed, TNumEdit& e)
{
    e.text = ed->text();
}

QComboBox* TRackForm::makeCombo(const QString& name, const TComboDef& def, QWidget* parent)
{
    auto* cb = new QComboBox(parent);
    cb->setObjectName(name);
    cb->addItems(def.items);
    return cb;
}

void TRackForm::showCombo(QComboBox* cb, const TComboDef& def, const TComboState& s)
{
    const QSignalBlocker quiet(cb);
    const QStringList items = comboItems(def, s);
    bool same = cb->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = cb->itemText(i) == items[i];
    if (!same) {
        cb->clear();
        cb->addItems(items);
    }
    // Comes after the rebuild, since clear() also removes item data; the index follows last
    // because refilling the list changes it.
    if (s.extra)
        cb->setItemData(int(def.items.size()), uint(*s.extra));
    cb->setCurrentIndex(s.index);
}

TComboState TRackForm::readCombo(const QComboBox* cb, const TComboDef& def)
{
    TComboState s;
    s.index = cb->currentIndex();
    // An entry beyond the defined ones holds a stored byte: with 4 defined items and 5 in the box,
    // the byte is taken from index 4.
    if (cb->count() > def.items.size())
        s.extra = uint8_t(cb->itemData(int(def.items.size())).toUInt());
    return s;
}

void TRackForm::setCheckedQuietly(QCheckBox* box, bool on)
{
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

QGroupBox* TRackForm::buildTestGroup(QWidget* parent, bool lists, bool number)
{
    gbTest = new QGroupBox(QStringLiteral("Тестовое задание"), parent);
    gbTest->setObjectName(QStringLiteral("gbTest"));
    auto* v = new QVBoxLayout(gbTest);
    if (number) {
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(TEST_NUMBER_CAPTION, gbTest));
        seTestNumber = new QSpinBox(gbTest);
        seTestNumber->setObjectName(QStringLiteral("seTestNumber"));
        // The range keeps the test number within one byte.
        seTestNumber->setRange(0, 255);
        h->addWidget(seTestNumber);
        h->addStretch();
        v->addLayout(h);
    }
    if (lists) {
        auto* row = new QHBoxLayout;
        QStringList items1, items2;
        for (int k = 1; k <= 8; ++k) {
            items1 << QStringLiteral("параметр1_%1").arg(k);
            items2 << QStringLiteral("параметр2_%1").arg(k);
        }
        // checkList appends to the vector it is given, so the group is to be built once per
        // window; a second call would put new boxes behind the first eight, where checkedBits does
        // not look.
        row->addWidget(checkList(QString(), items1, test1_, false, gbTest));
        row->addWidget(checkList(QString(), items2, test2_, false, gbTest));
        v->addLayout(row);
    }
    return gbTest;
}

TTestGroup TRackForm::testGroup() const
{
    // Parts that were not built count as zero: no spin box gives number 0, and an empty list gives
    // no bits.
    return TTestGroup{seTestNumber ? seTestNumber->value() : 0, checkedBits(test1_), checkedBits(test2_)};
}
