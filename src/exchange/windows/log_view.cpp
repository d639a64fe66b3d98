/*
 * Shows log lines as coloured rows; each setLines() call replaces the whole content, and the
 * styles and opening row are worked out by functions outside the widget.
 */
#include "exchange/windows/log_view.h"
#include "exchange/status_view.h"
#include "exchange/windows/bgr.h"

TLogView::TLogView(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("lbListLink"));
    setUniformItemSizes(true); // fixed line height
    QPalette p = palette();
    p.setColor(QPalette::Base, bgrColor(BGR_WHITE));
    setPalette(p);
}

void TLogView::setLines(const QStringList& lines)
{
    clear();
    // Must hold one style per line in the same order, as the loop uses one index for both.
    const std::vector<TLogStyle> styles = LOG_STYLES(lines);
    QFont normal = font();
    normal.setBold(false);
    QFont bold = normal;
    bold.setBold(true);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto* item = new QListWidgetItem(lines[i], this);
        item->setForeground(bgrColor(styles[size_t(i)].color));
        item->setFont(styles[size_t(i)].bold ? bold : normal);
    }
    const int row = LOG_SELECT_LINE(lines);
    // A negative row means no line is picked out, and nothing is selected.
    if (row >= 0) {
        setCurrentRow(row);
        scrollToItem(item(row), QAbstractItemView::PositionAtCenter);
    }
}

QStringList TLogView::lines() const
{
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out << item(i)->text();
    return out;
}
