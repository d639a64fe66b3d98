#pragma once
// The recorder's settings dialog: the eight beam slots in a grid of the four
// views ("№ 1"…"№ 4") with a beam and a colour cell for each of their two
// curves, the trigger channel, trigger mode, threshold, decimation, channel
// count and size, and the buttons that accept, reload, clear, and load and
// save a settings file. The rules are the model's (TSetOscModel); the dialog
// only shows it and asks for signals and colours.
#include "analysis/osc_setup.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TSetOsc_form : public QDialog {
    Q_OBJECT
public:
    TSetOsc_form(TOscKind kind, const QString& filesDir, QWidget* parent = nullptr);

    TSetOscModel& model() { return model_; }
    // "Отменить" and opening: the window's order and beams.
    void reload(const TOscRecorder& r);
    // Everything again from the model.
    void refresh();
    // A click on a grid cell: a beam cell asks for a signal, a colour cell for a colour.
    void cellClicked(int row, int column);
    void chooseTrigger();

    // Replaceable by tests. A signal: nullopt when cancelled, else the choice
    // (nullopt inside: the empty choice). A colour: nullopt when cancelled.
    std::function<std::optional<std::optional<TAddrFlt>>(int addr)> chooseSignal;
    std::function<std::optional<TBgr>(TBgr)> chooseColor;
    std::function<QString(const QString&, const QString&, const QString&)> chooseOpen;
    std::function<QString(const QString&, const QString&, const QString&)> chooseSave;
    std::function<void(const QString&)> message;

    void accepted_();
    void loadFile();
    void saveFile();

private:
    void chooseSlot(int slot);

    TOscKind kind_;
    QString filesDir_;
    TSetOscModel model_;
    const TOscRecorder* rec_ = nullptr;
    QTableWidget* grid_;
    QPushButton* trigger_;
    QComboBox* mode_;
    QLineEdit* threshold_;
    QSpinBox* div_;
    QSpinBox* count_;
    QSpinBox* size_;
};
