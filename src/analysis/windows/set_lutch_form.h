#pragma once
// The signal-choice dialog of the recorder's settings: one drop-down list per
// group of the catalogue, each showing the long texts; choosing in one list
// clears the others, and an empty choice empties the slot.
#include "analysis/osc_setup.h"

#include <QDialog>
#include <optional>
#include <vector>

class QComboBox;

class TSetLutch_form : public QDialog {
    Q_OBJECT
public:
    explicit TSetLutch_form(TOscKind kind, QWidget* parent = nullptr);

    // Shows the entry with this address as chosen (nothing for 0 or an unknown one).
    void preset(int addr);
    // The chosen signal; nullopt: the empty choice.
    std::optional<TAddrFlt> chosen() const;
    QComboBox* list(int group) const { return lists_[size_t(group)]; }

private:
    void picked(int group, int index);

    const std::vector<TSignalGroup>& groups_;
    std::vector<QComboBox*> lists_;
};
