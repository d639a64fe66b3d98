/*
 * Builds the two-page configuration window and moves values between its widgets and the records in
 * the device image. A record is unpacked into a plain controls structure and then shown with
 * signals blocked; for a write the widgets are read back into the same structure and packed over a
 * copy of the stored record. shownParam_ holds the configuration the rear panel draws, including
 * slot kinds not yet written, and hidden_ keeps the controls structure last shown, so that values
 * without a widget survive the round trip. Both pages and the actions must exist before any value
 * is shown or any page change is handled.
 */
#include "modules/windows/param_form.h"
#include "exchange/exchange.h"
#include "model/device_image.h"
#include "model/format.h"
#include "model/listing.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int PANEL_MARGIN = 6; // the picture starts inside the panel so its frame shows
// One set of sizes serves the frame, the plan of plate positions and drawPicture, so that the
// boxes fit the places the plan gives them.
const TPanelSizes PANEL_SIZES{};

// The module pictures are drawn as labelled boxes, one colour per list.
const std::array<const char*, N_NARROW_PICTURES> NARROW_CAPTIONS = {"ВЫХ", "ВХ", "ЦС-ПА", "БУ", "СИГН-К"};
// Both caption lists are indexed by TPanelPicture::index, so their order matters. In the narrow
// list index 3, "БУ", is also the plate that drawPicture gives a colour of its own.
const std::array<const char*, N_WIDE_PICTURES> WIDE_CAPTIONS = {
    "ТМ", "СИГН", "БОИ", "ТА/АТС", "ЦК SDH", "ММО", "БР", "НЧ"};

// Draws one plate in the painter's current coordinates. The list a picture belongs to decides its
// width, colour, caption table and text direction; pic.x and pic.y come ready from backPanelPlan.
void drawPicture(QPainter& p, const TPanelPicture& pic)
{
    const bool wide = pic.list == TPicList::wide;
    const int w = wide ? PANEL_SIZES.w1 : PANEL_SIZES.w2;
    // One pixel is left free on each side, so two plates placed edge to edge show a gap of two
    // pixels between them.
    const QRect box(pic.x + 1, pic.y, w - 2, PANEL_SIZES.h1);
    const bool unit = !wide && pic.index == 3;
    p.setPen(QColor(60, 60, 60));
    p.setBrush(unit ? QColor(170, 190, 215) : wide ? QColor(200, 215, 190) : QColor(220, 205, 170));
    p.drawRoundedRect(box, 3, 3);
    // Two fixing screws and a connector, as on the real plates.
    p.setBrush(QColor(120, 120, 120));
    p.drawEllipse(QPoint(box.center().x(), box.top() + 7), 3, 3);
    p.drawEllipse(QPoint(box.center().x(), box.bottom() - 7), 3, 3);
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRect(box.center().x() - 6, box.top() + 20, 12, 40));

    // The index is clamped into the table: a negative one gets the first caption and one past the
    // end gets the last, instead of a read outside the array.
    const QString caption =
        QString::fromUtf8(wide ? WIDE_CAPTIONS[size_t(std::clamp(pic.index, 0, N_WIDE_PICTURES - 1))]
                               : NARROW_CAPTIONS[size_t(std::clamp(pic.index, 0, N_NARROW_PICTURES - 1))]);
    p.setPen(Qt::black);
    // paintEvent uses one painter for all plates. Without save and restore, the shift and rotation
    // of a narrow plate would carry over to the next one.
    p.save();
    if (wide) {
        p.drawText(QRect(box.left(), box.top() + 70, box.width(), 24), Qt::AlignCenter, caption);
    } else {
        // Narrow plates carry their name along the plate.
        p.translate(box.center().x(), box.top() + 70 + 50);
        // After the turn the text runs upwards. The 100 by 20 rectangle centred on the origin,
        // which lies at top + 120, covers the plate from top + 70 to top + 170 and is 20 pixels
        // wide.
        p.rotate(-90);
        p.drawText(QRect(-50, -10, 100, 20), Qt::AlignCenter, caption);
    }
    p.restore();
}

// Panel1: the rear panel of the rack with the configured modules.
class TBackPanel : public QWidget {
public:
    // param: the configuration the window shows, with its unwritten slot kinds.
    TBackPanel(const TParam& param, QWidget* parent) : QWidget(parent), param_(param) { }

protected:
    // The plan is worked out afresh from SETFORMULAR at every repaint, so an update() after a
    // change of the record is enough. The frame is drawn first because its brush would otherwise
    // cover the plates.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(QColor(235, 235, 235));
        p.drawRect(backPanelFrame(PANEL_MARGIN, PANEL_MARGIN, PANEL_SIZES));
        for (const TPanelPicture& pic : backPanelPlan(param_.SETFORMULAR, PANEL_MARGIN, PANEL_MARGIN, PANEL_SIZES))
            drawPicture(p, pic);
    }

private:
    // A reference, not a copy: the panel sees changes of the owner's record at its next repaint,
    // and whoever changes the record has to call update().
    const TParam& param_;
};

// Fills the box with the defined items only. An entry for a stored value outside the definition
// can be added later by showCombo.
QComboBox* makeCombo(const char* name, const TComboDef& def, QWidget* parent)
{
    auto* cb = new QComboBox(parent);
    cb->setObjectName(QString::fromLatin1(name));
    cb->addItems(def.items);
    return cb;
}

// Counterpart of showCombo. More entries than the definition has means that one was added for a
// stored byte, which is kept as its item data: with 3 defined items and a count of 4, the byte is
// read from index 3. It is returned even when another entry is selected, so the state does not
// lose it.
TComboState readCombo(const QComboBox* cb, const TComboDef& def)
{
    TComboState s;
    s.index = cb->currentIndex();
    if (cb->count() > def.items.size())
        s.extra = uint8_t(cb->itemData(int(def.items.size())).toUInt());
    return s;
}

// Shows a state without running the control's change handlers.
void showCombo(QComboBox* cb, const TComboDef& def, const TComboState& s)
{
    const QSignalBlocker block(cb);
    const QStringList items = comboItems(def, s);
    // The list is rebuilt only if its length or a text differs; an unchanged list just gets its
    // extra byte and its index set again.
    bool same = cb->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = cb->itemText(i) == items[i];
    if (!same) {
        cb->clear();
        cb->addItems(items);
    }
    // This has to follow the rebuild, because clear() drops the item data together with the items.
    if (s.extra)
        cb->setItemData(int(def.items.size()), uint(*s.extra));
    // The index is set last, since clear() and addItems() move the current index themselves:
    // filling an empty box selects its first entry.
    cb->setCurrentIndex(s.index);
}

// setText() emits textChanged, so the signals are blocked to keep a value loaded from a record
// from passing for a change made by the user.
void setTextQuietly(QLineEdit* ed, const QString& text)
{
    const QSignalBlocker block(ed);
    ed->setText(text);
}

} // namespace

// The order of the steps matters: the pages create the widgets that the show methods dereference,
// and buildActions registers the actions that updatePageActions looks up by name.
Tparam_form::Tparam_form(TExchange& ex, QWidget* parent)
    : TBlockForm(ex, TFormId::param, QStringLiteral("КОНФИГУРАЦИЯ"), QStringLiteral("aCloseParam"), parent)
    , image_(ex.image())
{
    setObjectName(QStringLiteral("param_form"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    QWidget* config = buildConfigPage();
    QWidget* pui = buildPuiPage();
    PageControl1->addTab(config, QStringLiteral("Уставки конфигурации секции БУК"));
    PageControl1->addTab(pui, QStringLiteral("Уставки ПУИ"));
    // Each page is watched under its own block, because the two blocks are read and written
    // separately.
    watchEdits(config, TBlockId::Param);
    watchEdits(pui, TBlockId::ParamPui);
    setCentralWidget(PageControl1);
    buildActions();

    // Puts the controls into a defined state before any record is shown. It also checks a
    // synchronisation button and sets the visibility of the command number field.
    showParamControls(TParamControls{});
    showParamPuiControls(TParamPuiControls{});
    PageControl1->setCurrentIndex(0);
    updatePageActions();
    // Connected only now, so that the page changes caused by addTab() and setCurrentIndex() above
    // start no read and emit no pageChanged.
    connect(PageControl1, &QTabWidget::currentChanged, this, &Tparam_form::PageControl1Change);
    resize(975, 815);
}

QWidget* Tparam_form::buildConfigPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    // "Службы": the channels of the three services.
    auto* services = new QGroupBox(QStringLiteral("Службы"), page);
    auto* sh = new QHBoxLayout(services);
    const auto& ch = channelCombos();
    const std::array<std::pair<const char*, std::array<TChannelCombo, 3>>, 3> groups = {{
        {"Каналы ПА ПРМ", {CB_PRM_MAIN, CB_PRM_RESERV, CB_PRM_TRANS}},
        {"Каналы ПА ПРД", {CB_PRD_MAIN, CB_PRD_RESERV, CB_PRD_TRANS}},
        {"Канал связи", {CB_KD_MAIN, CB_KD_TRANS, CB_KD_ADD}},
    }};
    // The widgets are filed under their TChannelCombo value, not in the order they appear. Each
    // channel in channelCombos() must be named in one of these groups, as paramControls and
    // showParamControls dereference every entry of cbChannel_.
    for (const auto& [title, combos] : groups) {
        auto* g = new QGroupBox(QString::fromUtf8(title), services);
        auto* f = new QFormLayout(g);
        for (TChannelCombo i : combos) {
            cbChannel_[i] = makeCombo(ch[i].name, ch[i].def, g);
            f->addRow(QString::fromUtf8(ch[i].label), cbChannel_[i]);
        }
        sh->addWidget(g);
    }
    v->addWidget(services);

    // "Конфигурация": the module type of each slot.
    auto* config = new QGroupBox(QStringLiteral("Конфигурация"), page);
    auto* grid = new QGridLayout(config);
    for (int k = 0; k < int(N_SLOTS); ++k) {
        auto* g = new QGroupBox(QStringLiteral("Слот ") + QString::number(k + 1), config);
        auto* gl = new QVBoxLayout(g);
        gl->addWidget(new QLabel(QStringLiteral("Тип блока"), g));
        // Names count from 0, titles and tags from 1: k = 5 gives the name "cbSlot5_tip", the
        // title "Слот 6" and tag 6, placed in row 1, column 1 of the grid.
        const QByteArray name = "cbSlot" + QByteArray::number(k) + "_tip";
        cbSlot_[size_t(k)] = makeCombo(name.constData(), slotComboDef(k), g);
        const int tag = k + 1;
        cbSlot_[size_t(k)]->setProperty("tag", tag);
        // currentIndexChanged also fires for changes made by code. showCombo blocks it, so showing
        // a record does not count as a change of the slot kind.
        connect(cbSlot_[size_t(k)], &QComboBox::currentIndexChanged, this, [this, tag] { cbSlot0_tipChange(tag); });
        gl->addWidget(cbSlot_[size_t(k)]);
        grid->addWidget(g, k / 4, k % 4);
    }
    v->addWidget(config);

    // "Параметры": restart time, the auxiliary module check, clock synchronisation.
    auto* params = new QGroupBox(QStringLiteral("Параметры"), page);
    auto* pg = new QGridLayout(params);
    edTrestart = new QLineEdit(params);
    edTrestart->setObjectName(QStringLiteral("edTrestart"));
    edTrestart->setMaximumWidth(80);
    pg->addWidget(new QLabel(TRESTART_CAPTION, params), 0, 0);
    pg->addWidget(edTrestart, 0, 1);
    chkExtend = new QCheckBox(EXTEND_CAPTION, params);
    chkExtend->setObjectName(QStringLiteral("chkExtend"));
    pg->addWidget(chkExtend, 1, 0, 1, 2);

    auto* synhrBox = new QGroupBox(QStringLiteral("Синхронизация часов"), params);
    synhrBox->setObjectName(QStringLiteral("rgSynhr"));
    auto* sv = new QVBoxLayout(synhrBox);
    rgSynhr = new QButtonGroup(this);
    for (int i = 0; i < SYNHR_ITEMS.size(); ++i) {
        auto* rb = new QRadioButton(SYNHR_ITEMS[i], synhrBox);
        // The button id is the position in SYNHR_ITEMS and must equal the numeric value of TSynhr,
        // because showParamControls finds the button by that value and paramControls reads 1 as
        // master and 2 as slave.
        rgSynhr->addButton(rb, i);
        sv->addWidget(rb);
    }
    connect(rgSynhr, &QButtonGroup::idClicked, this, [this] { rgSynhrClick(); });
    pg->addWidget(synhrBox, 0, 2, 2, 1);
    lblNumCmdSinhroTime = new QLabel(NUM_SINHRO_CAPTION, params);
    edNumCmdSinhroTime = new QLineEdit(QStringLiteral("32"), params);
    edNumCmdSinhroTime->setObjectName(QStringLiteral("edNumCmdSinhroTime"));
    edNumCmdSinhroTime->setMaximumWidth(80);
    auto* nh = new QHBoxLayout;
    nh->addWidget(lblNumCmdSinhroTime);
    nh->addWidget(edNumCmdSinhroTime);
    nh->addStretch();
    pg->addLayout(nh, 2, 2);
    pg->setColumnStretch(3, 1);
    v->addWidget(params);

    Panel1 = new TBackPanel(shownParam_, page);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedSize(608, 194);
    v->addWidget(Panel1);
    v->addStretch();
    return page;
}

QWidget* Tparam_form::buildPuiPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    const auto& defs = puiCombos();
    // Files each box under its TPuiCombo value. The two lists below and the GPS box together must
    // cover all of puiCombos(), since the show and read methods walk the whole array without a
    // null test.
    const auto addCombo = [&](QFormLayout* f, QWidget* g, TPuiCombo i) {
        cbPui_[i] = makeCombo(defs[i].name, defs[i].def, g);
        f->addRow(QString::fromUtf8(defs[i].caption), cbPui_[i]);
    };

    auto* top = new QHBoxLayout;
    auto* net = new QGroupBox(QStringLiteral("Локальная сеть"), page);
    auto* nf = new QFormLayout(net);
    edNum_for_LN = new QLineEdit(net);
    edNum_for_LN->setObjectName(QStringLiteral("edNum_for_LN"));
    edNum_for_LN->setMaximumWidth(80);
    nf->addRow(NUM_FOR_LN_CAPTION, edNum_for_LN);
    for (TPuiCombo i : {PUI_PROFILE, PUI_CLASS1, PUI_CLASS2, PUI_ASDU, PUI_CAUSE, PUI_OBJECT, PUI_PARITY, PUI_TIME_TAG})
        addCombo(nf, net, i);
    top->addWidget(net);

    auto* right = new QVBoxLayout;
    auto* ind = new QGroupBox(QStringLiteral("Индикация команд"), page);
    auto* inf = new QFormLayout(ind);
    for (TPuiCombo i : {PUI_KMD_OVER32, PUI_KORR1, PUI_KORR2, PUI_KORR3, PUI_KORR4})
        addCombo(inf, ind, i);
    right->addWidget(ind);
    auto* gps = new QGroupBox(QStringLiteral("GPS модуль"), page);
    auto* gf = new QFormLayout(gps);
    // Made without addCombo because this row has no caption; the title of the group names it.
    cbPui_[PUI_GPS] = makeCombo(defs[PUI_GPS].name, defs[PUI_GPS].def, gps);
    gf->addRow(cbPui_[PUI_GPS]);
    right->addWidget(gps);
    right->addStretch();
    top->addLayout(right);
    v->addLayout(top);

    // The three labels show their own names until REFRESH_VER_REV or recordChanged fills them.
    lblVerPui = new QLabel(QStringLiteral("lblVerPui"), page);
    lblVerPui->setObjectName(QStringLiteral("lblVerPui"));
    lblRevPui = new QLabel(QStringLiteral("lblRevPui"), page);
    lblRevPui->setObjectName(QStringLiteral("lblRevPui"));
    lblNarab = new QLabel(QStringLiteral("lblNarab"), page);
    lblNarab->setObjectName(QStringLiteral("lblNarab"));
    for (QLabel* l : {lblVerPui, lblRevPui, lblNarab})
        v->addWidget(l);
    v->addStretch();
    return page;
}

// Each action gets the code it runs and a condition for being enabled. Reads need a link, while
// writes and the take-out ask the exchange. The file commands pass no condition, go into the file
// menu and only emit a signal.
void Tparam_form::buildActions()
{
    auto file = [this](const char* name, const char* caption, QStyle::StandardPixmap icon) {
        const QString n = QString::fromLatin1(name);
        addBlockAction(
            n, QString::fromUtf8(caption), icon, [this, n] { emit actionRequested(n); }, {}, fileMenu());
    };
    file("aFileLoadParam", "Загрузить параметры из ZIP файла", QStyle::SP_DialogOpenButton);
    file("aFileSaveParam", "Сохранить параметры в ZIP файл", QStyle::SP_DialogSaveButton);
    // The read and write names come from the block table, while updatePageActions uses the same
    // names as literals; the two must agree.
    const TBlockDef& param = BLOCK(TBlockId::Param);
    const TBlockDef& pui = BLOCK(TBlockId::ParamPui);
    addBlockAction(
        QString::fromLatin1(param.readAction), QStringLiteral("Читать параметры конфигурации из БУ"),
        QStyle::SP_ArrowDown, [this] { readBlock(TBlockId::Param); }, [this] { return linked(); });
    addBlockAction(
        QString::fromLatin1(param.writeAction), QStringLiteral("Записать параметры конфигурации в БУ"),
        QStyle::SP_ArrowUp, [this] { writePage(false); }, [this] { return ex_.canWrite(TBlockId::Param); });
    addBlockAction(
        QString::fromLatin1(pui.readAction), QStringLiteral("Читать параметры из ПУИ"), QStyle::SP_ArrowDown,
        [this] { readBlock(TBlockId::ParamPui); }, [this] { return linked(); });
    addBlockAction(
        QString::fromLatin1(pui.writeAction), QStringLiteral("Записать параметры в ПУИ"), QStyle::SP_ArrowUp,
        [this] { writePage(true); }, [this] { return ex_.canWrite(TBlockId::ParamPui); });
    addBlockAction(
        QStringLiteral("aVivod"), QStringLiteral("Вывести из работы"), QStyle::SP_MediaStop, [this] { ex_.aVivod(); },
        [this] { return ex_.ENABLED(QStringLiteral("aVivod")); });
}

// Packs the page first and queues a write only if that succeeds. The reason for a failure goes to
// the status bar and, when the exchange has a prompter, to an error message as well.
void Tparam_form::writePage(bool pui)
{
    QByteArray buf;
    QString why;
    const bool packed = pui ? READ_PARAM_PUI(buf, &why) : READ_PARAM(buf, &why);
    if (!packed) {
        setStatusText(0, why);
        if (TPrompter* p = ex_.prompter())
            p->error(why);
        return;
    }
    writeBlock(pui ? TBlockId::ParamPui : TBlockId::Param, buf);
}

// Shows the read and write pair of the current page and hides the other pair, so a command on the
// tool bar refers to the page in view.
void Tparam_form::updatePageActions()
{
    const bool config = PageControl1->currentIndex() == 0;
    action(QStringLiteral("aReadParam"))->setVisible(config);
    action(QStringLiteral("aWriteParam"))->setVisible(config);
    action(QStringLiteral("aReadParamPui"))->setVisible(!config);
    action(QStringLiteral("aWriteParamPui"))->setVisible(!config);
}

int Tparam_form::currentPage() const
{
    return PageControl1->currentIndex();
}

void Tparam_form::setCurrentPage(int page)
{
    PageControl1->setCurrentIndex(page);
}

// Switching to a page reads its block again if there is a link and no save run is active.
// pageChanged is emitted in either case, after the read has been requested.
void Tparam_form::PageControl1Change(int page)
{
    updatePageActions();
    if (linked() && !saveRunActive())
        readBlock(page == 0 ? TBlockId::Param : TBlockId::ParamPui);
    emit pageChanged(page);
}

// --- Controls ---

TParamControls Tparam_form::paramControls() const
{
    // Starting from hidden_ carries along the values that no widget shows. From an empty
    // structure, packParam would get defaults in their place.
    TParamControls c = hidden_;
    const auto& ch = channelCombos();
    for (size_t i = 0; i < ch.size(); ++i)
        c.channel[i] = readCombo(cbChannel_[i], ch[i].def);
    for (size_t k = 0; k < N_SLOTS; ++k)
        c.slot[k] = readCombo(cbSlot_[k], slotComboDef(int(k)));
    c.trestart = edTrestart->text();
    c.extend = chkExtend->isChecked();
    const int synhr = rgSynhr->checkedId();
    // checkedId() is -1 when no button is checked, so that case is taken as off, like id 0.
    c.synhr = synhr == 1 ? TSynhr::master : synhr == 2 ? TSynhr::slave : TSynhr::off;
    c.numCmdSinhroTime = edNumCmdSinhroTime->text();
    return c;
}

// Keeps the whole structure in hidden_ for the next paramControls() and then sets the widgets with
// signals blocked, so cbSlot0_tipChange does not run and shownParam_ stays as the caller left it.
void Tparam_form::showParamControls(const TParamControls& c)
{
    hidden_ = c;
    const auto& ch = channelCombos();
    for (size_t i = 0; i < ch.size(); ++i)
        showCombo(cbChannel_[i], ch[i].def, c.channel[i]);
    for (size_t k = 0; k < N_SLOTS; ++k)
        showCombo(cbSlot_[k], slotComboDef(int(k)), c.slot[k]);
    setTextQuietly(edTrestart, c.trestart);
    {
        const QSignalBlocker block(chkExtend);
        chkExtend->setChecked(c.extend);
    }
    {
        const QSignalBlocker block(rgSynhr);
        // button() returns null for an unknown id, so the value must be one of those assigned in
        // buildConfigPage.
        rgSynhr->button(int(c.synhr))->setChecked(true);
    }
    setTextQuietly(edNumCmdSinhroTime, c.numCmdSinhroTime);
    // idClicked comes only from a user's click, not from setChecked(), so the visibility of the
    // number field has to be brought up to date here.
    rgSynhrClick();
}

TParamPuiControls Tparam_form::paramPuiControls() const
{
    TParamPuiControls c;
    c.numForLn = edNum_for_LN->text();
    const auto& defs = puiCombos();
    for (size_t i = 0; i < defs.size(); ++i)
        c.combo[i] = readCombo(cbPui_[i], defs[i].def);
    return c;
}

void Tparam_form::showParamPuiControls(const TParamPuiControls& c)
{
    setTextQuietly(edNum_for_LN, c.numForLn);
    const auto& defs = puiCombos();
    for (size_t i = 0; i < defs.size(); ++i)
        showCombo(cbPui_[i], defs[i].def, c.combo[i]);
}

// Ids 1 and 2 show the command number; 0 and -1 (nothing checked) hide it. Hiding leaves the text
// in place, and paramControls still reads it.
void Tparam_form::rgSynhrClick()
{
    const bool on = rgSynhr->checkedId() > 0;
    lblNumCmdSinhroTime->setVisible(on);
    edNumCmdSinhroTime->setVisible(on);
}

void Tparam_form::cbSlot0_tipChange(int tag)
{
    // Tags run from 1 to N_SLOTS; the test keeps tag - 1 within cbSlot_.
    if (tag < 1 || tag > int(N_SLOTS))
        return;
    const int slot = tag - 1;
    // Part of the window's edit until the terminal confirms the write: the
    // picture shows it, the shared configuration keeps what the terminal holds.
    applySlotChange(shownParam_, tag, readCombo(cbSlot_[size_t(slot)], slotComboDef(slot)));
    Panel1->update();
    emit slotTypeChanged(slot);
}

// --- Exchange ---

void Tparam_form::REFRESH_PARAM()
{
    // The present state of the controls is the starting point, so a field that unpackParam does
    // not set keeps what the window shows.
    TParamControls c = paramControls();
    unpackParam(image_.PARAM_, image_.NEWVERPO(), c);
    // Replaces the panel's copy with the stored record, which drops slot kinds chosen in the
    // window but not yet stored.
    shownParam_ = image_.PARAM_;
    showParamControls(c);
    // The combo boxes were set with signals blocked, so nothing else asks the panel to repaint.
    Panel1->update();
}

void Tparam_form::REFRESH_PARAM_PUI()
{
    TParamPuiControls c = paramPuiControls();
    unpackParamPui(image_.PARAMPUI, c);
    showParamPuiControls(c);
}

void Tparam_form::REFRESH_NARAB(const std::array<uint8_t, 4>& narab)
{
    lblNarab->setText(NARAB_TEXT(narab));
}

void Tparam_form::REFRESH_VER_REV()
{
    REFRESH_NARAB(image_.REVPUI.NARAB);
    lblVerPui->setText(VER_PUI_TEXT(image_.REVPUI.VER));
    lblRevPui->setText(REV_TEXT(image_.REVPUI.REV));
    emit versionsChanged();
}

bool Tparam_form::READ_PARAM(QByteArray& buf, QString* whyNot)
{
    // Packs what the controls show into a copy of the stored record, so the image stays untouched
    // until the write is confirmed. If packing fails, buf is left as it was and whyNot is passed
    // on for the reason.
    TParam p = image_.PARAM_;
    if (!packParam(paramControls(), image_.NEWVERPO(), p, whyNot))
        return false;
    buf = paramBlock(p);
    return true;
}

bool Tparam_form::READ_PARAM_PUI(QByteArray& buf, QString* whyNot)
{
    // Works on a copy here too: paramPuiControls carries only what the widgets hold, and the
    // stored record is the base it is packed over.
    TParamPui p = image_.PARAMPUI;
    if (!packParamPui(paramPuiControls(), p, whyNot))
        return false;
    buf = paramPuiBlock(p);
    return true;
}

// Only the block of the first page is read on opening; the block of the second is requested by
// PageControl1Change when the user goes there.
QList<TBlockId> Tparam_form::openReads() const
{
    return {TBlockId::Param};
}

void Tparam_form::showStored()
{
    REFRESH_PARAM();
    REFRESH_PARAM_PUI();
    REFRESH_VER_REV();
}

// Refreshes only what belongs to the changed block, so a record for one page does not overwrite
// edits on the other.
void Tparam_form::recordChanged(TBlockId block, int slot)
{
    (void)slot;
    switch (block) {
    case TBlockId::Param:
        REFRESH_PARAM();
        break;
    case TBlockId::ParamPui:
        REFRESH_PARAM_PUI();
        break;
    // This block and the next two each supply one label, so just that label is set, without the
    // versionsChanged signal that REFRESH_VER_REV sends.
    case TBlockId::ContextPui:
        REFRESH_NARAB(image_.REVPUI.NARAB);
        break;
    case TBlockId::VerPui:
        lblVerPui->setText(VER_PUI_TEXT(image_.REVPUI.VER));
        break;
    case TBlockId::RevPui:
        lblRevPui->setText(REV_TEXT(image_.REVPUI.REV));
        break;
    default:
        break;
    }
}

void Tparam_form::packShown()
{
    // Only without a terminal: the archive is saved from what the window shows.
    QByteArray buf;
    // The two blocks are packed and stored independently: a page that cannot be packed leaves its
    // record in the image as it was, and the other is still stored.
    if (READ_PARAM(buf, nullptr))
        STORE_RECORD(image_, TBlockId::Param, -1, reinterpret_cast<const uint8_t*>(buf.constData()), int(buf.size()));
    if (READ_PARAM_PUI(buf, nullptr))
        STORE_RECORD(
            image_, TBlockId::ParamPui, -1, reinterpret_cast<const uint8_t*>(buf.constData()), int(buf.size()));
}
