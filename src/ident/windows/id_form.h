#pragma once
// The passport window: the fifteen passport texts in editable combo boxes,
// each offering the values used before. Created once at start; the main
// window runs it modally (EXECUTE), which first shows the passport as it is
// now (read, loaded or filled from the terminal). Its rules live in
// ident/passport.h.
#include "exchange/forms.h"
#include "ident/passport.h"
#include <QDialog>
#include <array>

class QAction;
class QComboBox;
class QLabel;
class QMenuBar;
class QStatusBar;
class QToolBar;

class Tid_form : public QDialog {
    Q_OBJECT
public:
    // info: the run's passport. filesDir: the "Files/" folder that holds the
    // history files. Failures to write them go to prompter (may be null).
    Tid_form(TInfo& info, const QString& filesDir, TPrompter* prompter = nullptr, QWidget* parent = nullptr);

    // Shows the passport and runs the window modally; when it was closed
    // with "Далее" the boxes are stored into the passport and true returned.
    bool EXECUTE();
    // Shows the passport in the boxes.
    void REFRESH_INFO();
    // Stores the boxes into the passport.
    void SET_INFO();

    // In field order (cbUser … cbConfDate).
    std::array<QComboBox*, TInfo::N_FIELDS> cb;
    QMenuBar* menuBar;
    QToolBar* ToolBar1;
    QAction* aNext; // "Далее"
    QAction* aCloseId;
    QAction* aClearInfo;
    QStatusBar* StatusBar1;

protected:
    // Every way of closing passes here: the box being edited is left and the
    // history files are written.
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* createFields();
    TComboHistory box(size_t i) const;
    void setBox(size_t i, const TComboHistory& h);
    TPassportCombos boxes() const;
    void setBoxes(const TPassportCombos& all);
    // Leaving a box offers its text in its list.
    void leaveBox(size_t i);
    void saveHistories();

    TInfo& info_;
    THistoryFiles files_;
    TPrompter* prompter_;
};
