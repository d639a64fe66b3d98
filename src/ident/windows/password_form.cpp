/*
 * Runs the name and code dialog modally and turns its outcome into a TPrompter::Password. The
 * constructor wires the button to accept(), RUNPASSWORDFORM blocks in exec(), and answer() then
 * reads the fields, which outlive the closing because the form is a local object.
 */
#include "ident/windows/password_form.h"
#include "ident/access.h"
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

Tpassword_form::Tpassword_form(const QString& initialName, QWidget* parent)
    : QDialog(parent)
    , edName(new QLineEdit(initialName, this))
    , edPassword(new QLineEdit(this))
    , btnApply(new QPushButton(TXT_PASSWORD_BUTTON, this))
{
    setObjectName(QStringLiteral("password_form"));
    edName->setObjectName(QStringLiteral("edName"));
    edPassword->setObjectName(QStringLiteral("edPassword"));
    btnApply->setObjectName(QStringLiteral("btnApply"));
    // Four digit positions; what is typed is not shown.
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setMaxLength(4);
    // Zero to four digits pass, so the field may also be left empty or short when the button is
    // pressed.
    edPassword->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edPassword));
    btnApply->setToolTip(TXT_PASSWORD_BUTTON_HINT);
    btnApply->setDefault(true);
    connect(btnApply, &QPushButton::clicked, this, &QDialog::accept);

    auto* form = new QFormLayout;
    form->addRow(TXT_PASSWORD_NAME_LABEL, edName);
    form->addRow(TXT_PASSWORD_CODE_LABEL, edPassword);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(btnApply, 0, Qt::AlignRight);
    resize(492, 159);
    // The name comes preset, so typing starts in the code field.
    edPassword->setFocus();
}

TPrompter::Password Tpassword_form::answer() const
{
    TPrompter::Password p;
    p.userName = edName->text();
    // A cancelled dialog leaves p.code at its default, while the name is already filled in.
    if (result() == QDialog::Accepted)
        p.code = edPassword->text();
    return p;
}

TPrompter::Password RUNPASSWORDFORM(const QString& initialName, QWidget* parent)
{
    Tpassword_form form(initialName, parent);
    form.exec();
    return form.answer();
}
