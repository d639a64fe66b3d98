#pragma once
// The low-frequency link counters page ("НЧС"): the group "Счётчики rx, tx"
// and the group of the unit's own counters ("Счётчики БУК" for the control
// unit, "Счётчики БМК" for the auxiliary module), each label a text and its
// value, and the button that clears the counters.
#include "model/records_channel.h"

#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;

class TNchsPage : public QWidget {
    Q_OBJECT
public:
    // controlUnit: the control unit's ten labels, else the module's six.
    explicit TNchsPage(bool controlUnit, QWidget* parent = nullptr);
    void showCounters(const TContext_nchs& n);
    QPushButton* clearButton() const { return clear_; }
    QStringList texts() const;

private:
    bool bu_;
    std::vector<QLabel*> labels_;
    QPushButton* clear_;
};
