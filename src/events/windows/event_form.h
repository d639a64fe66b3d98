#pragma once
// The journal window "События": the terminal's events (from the event store,
// read in this run) or those of a loaded event file, in a list with check
// boxes and icons, filtered by date, sorted by a header click and searched for
// text; it saves the journal into an event archive and loads one back. The
// list's rules live in events/event_list_model.h and the file work in
// events/event_files.h; the window only wires controls to them.
#include "events/event_files.h"
#include "events/event_list_model.h"
#include "exchange/forms.h"
#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QLocale>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TSystem;

// The list model with the journal's icons: image index → icon when the index
// is below the number of icons.
class TEventIconModel : public TEventListModel {
    Q_OBJECT
public:
    TEventIconModel(TEventStore& store, QList<QIcon> icons, QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<QIcon> icons_;
};

// The icons of the image indexes the journal's texts use (0…34).
QList<QIcon> EVENT_ICONS();

class Tevent_form : public QMainWindow {
    Q_OBJECT
public:
    // Listens to the controller (texts, progress, "Вывод событий", the link
    // state), makes it pump the journal, and sets its journal hooks
    // (refreshEventList, saveEvents); the hooks are undone on destruction.
    explicit Tevent_form(TSystem& sys, QWidget* parent = nullptr);
    ~Tevent_form() override;

    // --- What the controller addresses to the window ---
    void setStatusText(int panel, const QString& text);
    void setProgress(int pos, int max);
    void hideProgress();
    void setEventChoice(int item);

    // --- Operations named as the main window and the controller call them ---
    // Rebuilds the list from the loaded file (true) or the store (false) with
    // the filters of the controls.
    bool REFRESH_EVENT(bool fromFile);
    // aFileLoadEvent: chooses an event archive in a dialog and loads it.
    void aFileLoadEvent();
    // Loads an event archive (a dialog's choice or the tree's selection).
    bool LOAD_EVENT_ARCHIVE_FILE(const QString& archive);
    // The load-all run's events: reads "Events.br" of the folder it unpacked.
    bool LOAD_EVENTS_FROM_FOLDER(const QString& folder);
    // aFileSaveEvent: saves the listed journal into an event archive.
    bool aFileSaveEvent();
    // aResetEvent: empties the store and the command lamps.
    void aResetEvent();
    // The text search button.
    void FIND_TEXT();

    // The operator's dialogs; dialogs of its own are used until one is set.
    void setPrompter(TPrompter* prompter) { prompter_ = prompter; }
    // The main window's status panels and device tree, for the texts of the
    // file commands; they are not shown there until it is set.
    void setMainView(TMainView* view) { mainView_ = view; }
    // The workstation's time (save time, folder names, the year of CHECKTIME)
    // and the locale of the export's names and the texts' numbers.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    QLocale locale;

    // "aCloseEvent", "aFileLoadEvent", "aReadEventAll", "aResetEvent".
    QAction* action(const QString& name) const;
    QString statusText(int panel) const;
    bool progressShown() const;
    TEventListModel& model() const { return *model_; }

    // --- Controls ---
    QTableView* ListEv = nullptr;
    QGroupBox* rgBufEv = nullptr;
    QButtonGroup* bufChoice = nullptr;
    QGroupBox* rgSortEv = nullptr;
    QButtonGroup* sortChoice = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QCheckBox* chkGoodDate = nullptr;
    QLineEdit* edFindText = nullptr;
    QPushButton* btnFindText = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void createActions();
    QWidget* createFilters();
    void createStatusBar();
    TEventFilter filter() const;
    void refreshForController();
    void relationChosen();
    void bufferChosen(int item);
    void updateState();
    void fillPassport();
    void showMainTexts(const TArchiveTexts& t);
    void showLoad(const TEventLoadResult& r, bool wholeArchive);
    TPrompter& prompter();

    TSystem& sys_;
    TPrompter* prompter_ = nullptr;
    TMainView* mainView_ = nullptr;
    std::unique_ptr<TPrompter> ownPrompter_;
    TEventIconModel* model_ = nullptr;
    std::array<QLabel*, 2> StatusBar1{};
    QAction* progressAction_ = nullptr;
    QAction* aCloseEvent = nullptr;
    QAction* aFileLoadEventAct = nullptr;
    QAction* aReadEventAll = nullptr;
    QAction* aResetEventAct = nullptr;
    bool storeRefreshDue_ = false; // the store changed while the window was hidden
};
