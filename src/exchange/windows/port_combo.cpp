/*
 * An editable combo box that holds either a port name or, in TCP mode, the address of a peer. The
 * tcp_ flag, set by showPort and showTcp, decides whether a text change is reported through
 * portChosen and whether the list may open. Opening emits aboutToShowList first, so that a
 * directly connected owner can call setPorts before the base class shows the entries. Methods that
 * set the text from code block the combo's signals, so these updates are not taken for choices.
 */
#include "exchange/windows/port_combo.h"
#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

// The opened list shows each entry's full line; the edit field its tty.
class TLabelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills option->text from the display role, so it has to run first or it
        // would overwrite the label.
        QStyledItemDelegate::initStyleOption(option, index);
        const QString label = index.data(TPortCombo::LabelRole).toString();
        if (!label.isEmpty())
            option->text = label;
    }
};

} // namespace

TPortCombo::TPortCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true); // a port outside the list (a pseudo-terminal) can be typed
    setInsertPolicy(QComboBox::NoInsert);
    setItemDelegate(new TLabelDelegate(this));
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!tcp_)
            emit portChosen(text);
    });
}

void TPortCombo::setPorts(const std::vector<TSerialPortInfo>& ports)
{
    // clear() empties the edit field and would otherwise reach portChosen as a choice of no port.
    const QSignalBlocker quiet(this);
    const QString text = currentText();
    clear();
    int widest = 0;
    const QFontMetrics metrics = view()->fontMetrics();
    for (const TSerialPortInfo& p : ports) {
        addItem(p.NAME);
        const int i = count() - 1;
        setItemData(i, p.label(), LabelRole);
        QString tip = p.DEVICE;
        if (!p.BYID.isEmpty())
            tip += QLatin1Char('\n') + p.BYID;
        if (!p.DESCRIPTION.isEmpty())
            tip += QLatin1Char('\n') + p.DESCRIPTION;
        setItemData(i, tip, Qt::ToolTipRole);
        widest = std::max(widest, metrics.horizontalAdvance(p.label()));
    }
    // The list may be wider than the combo: the whole line is what tells adapters apart.
    view()->setMinimumWidth(widest + 4 * metrics.averageCharWidth());
    // Restored last, whether or not an entry matches, so a typed port survives the refill.
    setEditText(text);
}

void TPortCombo::showPort(const QString& text)
{
    const QSignalBlocker quiet(this);
    tcp_ = false;
    setEnabled(true);
    setEditText(text);
    setToolTip(QString());
}

void TPortCombo::showTcp(const QString& address)
{
    const QSignalBlocker quiet(this);
    tcp_ = true;
    setEditText(address);
    setToolTip(QStringLiteral("TCP ") + address);
    setEnabled(false);
}

void TPortCombo::showPopup()
{
    if (tcp_)
        return;
    emit aboutToShowList();
    QComboBox::showPopup();
}
