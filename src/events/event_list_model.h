#pragma once
// The journal window's list: one row per event row (a supervisor alarm or
// warning may give several), built from the event store or from the records
// of a loaded event file, filtered by date, sorted by any column and searched
// for text. Rows are light records whose texts are built once per refresh and
// whose sort keys are precomputed, so 100 000 events fill, sort and filter
// without delay. The view shows the rows; the model holds every rule.
#include "events/event_texts.h"
#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class TDeviceImage;
class TEventStore;

// What the list lets through.
struct TEventFilter {
    bool checkDates = false; // "Проверка дат": hide events whose clock CHECKTIME refuses
    int relation = 0;        // "Сортировка": 0 "Нет", 1 "Равно", 2 "Позже", 3 "Раньше"
    QDate date;              // the picker's date
    int currentYear = 0;     // the workstation's year, for CHECKTIME
    // The status text says "c учетом фильтрации".
    bool active() const { return checkDates || relation != 0; }
};

// The texts' surroundings: the locale of durations and the kinds of block
// configured in the rack's slots (supervisor alarms name them).
TEventTextEnv EVENT_TEXT_ENV(const TDeviceImage& d, const QLocale& locale);

// The outcome of a text search: the column that matched (-1: none) and the
// matching rows in list order.
struct TEventFind {
    int column = -1;
    QList<int> rows;
};
// "Совпадений: N, колонка №C" or "Нет найдено совпадений текста : <text>".
QString FIND_STATUS_TEXT(const TEventFind& found, const QString& text);

class TEventListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int COLUMNS = 5;
    // Column titles.
    static const std::array<QString, COLUMNS> COL_STR;
    // The row's image index (column 0); the view turns it into an icon.
    static constexpr int IMAGE_ROLE = Qt::UserRole + 1;
    // Progress of a refresh: records taken so far of all.
    using TProgress = std::function<void(int pos, int max)>;

    explicit TEventListModel(TEventStore& store, QObject* parent = nullptr);

    // Rebuilds the list from the loaded records (fromFile) or from the store's
    // slots 0…COUNT_EVENT − 1. Every record goes into the store's EVLIST; those
    // with a bad check byte or source 0, a clock refused by "Проверка дат" or a
    // date outside the relation are not listed. A list with rows is sorted by
    // number, highest first. True when at least one row was listed.
    bool REFRESH_EVENT(
        bool fromFile, const TEventFilter& filter, const TEventTextEnv& env, const TProgress& progress = {});
    // A click on a column header: sorts by the column (descending while its
    // direction flag is set), marks its title and inverts the flag. The number
    // column sorts by number, the date column by date and time, the others by
    // their texts code unit by code unit. Ties keep the order rows were added.
    void SORTCOLUMN(int column);
    // Rows (in list order) whose text in the column contains the text, in any case.
    QList<int> FINDANDSELECTITEMS(const QString& text, int column) const;
    // The search button: columns 0, 1, … in turn until one has a match.
    TEventFind FIND_TEXT(const QString& text) const;

    // One line per listed row, in the order rows were added, for the text export.
    QStringList STRLIST() const;
    // Events listed in the last refresh (a supervisor event with several rows counts once).
    int COUNT_EV() const { return countEv_; }
    // Panel 0 after a refresh: "Получено N событий …", empty with no rows.
    QString STATUS_TEXT() const { return status_; }
    int COLNUM() const { return colnum_; }
    bool SORT_INDEX(int column) const;
    bool VIEW_FROM_FILE() const { return viewFromFile_; }
    // The row shown at a place of the list.
    const TEventRow& ROW(int row) const;
    QString TEXT(int row, int column) const;
    bool CHECKED(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct TListRow {
        TEventRow row;
        int64_t numberKey = 0; // event number, then the row's place among its event's rows
        uint64_t timeKey = 0;  // year … milliseconds of the event's clock
        bool checked = false;
    };

    void addRows(const TEvent& ev, const TEventTextEnv& env);
    const TListRow& at(int row) const { return rows_[size_t(order_[size_t(row)])]; }

    TEventStore& store_;
    std::vector<TListRow> rows_; // in the order they were added
    std::vector<int> order_;     // list place → rows_ index
    int countEv_ = 0;
    QString status_;
    int colnum_ = 0;
    int markedColumn_ = -1; // the column whose title carries the sort mark
    std::array<bool, COLUMNS> sortIndex_{};
    bool viewFromFile_ = false;
};
