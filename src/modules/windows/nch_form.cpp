/*
 * Builds a block window with an empty central widget and an initial size.
 */
#include "modules/windows/nch_form.h"

Tnch_form::Tnch_form(TExchange& ex, QWidget* parent)
    : TBlockForm(ex, TFormId::nch, QStringLiteral("НЧ"), QStringLiteral("aCloseNch"), parent)
{
    setObjectName(QStringLiteral("nch_form"));
    setCentralWidget(new QWidget(this));
    resize(600, 400);
}
