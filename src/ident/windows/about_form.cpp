/*
 * Builds the about box's text and shows it in a frameless dialog cut to an ellipse. RUNABOUTFORM
 * hands the text to Tabout_form, whose constructor splits it into a large heading, the first line,
 * and a label with the remaining lines; showEvent then cuts the window's shape. The OK button
 * accepts the dialog, which ends exec and so the call.
 */
#include "ident/windows/about_form.h"
#include "largon_version.h"
#include <QBitmap>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor BACKGROUND(0xC0, 0xDC, 0xC0); // pale green
constexpr int OK_DIAMETER = 56;

} // namespace

QString ABOUT_TEXT()
{
    const QString revision = QStringLiteral(LARGON_REVISION);
    return QStringLiteral("LargonLinux\nВерсия ") + QStringLiteral(LARGON_VERSION) + QStringLiteral("\nРевизия ") +
        (revision.isEmpty() ? QStringLiteral("неизвестна") : revision);
}

Tabout_form::Tabout_form(const QString& text, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("about_form"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(369, 250);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, BACKGROUND);
    setPalette(pal);
    setAutoFillBackground(true);

    // split gives at least one part even for an empty text, so takeFirst has a line to take.
    QStringList lines = text.split(QLatin1Char('\n'));
    lblName = new QLabel(lines.takeFirst(), this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setAlignment(Qt::AlignCenter);
    QFont big = lblName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    lblName->setFont(big);
    lblLines = new QLabel(lines.join(QLatin1Char('\n')), this);
    lblLines->setObjectName(QStringLiteral("lblLines"));
    lblLines->setAlignment(Qt::AlignCenter);
    lblLines->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // A round button: a circle drawn by its style sheet, clickable only inside it.
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setFixedSize(OK_DIAMETER, OK_DIAMETER);
    // The %1 is half the diameter, 56 / 2 = 28, which rounds the square into a circle. A change of
    // OK_DIAMETER carries over to the size, the radius and the mask.
    btnOk->setStyleSheet(QStringLiteral("QPushButton { border: 2px solid #4f7f4f; border-radius: %1px;"
                                        " background: qradialgradient(cx:0.4, cy:0.35, radius:0.7, fx:0.4, fy:0.35,"
                                        " stop:0 #ffffff, stop:1 #8fbf8f); font-weight: bold; }"
                                        "QPushButton:pressed { background: #7faf7f; }"
                                        "QPushButton:focus { border-color: #1f4f1f; }")
                             .arg(OK_DIAMETER / 2));
    // The style sheet only paints the circle; the mask is what keeps clicks in the square's
    // corners from reaching the button.
    btnOk->setMask(QRegion(0, 0, OK_DIAMETER, OK_DIAMETER, QRegion::Ellipse));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(40, 30, 40, 22);
    v->addStretch(1);
    v->addWidget(lblName);
    v->addWidget(lblLines);
    v->addStretch(1);
    v->addWidget(btnOk, 0, Qt::AlignHCenter);
}

void Tabout_form::showEvent(QShowEvent* e)
{
    // A monochrome mask of the window's size: cleared, then the ellipse
    // over the whole of it is what remains of the window.
    QBitmap mask(size());
    mask.fill(Qt::color0);
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    p.drawEllipse(rect());
    // Painting must end before the bitmap is used as the mask.
    p.end();
    setMask(mask);
    QDialog::showEvent(e);
}

void RUNABOUTFORM(const QString& text, QWidget* parent)
{
    // exec blocks until the box is closed, so the form can live on the stack.
    Tabout_form form(text, parent);
    form.exec();
}
