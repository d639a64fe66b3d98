#pragma once
// The exchange log laid over the main window: a copy of the link's log, one
// line per row in the colours and weights of exchange/status_view.h, opened
// at the first line worth a look.
#include <QListWidget>

class TLogView : public QListWidget {
    Q_OBJECT
public:
    explicit TLogView(QWidget* parent = nullptr);
    void setLines(const QStringList& lines);
    QStringList lines() const;
};
