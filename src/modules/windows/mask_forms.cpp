/*
 * Moves parameters between the controls of the mask windows and the records of the device image.
 * REFRESH_PARAM unpacks a stored record with the window's editor and shows it; READ_PARAM goes the
 * other way, packing the controls into a copy of the record and handing out its bytes. The
 * receiver template serves one block, the transmitter template two, with page number 0 or 1
 * choosing between them. The four window classes at the end supply the blocks, image members,
 * captions and sizes.
 */
#include "modules/windows/mask_forms.h"
#include "exchange/exchange.h"
#include "model/device_image.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The page inside a scroll area, so a small screen still reaches every group.
QScrollArea* scrolled(QWidget* page)
{
    // Made without a parent: the tab widget or main window that receives the area takes ownership,
    // and setWidget() makes the area own the page.
    auto* area = new QScrollArea;
    // Lets the page grow with the window; otherwise it would stay at its own size.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(page);
    return area;
}

// Stops at the shorter of the two lists, and groups past it keep what they held. With three groups
// and two mask pairs, groups[2] is left as the caller set it.
template <class Groups>
void takeMasks(Groups& groups, const std::vector<TMaskPair>& masks)
{
    for (size_t i = 0; i < groups.size() && i < masks.size(); ++i)
        groups[i] = masks[i];
}

} // namespace

// ---------------------------------------------------------------- receivers

template <class Editor>
TMaskReceiverForm<Editor>::TMaskReceiverForm(TExchange& ex, TFormId form, TBlockId block, Record TDeviceImage::*record,
    const QString& caption, const QString& closeName, const QString& prefix)
    : TChannelForm(ex, form, caption, closeName), block_(block), record_(record)
{
    setObjectName(prefix + QStringLiteral("_form"));
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* delay = new QWidget(page);
    auto* f = new QFormLayout(delay);
    f->setContentsMargins(0, 0, 0, 0);
    edDelayOnPa_ = addNumberEdit(QStringLiteral("edDelayOnPa"), DELAY_ONPA_CAPTION, delay);
    v->addWidget(delay);
    const auto& names = Editor::groups();
    groups_ = new TMaskPairsPanel(prefix, names, names.size() > 2 ? 3 : 2, page);
    v->addWidget(groups_);
    watchEdits(page, block);
    setCentralWidget(scrolled(page));

    addFileActions();
    // The lambda outlives the constructor, so it takes the block from block_ and not from the
    // parameter. The controls are packed when the action runs.
    addReadWriteActions(block, QStringLiteral("Читать параметры модуля из БУ"),
        QStringLiteral("Записать параметры модуля в БУ"),
        [this] { sendPacked(block_, [this](QByteArray& buf) { return READ_PARAM(buf); }); });
    addTakeOutAction();
    REFRESH_PARAM();
}

// Other blocks must be ignored here, because a refresh replaces whatever is in the controls.
template <class Editor>
void TMaskReceiverForm<Editor>::recordChanged(TBlockId block, int)
{
    if (block == block_)
        REFRESH_PARAM();
}

template <class Editor>
void TMaskReceiverForm<Editor>::REFRESH_PARAM()
{
    // The member pointer picks the record, so one body serves every receiver block. shown_ is kept
    // as the base from which controls() starts.
    shown_ = Editor::unpack(ex_.image().*record_);
    setTextQuietly(edDelayOnPa_, shown_.delayOnPa.text);
    groups_->showMasks(shown_.groups);
}

template <class Editor>
typename TMaskReceiverForm<Editor>::State TMaskReceiverForm<Editor>::controls() const
{
    // Starting from the last state shown carries through anything the window has no control for.
    State s = shown_;
    s.delayOnPa = editedText(shown_.delayOnPa, edDelayOnPa_);
    takeMasks(s.groups, groups_->masks());
    return s;
}

// A result that tests true is a refusal, and then buf is left untouched; std::nullopt means
// success. Packing starts from the stored record, so fields the editor does not set keep their
// stored values.
template <class Editor>
TPackResult TMaskReceiverForm<Editor>::READ_PARAM(QByteArray& buf) const
{
    Record r = ex_.image().*record_;
    if (TPackResult refused = Editor::pack(controls(), r))
        return refused;
    buf = recordBlock(r);
    return std::nullopt;
}

// ---------------------------------------------------------------- transmitters

template <class Editor>
TMaskTransmitterForm<Editor>::TMaskTransmitterForm(TExchange& ex, TFormId form, TBlockId parallel,
    Record TDeviceImage::*parallelRecord, TBlockId serial, TParamSerPrd TDeviceImage::*serialRecord,
    const QString& caption, const QString& closeName, const QString& prefix)
    : TChannelForm(ex, form, caption, closeName)
    , parallel_(parallel)
    , parallelRecord_(parallelRecord)
    , serial_(serial)
    , serialRecord_(serialRecord)
{
    setObjectName(prefix + QStringLiteral("_form"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    const auto& names = Editor::groups();
    groups_ = new TMaskPairsPanel(prefix, names, names.size() > 2 ? 3 : 2);
    // The order of the addTab() calls fixes the page numbers: 0 is parallel and 1 is serial
    // throughout this class.
    PageControl1->addTab(scrolled(groups_), QStringLiteral("Парал. передача"));
    serialPage_ = new TSerPrdPanel(prefix + QStringLiteral("_ser"));
    PageControl1->addTab(scrolled(serialPage_), QStringLiteral("Послед, передача"));
    watchEdits(groups_, parallel);
    watchEdits(serialPage_, serial);
    setCentralWidget(PageControl1);

    addFileActions();
    addReadWriteActions(parallel, QStringLiteral("Читать параметры параллельной передачи из БУ"),
        QStringLiteral("Записать параметры параллельной передачи в БУ"),
        [this] { sendPacked(parallel_, [this](QByteArray& buf) { return READ_PARAM(buf, 0); }); });
    addReadWriteActions(serial, QStringLiteral("Читать параметры последовательной передачи из БУ"),
        QStringLiteral("Записать параметры последовательной передачи в БУ"),
        [this] { sendPacked(serial_, [this](QByteArray& buf) { return READ_PARAM(buf, 1); }); });
    addTakeOutAction();
    showStored();
    // The signal is connected last, because adding the first tab already emits currentChanged and
    // would otherwise reach pageChanged() during construction. updatePageActions() is therefore
    // called by hand, after the actions it looks up have been added.
    PageControl1->setCurrentIndex(0);
    updatePageActions();
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) { pageChanged(page); });
}

template <class Editor>
void TMaskTransmitterForm<Editor>::showStored()
{
    REFRESH_PARAM(0);
    REFRESH_PARAM(1);
}

// Refreshes just the page whose block changed, so edits on the other page stay.
template <class Editor>
void TMaskTransmitterForm<Editor>::recordChanged(TBlockId block, int)
{
    if (block == parallel_)
        REFRESH_PARAM(0);
    else if (block == serial_)
        REFRESH_PARAM(1);
}

// Any page other than 0 means the serial block.
template <class Editor>
void TMaskTransmitterForm<Editor>::REFRESH_PARAM(int page)
{
    if (page == 0)
        groups_->showMasks(Editor::unpack(ex_.image().*parallelRecord_).groups);
    else
        serialPage_->showState(TSerPrdEditor::unpack(ex_.image().*serialRecord_));
}

// Unlike the receiver, this starts from an empty state, since the mask groups are all this page
// shows.
template <class Editor>
typename TMaskTransmitterForm<Editor>::State TMaskTransmitterForm<Editor>::parallelControls() const
{
    State s{};
    takeMasks(s.groups, groups_->masks());
    return s;
}

template <class Editor>
TSerPrdState TMaskTransmitterForm<Editor>::serialControls() const
{
    return serialPage_->state();
}

// The write actions pass a fixed page number, so the bytes match the action's block whichever tab
// is in front. In both branches buf is set after packing has succeeded.
template <class Editor>
TPackResult TMaskTransmitterForm<Editor>::READ_PARAM(QByteArray& buf, int page) const
{
    if (page == 0) {
        Record r = ex_.image().*parallelRecord_;
        if (TPackResult refused = Editor::pack(parallelControls(), r))
            return refused;
        buf = recordBlock(r);
    } else {
        TParamSerPrd r = ex_.image().*serialRecord_;
        if (TPackResult refused = TSerPrdEditor::pack(serialControls(), r))
            return refused;
        buf = recordBlock(r);
    }
    return std::nullopt;
}

template <class Editor>
int TMaskTransmitterForm<Editor>::currentPage() const
{
    return PageControl1->currentIndex();
}

// A real change of index emits currentChanged and so runs pageChanged(), which may start a read;
// setting the current index again does nothing.
template <class Editor>
void TMaskTransmitterForm<Editor>::setCurrentPage(int page)
{
    PageControl1->setCurrentIndex(page);
}

// openReads() names just the block of the page in front, so the other block is requested here on
// switching to its tab. Without a link, or during a save run, the page keeps showing the stored
// values.
template <class Editor>
void TMaskTransmitterForm<Editor>::pageChanged(int page)
{
    updatePageActions();
    if (linked() && !saveRunActive())
        readBlock(page == 0 ? parallel_ : serial_);
}

template <class Editor>
void TMaskTransmitterForm<Editor>::updatePageActions()
{
    const bool parallel = currentPage() == 0;
    // Each block is paired with its visibility: on page 0 the parallel actions get true and the
    // serial ones false.
    for (const auto& [block, shown] : {std::pair{parallel_, parallel}, std::pair{serial_, !parallel}}) {
        const TBlockDef& b = BLOCK(block);
        action(QString::fromLatin1(b.readAction))->setVisible(shown);
        action(QString::fromLatin1(b.writeAction))->setVisible(shown);
    }
}

// The template bodies live in this source file, so other units can link against just the editors
// instantiated here. A window with a new editor needs its own line.
template class TMaskReceiverForm<TOkPrmEditor>;
template class TMaskReceiverForm<TDkPrmEditor>;
template class TMaskTransmitterForm<TOkPrdEditor>;
template class TMaskTransmitterForm<TDkPrdEditor>;

// ---------------------------------------------------------------- the four windows

Tok_in_form::Tok_in_form(TExchange& ex)
    : TMaskReceiverForm(ex, TFormId::ok_in, TBlockId::ParamOkPrm, &TDeviceImage::PARAMOKPRM, QStringLiteral("ОК ПРМ"),
          QStringLiteral("aCloseOkIn"), QStringLiteral("ok_in"))
{
    resize(740, 560);
}

// The compiler checks the record types against the editor, but not that a block id belongs to the
// image member beside it; keep each pair matched by hand.
Tok_out_form::Tok_out_form(TExchange& ex)
    : TMaskTransmitterForm(ex, TFormId::ok_out, TBlockId::ParamOkPrd, &TDeviceImage::PARAMOKPRD,
          TBlockId::ParamOkSerPrd, &TDeviceImage::PARAMOKSERPRD, QStringLiteral("ОК ПРД"),
          QStringLiteral("aCloseOkOut"), QStringLiteral("ok_out"))
{
    resize(740, 560);
}

Tdk_in_form::Tdk_in_form(TExchange& ex)
    : TMaskReceiverForm(ex, TFormId::dk_in, TBlockId::ParamDsPrm, &TDeviceImage::PARAMDSPRM, QStringLiteral("ЦК ПРМ"),
          QStringLiteral("aCloseDkIn"), QStringLiteral("dk_in"))
{
    resize(1040, 850);
}

Tdk_out_form::Tdk_out_form(TExchange& ex)
    : TMaskTransmitterForm(ex, TFormId::dk_out, TBlockId::ParamDsPrd, &TDeviceImage::PARAMDSPRD,
          TBlockId::ParamDsSerPrd, &TDeviceImage::PARAMDSSERPRD, QStringLiteral("ЦК ПРД"),
          QStringLiteral("aCloseDkOut"), QStringLiteral("dk_out"))
{
    resize(1040, 850);
}
