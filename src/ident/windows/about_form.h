#pragma once
// The about box: a borderless pale green ellipse with the program's name,
// its version and the source revision it was built from, closed by a round
// "OK" button.
#include <QDialog>

class QLabel;
class QPushButton;

// The box's text: the program's name, "Версия …" and "Ревизия …".
QString ABOUT_TEXT();

class Tabout_form : public QDialog {
    Q_OBJECT
public:
    explicit Tabout_form(const QString& text, QWidget* parent = nullptr);

    QLabel* lblName;  // the first line of the text
    QLabel* lblLines; // the others
    QPushButton* btnOk;

protected:
    // The window's shape: the ellipse that fills it.
    void showEvent(QShowEvent* e) override;
};

// RUNABOUTFORM: shows the box modally with the given text.
void RUNABOUTFORM(const QString& text, QWidget* parent = nullptr);
