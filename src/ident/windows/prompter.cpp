/*
 * Puts the core code's questions and messages to the operator as modal Qt boxes over parent_, and
 * reduces each outcome to a plain value. Leaving a question without choosing gives the negative or
 * empty result. ACCESS_UI wraps the same prompter in callbacks, so the access decisions reach
 * these dialogs without knowing the class.
 */
#include "ident/windows/prompter.h"
#include "ident/windows/password_form.h"
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

bool TDialogPrompter::askYesNo(const QString& title, const QString& text)
{
    return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
        QMessageBox::Yes;
}

TPrompter::EditChoice TDialogPrompter::askWriteEdits(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent_);
    QPushButton* write = box.addButton(QStringLiteral("Записать"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Не записывать"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    // Esc and the window's close button count as pressing this one, so both end in
    // EditChoice::Cancel.
    box.setEscapeButton(cancel);
    box.exec();
    // With custom buttons the choice is told by the button's pointer, not by the value exec()
    // returns.
    if (box.clickedButton() == write)
        return EditChoice::Write;
    if (box.clickedButton() == discard)
        return EditChoice::Discard;
    return EditChoice::Cancel;
}

bool TDialogPrompter::askOkCancel(const QString& title, const QString& text)
{
    return QMessageBox::question(parent_, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
        QMessageBox::Ok;
}

std::optional<QString> TDialogPrompter::askText(const QString& title, const QString& prompt, const QString& proposal)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, proposal, &ok);
    // ok separates a cancel from a confirmed empty text: the first gives nullopt, the second an
    // empty string.
    if (!ok)
        return std::nullopt;
    return text;
}

TPrompter::Password TDialogPrompter::askPassword(const QString& initialName)
{
    return RUNPASSWORDFORM(initialName, parent_);
}

void TDialogPrompter::error(const QString& text)
{
    QMessageBox::critical(parent_, QApplication::applicationName(), text);
}

void TDialogPrompter::information(const QString& text)
{
    QMessageBox::information(parent_, QApplication::applicationName(), text);
}

// The callbacks hold the prompter by reference, so it must outlive the returned TAccessUi and its
// copies.
TAccessUi ACCESS_UI(TPrompter& prompter)
{
    TAccessUi ui;
    ui.askYesNo = [&prompter](const QString& question) { return prompter.askYesNo(TXT_TAKE_OUT_ACTION, question); };
    ui.askPassword = [&prompter](const QString& name) {
        const TPrompter::Password p = prompter.askPassword(name);
        return TPasswordAnswer{p.userName, p.code};
    };
    // Access messages go through error() and thus appear as critical boxes, not as information.
    ui.showMessage = [&prompter](const QString& text) { prompter.error(text); };
    return ui;
}
