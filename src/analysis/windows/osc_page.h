#pragma once
// The "Осциллограммы" page of the recorder windows: four graph views one
// under the other (only the bottom one with its "мс" scale), the zoom and
// shift buttons (repeating every 100 ms while held), the recording's label
// and, for the receiver, the voltmeter panel. The page owns the recorder,
// its cycle and its port on the exchange, adds the recorder's actions to
// its window and runs the file and settings dialogs; what is decided lives
// in the core (osc_recorder.h, osc_cycle.h, osc_files.h, osc_setup.h).
#include "analysis/osc_link.h"
#include "analysis/osc_setup.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class TBlockForm;
class TExchange;
class TSetOsc_form;
class TViewGraphCustom;

class TOscPage : public QWidget {
    Q_OBJECT
public:
    TOscPage(TExchange& ex, TOscKind kind, const QString& filesDir, QWidget* parent = nullptr);
    ~TOscPage() override;

    TOscRecorder& recorder() { return rec_; }
    TOscCycle& cycle() { return cycle_; }
    TViewGraphCustom* view(int k) const { return views_[size_t(k)]; }
    TSetOsc_form& setupDialog();

    // Adds "Сохранить осциллограммы", "Загрузить осциллограммы", "Настройка
    // каналов", "Старт осциллограмм", "Стиль графиков", "Панель измерений",
    // "Получить осциллограммы без готовности" and "Автоповтор осциллограмм"
    // (those of the profile) to the window, enabled while `onPage` says the
    // page is shown.
    void installActions(TBlockForm& form, std::function<bool()> onPage);

    // The page was entered or left.
    void entered();
    void left();

    // Curves again from the beams (REFRESHLUCH), and the views to the window.
    void refreshCurves();
    void updateViews();
    void refreshVoltmeter();
    // After the recorder was loaded from a state file.
    void refreshAll();

    // The texts of the window's status panels 0…3 and its progress and cursor.
    std::function<void(int panel, const QString& text)> status;
    std::function<void(int pos, int max)> progress;
    std::function<void(bool busy)> busy;

    // File dialogs, replaceable by tests: (title, folder or proposed path, filter).
    std::function<QString(const QString&, const QString&, const QString&)> chooseOpen;
    std::function<QString(const QString&, const QString&, const QString&)> chooseSave;

    // The recorder's actions.
    void aSaveOsc();
    void aLoadOsc();
    void aSetupOsc();
    void aStartOsc();
    void setStyle(bool steps);
    void setVoltmeterShown(bool shown);

    QString recordingLabel() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void place();
    void dataDelta(TViewGraphCustom* v);
    void levelDelta(TViewGraphCustom* v);
    void zoom(bool in);
    void shift(int direction);
    void buttonsState();
    void recorded();
    void say(int panel, const QString& t) const;
    QString startFolder() const;
    void remember(const QString& path);

    TExchange& ex_;
    const TOscProfile& p_;
    QString filesDir_;
    TOscRecorder rec_;
    TOscExchangePort port_;
    TOscCycle cycle_;
    std::array<TViewGraphCustom*, OSC_VIEWS> views_{};
    QPushButton* zoomOut_;
    QPushButton* left_;
    QPushButton* right_;
    QPushButton* zoomIn_;
    QLabel* label_;
    QFrame* meter_;
    std::array<QLabel*, OSC_CHANNELS> meterLines_{};
    bool meterShown_ = false;
    QAction* styleAction_ = nullptr;
    std::unique_ptr<TSetOsc_form> dialog_;
};
