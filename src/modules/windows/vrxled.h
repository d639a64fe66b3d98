#pragma once
// The lamp control used by the main window and the block windows: 16 × 16,
// transparent, showing one of five states as a small coloured lamp. A new
// lamp is grey; setting the state it already has does nothing at all, so the
// status polling may set every lamp on every answer without repainting.
#include "exchange/forms.h"
#include <QWidget>

class TVrxLed : public QWidget {
    Q_OBJECT
public:
    explicit TVrxLed(QWidget* parent = nullptr);

    void SetLed(TLed_sost state);
    TLed_sost state() const { return state_; }
    // How often the state really changed (a repaint was asked).
    int changes() const { return changes_; }

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TLed_sost state_ = GRAY_LED;
    int changes_ = 0;
};
