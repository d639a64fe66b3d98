#pragma once
// The content of the receiver's "Сигналы" page: "Батарея фильтров" over each
// battery, the section boxes "Б" and "В" of the second battery, both
// batteries and both guard-signal meters. The window that hosts it polls
// the detector levels through the page model and hands the answers back
// here; the page only places and paints.
#include "analysis/gist_page.h"
#include <QWidget>

class QCheckBox;
class QLabel;
class TGistView;

class TGistPrmPageView : public QWidget {
    Q_OBJECT
public:
    explicit TGistPrmPageView(TGistPrmPage& page, QWidget* parent = nullptr);

    // Everything again from the model (parameters, context, a loaded state).
    void refresh();
    // Repaints only the rows an answer changed.
    void showAnswer(const TGistAnswer& a);
    void refreshMeters();

signals:
    // The user chose section В (true) or Б of the second battery.
    void sectionChanged(bool sectionV);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void place();
    void chooseSection(bool v);

    TGistPrmPage& page_;
    TGistView* gist_[2];
    TGistView* meter_[2];
    QLabel* caption_[2];
    QCheckBox* boxB_;
    QCheckBox* boxV_;
};
