#pragma once
// The password dialog: the user's name and the four-digit access code. Only
// its button ("Применить и закрыть") gives a code back; closing the window any
// other way is a cancel. The name is returned whatever closed it.
#include "exchange/forms.h"
#include <QDialog>

class QLineEdit;
class QPushButton;

class Tpassword_form : public QDialog {
    Q_OBJECT
public:
    explicit Tpassword_form(const QString& initialName, QWidget* parent = nullptr);

    // The name as left, and the code when the button closed the dialog.
    TPrompter::Password answer() const;

    QLineEdit* edName;
    QLineEdit* edPassword;
    QPushButton* btnApply;
};

// RUNPASSWORDFORM: runs the dialog modally with the name field preset.
TPrompter::Password RUNPASSWORDFORM(const QString& initialName, QWidget* parent = nullptr);
