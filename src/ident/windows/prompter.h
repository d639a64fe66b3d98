#pragma once
// The operator's dialogs for the core code: message boxes, input boxes and
// the password dialog, all modal over the given window.
#include "exchange/forms.h"
#include "ident/access.h"
#include <QPointer>
#include <QWidget>

class TDialogPrompter : public TPrompter {
public:
    explicit TDialogPrompter(QWidget* parent = nullptr) : parent_(parent) { }
    void setParent(QWidget* parent) { parent_ = parent; }

    // Yes and No, No preselected (the take-out question must not be confirmed by Enter).
    bool askYesNo(const QString& title, const QString& text) override;
    bool askOkCancel(const QString& title, const QString& text) override;
    std::optional<QString> askText(const QString& title, const QString& prompt, const QString& proposal) override;
    Password askPassword(const QString& initialName) override;
    void error(const QString& text) override;
    void information(const QString& text) override;
    // Cancel preselected: Enter never throws edits away.
    EditChoice askWriteEdits(const QString& title, const QString& text) override;

private:
    QPointer<QWidget> parent_;
};

// The access decisions' side of the operator, asked through a prompter
// (the take-out question is titled "Вывести из работы").
TAccessUi ACCESS_UI(TPrompter& prompter);
