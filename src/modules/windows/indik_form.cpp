/*
 * Paints the terminal's lamps, tone codes and router connections from one shared structure, view_,
 * and keeps that structure current. The refresh operations recompute parts of view_ from the
 * stored device image or the event journal and then have the panel repainted; the panel holds a
 * reference to view_ and draws whatever is in it at the next paint. Stored records are announced
 * through recordChanged, which picks the refresh that fits the block. This window's polls go
 * through queuePoll, where pending_ keeps a second read of a block from being queued while one is
 * waiting.
 */
#include "modules/windows/indik_form.h"
#include "events/event_store.h"
#include "exchange/exchange.h"
#include "exchange/transfers.h"
#include "exchange/windows/bgr.h"
#include "model/device_image.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>

namespace {

constexpr int LAMP_TEXT_PX = 9; // the lamp numbers' font height: two digits fit between two lamps
constexpr int TONE_LINE = 14;   // spacing of the tone blocks' lines

// Sizes are given in pixels rather than points because the lamps' rectangles are in pixels too:
// text then keeps its proportion to them whatever the base font's point size.
QFont pixelFont(const QFont& base, int px, bool mono = false)
{
    QFont f = base;
    if (mono) {
        f.setFamily(QStringLiteral("Monospace"));
        f.setStyleHint(QFont::TypeWriter);
    }
    f.setPixelSize(px);
    return f;
}

void drawLamp(QPainter& p, const QRect& r, TLampLook look)
{
    QColor c;
    switch (look) {
    case TLampLook::LIT:
        c = QColor(30, 80, 255);
        break;
    case TLampLook::EVENT:
        c = QColor(230, 30, 30);
        break;
    case TLampLook::OFF:
        c = QColor(175, 175, 175);
        break;
    }
    // The gradient's centre lies at 35 percent of the width and height, up and to the left, which
    // makes the lamp look lit from there. On a lamp 10 wide the bright spot is 3.5 from the left
    // edge and fades over a radius of 7.
    QRadialGradient g(QPointF(r.left() + r.width() * 0.35, r.top() + r.height() * 0.35), r.width() * 0.7);
    g.setColorAt(0, c.lighter(look == TLampLook::OFF ? 125 : 170));
    g.setColorAt(1, c);
    p.setPen(QPen(c.darker(160), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
}

// The etched frame and caption of a block.
void drawFrame(QPainter& p, const QRect& r, const QString& caption, const QColor& face)
{
    // drawRect covers one pixel more than the given size, and the white copy is shifted by one
    // more. With r 100 wide the grey edge ends at offset 97 and the white one at 98, still inside
    // the last column, 99.
    const QRect frame(r.left() + 1, r.top() + 6, r.width() - 4, r.height() - 8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(frame);
    p.setPen(Qt::white);
    p.drawRect(frame.translated(1, 1));
    const QFontMetrics fm(p.font());
    const QRect text(r.left() + 10, r.top(), fm.horizontalAdvance(caption) + 4, fm.height());
    // Wipes the frame's top line behind the caption, so it has to follow both drawRect calls. The
    // width is measured with the painter's current font, which callers set before calling.
    p.fillRect(text, face);
    p.setPen(Qt::black);
    p.drawText(text.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, caption);
}

void drawLampBlock(QPainter& p, int block, const TIndikView& v, const QColor& face, const QFont& base)
{
    const QRect r = LAMP_BLOCK_RECT(block);
    p.fillRect(r, face);
    if (!v.VIS.BLOCK[size_t(block)])
        return; // a hidden block is plain background
    p.setFont(pixelFont(base, LAMP_TEXT_PX));
    const int first = FIRST_LAMP_NUMBER(block);
    for (int i = 0; i < N_BLOCK_LAMPS; ++i) {
        const QRect lamp = LAMP_RECT(r, i);
        const TLampLook look = LAMP_LOOK(v.LIT[size_t(block)], v.EVENTS[size_t(block)], i);
        drawLamp(p, lamp, look);
        p.setPen(look == TLampLook::LIT ? Qt::black : QColor(0, 0, 200));
        p.drawText(QRect(lamp.right() + 2, lamp.top() - 1, 12, lamp.height() + 2), Qt::AlignLeft | Qt::AlignVCenter,
            QString::number(first + i));
    }
    p.setFont(pixelFont(base, 11));
    drawFrame(p, r, LAMP_BLOCK_CAPTION(block), face);
}

template <size_t N>
void drawToneBlock(QPainter& p, const QRect& r, const QString& caption, bool visible,
    const std::array<TToneLamp, N>& lamps, const QColor& face, const QFont& base)
{
    p.fillRect(r, face);
    if (!visible)
        return;
    p.setFont(pixelFont(base, LAMP_TEXT_PX + 2));
    for (size_t k = 0; k < N; ++k) {
        // Rows are 14 pixels apart below a 14 pixel caption strip: the lamp with k = 2 starts at
        // top + 42.
        const QRect lamp(r.left() + 6, r.top() + 14 + int(k) * TONE_LINE, INDIK_LAMP_W, INDIK_LAMP_H);
        drawLamp(p, lamp, lamps[k].LIT ? TLampLook::LIT : TLampLook::OFF);
        p.setPen(lamps[k].LIT ? Qt::black : QColor(0, 0, 200));
        p.drawText(QRect(lamp.right() + 5, lamp.top() - 2, r.right() - lamp.right() - 8, TONE_LINE),
            Qt::AlignLeft | Qt::AlignVCenter, lamps[k].TEXT);
    }
    p.setFont(pixelFont(base, 11));
    drawFrame(p, r, caption, face);
}

void drawCross(QPainter& p, const TIndikView& v, const QColor& face, const QFont& base)
{
    const QRect area = CROSS_RECT();
    const TCrossPicture pic = CROSS_PICTURE(v.CROSS, CROSS_ANCHORS(v.VIS), area, v.STYLE, v.BOLD);
    p.fillRect(area, face);
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(pic.FRAME);
    p.setPen(Qt::white);
    p.drawRect(pic.FRAME.translated(1, 1));
    p.setFont(pixelFont(base, 11));
    const QFontMetrics fm(p.font());
    // The title sits on the frame's top line, as a block's caption does.
    const QRect title(pic.TITLE_AT, QSize(fm.horizontalAdvance(pic.TITLE) + 4, fm.height()));
    p.fillRect(title, face);
    p.setPen(Qt::black);
    p.drawText(title, Qt::AlignLeft | Qt::AlignTop, pic.TITLE);

    // Long range texts stay inside the router's area rather than running
    // over the lamp blocks beside it.
    p.save();
    p.setClipRect(area);
    p.setRenderHint(QPainter::Antialiasing);
    for (const TCrossLine& line : pic.LINES) {
        p.setPen(QPen(bgrColor(line.COLOUR), pic.PEN, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const QLine& s : line.SEGMENTS)
            p.drawLine(s);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(pixelFont(base, 11, true));
    const QFontMetrics tm(p.font());
    for (const TCrossText& t : pic.TEXTS) {
        p.setPen(bgrColor(t.COLOUR));
        // AT is the top of the text, while drawText with a point expects the baseline, hence the
        // added ascent: AT.y = 100 with an ascent of 10 draws at 110.
        p.drawText(QPoint(t.AT.x(), t.AT.y() + tm.ascent()), t.TEXT);
    }
    p.restore();
}

} // namespace

// The client panel everything is drawn on.
class TIndikPanel : public QWidget {
public:
    TIndikPanel(const TIndikView& view, QWidget* parent) : QWidget(parent), v_(view)
    {
        setObjectName(QStringLiteral("Panel"));
        // The minimum size spans these two lamp blocks and the router area with a small margin.
        // The scroll area resizes the panel with the window but not below this, so in a smaller
        // window scroll bars appear instead of a squeezed picture.
        const QRect all = LAMP_BLOCK_RECT(33).united(CROSS_RECT()).united(LAMP_BLOCK_RECT(34));
        setMinimumSize(all.right() + 8, all.bottom() + 8);
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor face = palette().color(QPalette::Window);
        p.fillRect(rect(), face);
        for (int b = 0; b < N_LAMP_BLOCKS; ++b)
            drawLampBlock(p, b, v_, face, font());
        drawToneBlock(p, RX_TONE_RECT(), RX_TONE_CAPTION, v_.VIS.RX_TONE, v_.RX, face, font());
        drawToneBlock(p, TX_TONE_RECT(), TX_TONE_CAPTION, v_.VIS.TX_TONE, v_.TX, face, font());
        drawCross(p, v_, face, font());
    }

private:
    // A reference, not a copy: the form changes its view_ in place and needs just an update() to
    // have it shown. The view has to exist whenever the panel paints.
    const TIndikView& v_;
};

Tindik_form::Tindik_form(TExchange& ex, QWidget* parent)
    : TBlockForm(ex, TFormId::indik, QStringLiteral("Индикация"), QStringLiteral("aCloseIndik"), parent)
{
    setObjectName(QStringLiteral("indik_form"));
    panel_ = new TIndikPanel(view_, this);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(panel_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    setCentralWidget(scroll_);
    buildActions();
    connect(panel_, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { pmPanel->popup(panel_->mapToGlobal(at)); });
    // The journal was emptied: its lamps go dark.
    connect(&ex, &TExchange::eventsCleared, this, &Tindik_form::REFRESH_EV_PA);
    // A failed read brings no record, so recordChanged would not release the block. Removing it
    // here lets a new read be queued without waiting for the next status batch. Ids that match no
    // block are ignored.
    formLink().onFailed = [this](const QString& id, int, int, bool) {
        if (const TBlockDef* b = BLOCK_BY_READ(id))
            pending_.remove(int(b->id));
    };
    // The frame's progress bar goes to its place on the tool bar now, hidden,
    // rather than lying over the menu until a transfer first shows it.
    setProgress(0, 1);
    hideProgress();
    resize(INDIK_WIDTH, INDIK_HEIGHT);
}

void Tindik_form::buildActions()
{
    const TBlockDef& indik = BLOCK(TBlockId::Indik);
    addBlockAction(
        QString::fromLatin1(indik.readAction), QStringLiteral("Читать индикацию"), QStyle::SP_ArrowDown,
        [this] { queuePoll(TBlockId::Indik); }, [this] { return linked(); });
    aRefresh = addBlockAction(
        QStringLiteral("aRefresh"), QStringLiteral("Обновить"), QStyle::SP_BrowserReload, [this] { REFRESH_EV_PA(); });
    aResetLamps = new QAction(QStringLiteral("Сбросить лампы"), this);
    aResetLamps->setObjectName(QStringLiteral("aResetLamps"));
    connect(aResetLamps, &QAction::triggered, this, &Tindik_form::RESET_INDIK);
    aRectStyle = new QAction(QStringLiteral("Прямоугольный стиль"), this);
    aRectStyle->setObjectName(QStringLiteral("aRectStyle"));
    aRectStyle->setCheckable(true);
    connect(aRectStyle, &QAction::toggled, this, [this](bool on) {
        view_.STYLE = on ? TLineStyle::RIGHT_ANGLED : TLineStyle::SLANTED;
        redraw();
    });
    aBoldLines = new QAction(QStringLiteral("Широкие связи"), this);
    aBoldLines->setObjectName(QStringLiteral("aBoldLines"));
    aBoldLines->setCheckable(true);
    connect(aBoldLines, &QAction::toggled, this, [this](bool on) {
        view_.BOLD = on;
        redraw();
    });

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("Вид"));
    for (QAction* a : {aRefresh, aResetLamps})
        viewMenu->addAction(a);
    viewMenu->addSeparator();
    for (QAction* a : {aRectStyle, aBoldLines})
        viewMenu->addAction(a);
    // The same QAction objects go into the menu bar and the popup, so a check mark or a disabled
    // state is the same in both.
    pmPanel = new QMenu(this);
    pmPanel->setObjectName(QStringLiteral("pmPanel"));
    for (QAction* a : {aRefresh, aResetLamps, aRectStyle, aBoldLines})
        pmPanel->addAction(a);
}

QWidget* Tindik_form::panel() const
{
    return panel_;
}

void Tindik_form::redraw()
{
    // update() schedules a paint instead of painting, and Qt merges repeated requests, so several
    // refreshes in a row, as in showStored, normally end in one repaint.
    panel_->update();
}

// ---------------------------------------------------------------- the frame

void Tindik_form::opened()
{
    showStored();
    TBlockForm::opened();
}

QList<TBlockId> Tindik_form::openReads() const
{
    // The configuration and the routing table are read on opening but are not in the poll list of
    // queueOwnPolls; the other three are in both.
    return {TBlockId::Param, TBlockId::Router, TBlockId::Indik, TBlockId::ContextPrm, TBlockId::ContextPrd};
}

void Tindik_form::showStored()
{
    INIT_FROM_BUF();
    REFRESH_ROUTER();
    REFRESH_CONTEXT_PRM();
    REFRESH_CONTEXT_PRD();
}

void Tindik_form::recordChanged(TBlockId block, int slot)
{
    (void)slot;
    pending_.remove(int(block));
    switch (block) {
    case TBlockId::Indik:
        INIT_FROM_BUF();
        break;
    case TBlockId::Router:
        REFRESH_ROUTER();
        break;
    case TBlockId::ContextPrm:
        REFRESH_CONTEXT_PRM();
        break;
    case TBlockId::ContextPrd:
        REFRESH_CONTEXT_PRD();
        break;
    case TBlockId::Param:
        SETTIPVIS();
        break;
    default:
        break;
    }
}

void Tindik_form::queueOwnPolls()
{
    // The status batch is queued on an empty queue: every read this window
    // asked for before has been answered or has failed by now.
    pending_.clear();
    // A read-all reads these itself, and a paged transfer keeps its progress
    // bars: the lamps wait for them.
    const TTransfers& t = ex_.transfers();
    if (!linked() || saveRunActive() || t.pagedReadRunning() || t.pagedWriteRunning())
        return;
    for (TBlockId block : {TBlockId::Indik, TBlockId::ContextPrm, TBlockId::ContextPrd})
        queuePoll(block);
}

void Tindik_form::queuePoll(TBlockId block)
{
    if (pending_.contains(int(block)))
        return;
    // Marked as pending after the queue has accepted the read; a refused one stays unmarked and
    // can be asked for again at once.
    if (ex_.queueRead(QString::fromLatin1(BLOCK(block).rdId)))
        pending_.insert(int(block));
}

void Tindik_form::changeEvent(QEvent* e)
{
    TBlockForm::changeEvent(e);
    // ActivationChange is sent on losing activation too, hence the second test. The journal may
    // have grown while another window was active, and the red lamps catch up here.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        REFRESH_EV_PA();
}

// ---------------------------------------------------------------- what is drawn

void Tindik_form::INIT_FROM_BUF()
{
    // No redraw() of its own is needed: REFRESH_EV_PA requests the repaint that shows both sets of
    // lamps.
    view_.LIT = LIT_LAMPS(ex_.image().BUF_CONTEXT_INDIK);
    REFRESH_EV_PA();
}

void Tindik_form::REFRESH_EV_PA()
{
    view_.EVENTS = EVENT_LAMPS(ex_.events());
    redraw();
}

void Tindik_form::REFRESH_ROUTER()
{
    const TRouterImage& r = ex_.image().ROUTER;
    if (std::optional<TCross> c = REFRESH_CONNECT(r.BUF.data(), r.COUNT)) {
        view_.CROSS = std::move(*c);
        redraw();
    }
}

void Tindik_form::REFRESH_CONTEXT_PRM()
{
    view_.RX = RX_TONE_LAMPS(ex_.image().CONTEXTPRM);
    redraw();
}

void Tindik_form::REFRESH_CONTEXT_PRD()
{
    view_.TX = TX_TONE_LAMPS(ex_.image().BUF_CONTEXT_PRD);
    redraw();
}

void Tindik_form::SETTIPVIS()
{
    const TDeviceImage& d = ex_.image();
    // The leading :: is needed: inside the class the bare name finds this member function, which
    // takes no arguments. The result decides which blocks are drawn and, through CROSS_ANCHORS,
    // also enters the router's picture.
    view_.VIS = ::SETTIPVIS(d.PARAM_, d.CONTEXT.VERSION);
    redraw();
}

void Tindik_form::RESET_INDIK()
{
    // The reset is made in the event store and then read back, rather than by clearing
    // view_.EVENTS, which the next refresh would fill again from the journal. The blue lamps are
    // not affected.
    ex_.events().RESET_INDIK();
    REFRESH_EV_PA();
}
