/*
 * Edits the recorder's beam, trigger and start settings in a working copy, model_, and does not
 * change the recorder itself. reload copies a recorder in, the fields and grid clicks change the
 * copy, and refresh redraws the widgets from it after a change made by code or through a
 * sub-dialog. Accepting closes the dialog if model_.check() has nothing to refuse. Settings files
 * replace or receive the same copy. Questions and messages to the user go through function members
 * set up in the constructor.
 */
#include "analysis/windows/set_osc_form.h"

#include "analysis/windows/set_lutch_form.h"
#include "exchange/windows/bgr.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString SETTINGS_FILTER = QStringLiteral("Файлы настройки(*.*)");

// Enabled but neither selectable nor editable, since the grid is there to be clicked. The item has
// no owner yet; setItem in refresh takes it over and deletes the one it replaces.
QTableWidgetItem* cell(const QString& text)
{
    auto* i = new QTableWidgetItem(text);
    i->setFlags(Qt::ItemIsEnabled);
    return i;
}

} // namespace

TSetOsc_form::TSetOsc_form(TOscKind kind, const QString& filesDir, QWidget* parent)
    : QDialog(parent), kind_(kind), filesDir_(filesDir), model_(OSC_PROFILE(kind))
{
    setWindowTitle(SET_OSC_CAPTION);
    auto* beams = new QGroupBox(QStringLiteral("НАСТРОЙКА  ЛУЧЕЙ  ДЛЯ  ОТОБРАЖЕНИЯ"), this);
    grid_ = new QTableWidget(4, 4, beams);
    grid_->setObjectName(QStringLiteral("sgLuch"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("ЛУЧ"), QStringLiteral("ЦВЕТ"), QStringLiteral("ЛУЧ"), QStringLiteral("ЦВЕТ")});
    grid_->setVerticalHeaderLabels(
        {QStringLiteral("№ 1"), QStringLiteral("№ 2"), QStringLiteral("№ 3"), QStringLiteral("№ 4")});
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setMinimumHeight(150);
    connect(grid_, &QTableWidget::cellClicked, this, &TSetOsc_form::cellClicked);
    (new QVBoxLayout(beams))->addWidget(grid_);

    trigger_ = new QPushButton(this);
    trigger_->setObjectName(QStringLiteral("btnSync"));
    connect(trigger_, &QPushButton::clicked, this, &TSetOsc_form::chooseTrigger);
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("cbModeSync"));
    mode_->addItems(SYNC_MODE_ITEMS);
    threshold_ = new QLineEdit(this);
    threshold_->setObjectName(QStringLiteral("edPorog"));
    div_ = new QSpinBox(this);
    div_->setObjectName(QStringLiteral("seDiv"));
    div_->setRange(0, 0xFFFF);
    count_ = new QSpinBox(this);
    count_->setObjectName(QStringLiteral("seCount"));
    count_->setRange(0, OSC_CHANNELS);
    count_->setReadOnly(true); // the filled slots decide it
    size_ = new QSpinBox(this);
    size_->setObjectName(QStringLiteral("seSize"));
    size_->setRange(0, OSC_MAX_WORDS);
    size_->setSingleStep(100);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Канал синхронизации:"), trigger_);
    fields->addRow(QStringLiteral("Режим синхронизации:"), mode_);
    fields->addRow(QStringLiteral("Порог запуска:"), threshold_);
    fields->addRow(QStringLiteral("Коэфф. прореживания:"), div_);
    fields->addRow(QStringLiteral("Количество каналов:"), count_);
    fields->addRow(QStringLiteral("Размер осц. без предистории, слов:"), size_);
    // activated and textEdited fire for user input alone, while valueChanged also fires for
    // setValue, which is why refresh has to block the spin boxes.
    connect(mode_, &QComboBox::activated, this, [this](int i) { model_.mode = i; });
    connect(threshold_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.threshold = t; });
    connect(div_, &QSpinBox::valueChanged, this, [this](int v) { model_.div = v; });
    connect(size_, &QSpinBox::valueChanged, this, [this](int v) { model_.size = v; });

    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& text, const char* name, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button(QStringLiteral("Принять"), "btnAccept", [this] { accepted_(); });
    button(QStringLiteral("Отменить"), "btnCancel", [this] {
        if (rec_)
            reload(*rec_);
    });
    button(QStringLiteral("Очистить"), "btnClear", [this] {
        model_.clear();
        refresh();
    });
    button(QStringLiteral("Загрузить"), "btnLoad", [this] { loadFile(); });
    button(QStringLiteral("Сохранить"), "btnSave", [this] { saveFile(); });

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(beams);
    lay->addLayout(fields);
    lay->addLayout(buttons);
    resize(620, 420);

    // Two levels of optional keep two outcomes apart: the outer one is empty when the dialog was
    // cancelled and the slot must stay, the inner one when the user chose the empty line and the
    // slot is to be emptied.
    chooseSignal = [this](int addr) -> std::optional<std::optional<TAddrFlt>> {
        TSetLutch_form d(kind_, this);
        d.preset(addr);
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        return d.chosen();
    };
    chooseColor = [this](TBgr c) -> std::optional<TBgr> {
        const QColor q = QColorDialog::getColor(bgrColor(c), this);
        if (!q.isValid())
            return std::nullopt;
        // Red goes in the lowest byte: red 255, green 128, blue 0 gives 0x0080FF, the reverse of
        // the usual RGB order.
        return TBgr(q.red() | q.green() << 8 | q.blue() << 16);
    };
    chooseOpen = [this](const QString& title, const QString& dir, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, dir, filter);
    };
    chooseSave = [this](const QString& title, const QString& dir, const QString& filter) {
        return QFileDialog::getSaveFileName(this, title, dir, filter);
    };
    message = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
    refresh();
}

void TSetOsc_form::reload(const TOscRecorder& r)
{
    // Keeps a pointer for the cancel button, so the recorder has to outlive its use here.
    rec_ = &r;
    model_.loadFrom(r);
    refresh();
}

void TSetOsc_form::refresh()
{
    for (int slot = 0; slot < OSC_CHANNELS; ++slot) {
        const TRegistrator_luch& s = model_.cells[size_t(slot)];
        // Two slots share a row, each with a name cell and a colour cell: slot 5 gives row 2 and
        // column 2, with its colour in column 3. cellClicked does the reverse.
        const int row = slot / 2;
        const int col = (slot % 2) * 2;
        grid_->setItem(row, col, cell(SLOT_TEXT(s)));
        QTableWidgetItem* c = cell(QString());
        // Colour 0 is black, so it is painted for a used slot, while an unused slot with 0 keeps
        // the plain background.
        if (s.COL != 0 || s.used())
            c->setBackground(bgrColor(s.COL));
        grid_->setItem(row, col + 1, c);
    }
    const TRegistrator_luch& t = model_.cells[OSC_TRIGGER];
    trigger_->setText(t.used() ? t.name() + QStringLiteral(" (0x%1)").arg(t.ADDR_LUTCH, 4, 16, QLatin1Char('0'))
                               : QStringLiteral("—"));
    // Without the blockers setValue would run the handlers and write back into the model what the
    // spin box made of the value, for example a number cut to its range. threshold_ needs none, as
    // setText does not emit textEdited.
    const QSignalBlocker b1(mode_), b2(div_), b3(size_), b4(count_);
    mode_->setCurrentIndex(model_.mode);
    threshold_->setText(model_.threshold);
    div_->setValue(model_.div);
    count_->setValue(model_.count);
    size_->setValue(model_.size);
}

void TSetOsc_form::chooseSlot(int slot)
{
    if (!chooseSignal)
        return;
    const auto c = chooseSignal(model_.cells[size_t(slot)].ADDR_LUTCH);
    if (!c)
        return;
    // The pointer aims into the local c and is valid just for this call; nullptr stands for the
    // empty choice.
    model_.choose(slot, c->has_value() ? &**c : nullptr);
    refresh();
}

void TSetOsc_form::cellClicked(int row, int column)
{
    if (row < 0 || row > 3 || column < 0 || column > 3)
        return;
    // Row 2, column 3 gives slot 2 * 2 + 3 / 2 = 5, and the odd column means its colour.
    const int slot = 2 * row + column / 2;
    if (column % 2 == 0) {
        chooseSlot(slot);
        return;
    }
    if (!chooseColor)
        return;
    if (const auto c = chooseColor(model_.cells[size_t(slot)].COL)) {
        model_.setColor(slot, *c);
        refresh();
    }
}

void TSetOsc_form::chooseTrigger()
{
    chooseSlot(OSC_TRIGGER);
}

void TSetOsc_form::accepted_()
{
    model_.threshold = threshold_->text();
    if (const QString refusal = model_.check(); !refusal.isEmpty()) {
        if (message)
            message(refusal);
        return;
    }
    accept();
}

void TSetOsc_form::loadFile()
{
    const QString path = chooseOpen(QStringLiteral("Загрузка настроек каналов"), filesDir_, SETTINGS_FILTER);
    if (path.isEmpty())
        return;
    QByteArray b;
    TOscSettingsFile f;
    // The parse runs after a good read and fills the local f, so a bad file leaves the model as it
    // was. A missing file counts as an error here.
    if (READ_WHOLE(path, qint64(TOscSettingsFile::SIZE), b) != TOscLoad::ok ||
        PARSE_OSC_SETTINGS(b, f) != TOscLoad::ok) {
        if (message)
            message(OSC_LOAD_ERROR(path));
        return;
    }
    model_.fromFile(f);
    refresh();
}

void TSetOsc_form::saveFile()
{
    const QString path = chooseSave(QStringLiteral("Сохранение настроек каналов"), filesDir_, SETTINGS_FILTER);
    if (path.isEmpty())
        return;
    model_.threshold = threshold_->text();
    // SAVE_WHOLE stands first in the condition so that the file is written even when no message
    // function is set.
    if (!SAVE_WHOLE(path, model_.toFile().bytes()) && message)
        message(OSC_SAVE_ERROR(path));
}
