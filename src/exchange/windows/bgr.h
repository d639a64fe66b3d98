#pragma once
// Colours of the terminal's windows are named as 0xBBGGRR values.
#include "exchange/slots.h"
#include <QColor>
#include <QWidget>

inline QColor bgrColor(TBgr c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Sets the text colour of a label or button, leaving everything else as it is.
inline void setTextColor(QWidget* w, TBgr c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, bgrColor(c));
    p.setColor(QPalette::ButtonText, bgrColor(c));
    w->setPalette(p);
}
