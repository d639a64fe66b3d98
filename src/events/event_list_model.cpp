/*
 * Fills, orders, searches and serves the rows of the journal table. A refresh copies the records
 * into the store's EVLIST, turns those that pass the filter into rows_ and then sorts by number.
 * Sorting rearranges only order_, which maps a place in the list to an index in rows_; rows_ keeps
 * the order of adding, which the text export relies on. Methods that take a row number therefore
 * mean a list place and go through order_, and such a place is good only until the next sort or
 * refresh.
 */
#include "events/event_list_model.h"
#include "events/event_store.h"
#include "model/device_image.h"
#include "model/format.h"
#include <algorithm>
#include <numeric>

namespace {

// Records between two progress reports: often enough for the bar, rarely
// enough not to slow a long refresh.
constexpr int PROGRESS_STEP = 4096;

// Packs the clock with the year in the top byte and the milliseconds in the low 16 bits, so that
// comparing two integers compares two clocks. This holds as long as month to second fit a byte
// each and MSEC fits 16 bits.
uint64_t clockKey(const TClock& c)
{
    return (uint64_t(c.YEAR) << 56) | (uint64_t(c.MONTH) << 48) | (uint64_t(c.DAY) << 40) | (uint64_t(c.HOUR) << 32) |
        (uint64_t(c.MIN) << 24) | (uint64_t(c.SEC) << 16) | c.MSEC;
}

// Returns a reference into the row, so nothing is copied while sorting or painting. Any column
// outside 0 to 3 yields the description, which is why callers check the range first.
const QString& columnText(const TEventRow& r, int column)
{
    switch (column) {
    case 0:
        return r.NUMBER;
    case 1:
        return r.DATE;
    case 2:
        return r.TIME;
    case 3:
        return r.SOURCE;
    default:
        return r.DESCRIPTION;
    }
}

} // namespace

TEventTextEnv EVENT_TEXT_ENV(const TDeviceImage& d, const QLocale& locale)
{
    TEventTextEnv env{locale, {}};
    // The bound is the size of SLOT_TIPS, so the device's F needs at least that many entries.
    for (size_t s = 0; s < env.SLOT_TIPS.size(); ++s)
        env.SLOT_TIPS[s] = d.PARAM_.SETFORMULAR.F[s].TIP;
    return env;
}

QString FIND_STATUS_TEXT(const TEventFind& found, const QString& text)
{
    // Columns count from 0 inside the model and from 1 in the text: column 2 with five rows gives
    // "Совпадений: 5, колонка №3".
    if (found.column < 0)
        return QStringLiteral("Нет найдено совпадений текста : ") + text;
    return QStringLiteral("Совпадений: ") + QString::number(found.rows.size()) + QStringLiteral(", колонка №") +
        QString::number(found.column + 1);
}

const std::array<QString, TEventListModel::COLUMNS> TEventListModel::COL_STR = {QStringLiteral("№ пп"),
    QStringLiteral("Дата"), QStringLiteral("Время"), QStringLiteral("Источник"), QStringLiteral("Описание события")};

TEventListModel::TEventListModel(TEventStore& store, QObject* parent) : QAbstractTableModel(parent), store_(store) { }

bool TEventListModel::REFRESH_EVENT(
    bool fromFile, const TEventFilter& filter, const TEventTextEnv& env, const TProgress& progress)
{
    // While the reset is open order_ is empty and rowCount gives 0, so a progress callback that
    // runs here finds no half-filled rows.
    beginResetModel();
    viewFromFile_ = fromFile;
    rows_.clear();
    order_.clear();
    countEv_ = 0;
    markedColumn_ = -1;
    QList<TEvent>& evlist = store_.EVLIST;
    evlist.clear();

    const int total = fromFile ? int(store_.EVLISTREAD.size()) : store_.COUNT_EVENT();
    evlist.reserve(total);
    rows_.reserve(size_t(total));
    for (int i = 0; i < total; ++i) {
        const TEvent& ev = fromFile ? store_.EVLISTREAD[i] : store_.EVENTSY(i);
        evlist.append(ev);
        // Reports at records 0, 4096, 8192 and so on. With 5000 records the loop reports 1 and
        // 4097, and the call after the loop brings the bar to 5000.
        if (progress && i % PROGRESS_STEP == 0)
            progress(i + 1, total);
        if (!ev.KS_VALID || ev.SOURCE == 0)
            continue;
        // COMPARE_DATE lets a clock that CHECKTIME refuses pass, so this test alone can hide such
        // an event.
        if (filter.checkDates && !CHECKTIME(ev.CLOCK, filter.currentYear))
            continue;
        if (!COMPARE_DATE(ev, filter.date, filter.relation, filter.currentYear))
            continue;
        ++countEv_;
        addRows(ev, env);
    }
    if (progress && total > 0)
        progress(total, total);

    // order_ must get its full size here, because SORTCOLUMN refills it without resizing.
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    status_.clear();
    if (!rows_.empty()) {
        status_ = FORMAT(
            u"Получено %d событий %s", {countEv_, filter.active() ? QStringLiteral("c учетом фильтрации") : QString()});
    }
    // The reset has to end before SORTCOLUMN, which opens one of its own.
    endResetModel();
    // markedColumn_ is -1 again, so the old title loses its sort mark; an empty list returns
    // before SORTCOLUMN could announce that.
    emit headerDataChanged(Qt::Horizontal, 0, COLUMNS - 1);

    if (rows_.empty())
        return false;
    // A fresh list shows the highest event number first.
    sortIndex_[0] = true;
    SORTCOLUMN(0);
    return true;
}

void TEventListModel::addRows(const TEvent& ev, const TEventTextEnv& env)
{
    const QList<TEventRow> rows = EVENT_ROWS(ev, env);
    const uint64_t time = clockKey(ev.CLOCK);
    // Multiplying by 65536 leaves room for the row's place below the event number: event 12 gives
    // 786432, 786433 and so on, all below the keys of event 13.
    for (qsizetype k = 0; k < rows.size(); ++k)
        rows_.push_back({rows[k], int64_t(ev.NUMBER) * 65536 + k, time, false});
}

void TEventListModel::SORTCOLUMN(int column)
{
    if (column < 0 || column >= COLUMNS)
        return;
    const bool descending = sortIndex_[size_t(column)];
    beginResetModel();
    // Starting from the order of adding keeps ties independent of the previous sort.
    std::iota(order_.begin(), order_.end(), 0);
    // Descending order swaps the operands instead of reversing the result, so equal keys stay in
    // the order of adding in both directions.
    const auto sortBy = [&](auto key) {
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            return descending ? key(rows_[size_t(b)]) < key(rows_[size_t(a)])
                              : key(rows_[size_t(a)]) < key(rows_[size_t(b)]);
        });
    };
    // The text key names its reference return type; without it the lambda would return a QString
    // copy for each comparison.
    if (column == 0)
        sortBy([](const TListRow& r) { return r.numberKey; });
    else if (column == 1)
        sortBy([](const TListRow& r) { return r.timeKey; });
    else
        sortBy([column](const TListRow& r) -> const QString& { return columnText(r.row, column); });
    colnum_ = column;
    markedColumn_ = column;
    // Only this column's flag turns; the other columns keep the direction of their next click.
    sortIndex_[size_t(column)] = !descending;
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, COLUMNS - 1);
}

QList<int> TEventListModel::FINDANDSELECTITEMS(const QString& text, int column) const
{
    QList<int> found;
    if (column < 0 || column >= COLUMNS)
        return found;
    for (int row = 0; row < int(order_.size()); ++row)
        if (columnText(at(row).row, column).contains(text, Qt::CaseInsensitive))
            found.append(row);
    return found;
}

TEventFind TEventListModel::FIND_TEXT(const QString& text) const
{
    for (int column = 0; column < COLUMNS; ++column) {
        QList<int> rows = FINDANDSELECTITEMS(text, column);
        if (!rows.isEmpty())
            return {column, std::move(rows)};
    }
    return {};
}

// Walks rows_ and not order_, so the filter affects the export but a click on a header does not.
QStringList TEventListModel::STRLIST() const
{
    QStringList lines;
    lines.reserve(qsizetype(rows_.size()));
    for (const TListRow& r : rows_)
        lines.append(r.row.LINE());
    return lines;
}

bool TEventListModel::SORT_INDEX(int column) const
{
    return column >= 0 && column < COLUMNS && sortIndex_[size_t(column)];
}

// The static empty record allows a reference to be returned for a place outside the list, and TEXT
// depends on that for its own row check. A reference to a listed row does not survive the next
// refresh.
const TEventRow& TEventListModel::ROW(int row) const
{
    static const TEventRow none;
    return row >= 0 && row < int(order_.size()) ? at(row).row : none;
}

QString TEventListModel::TEXT(int row, int column) const
{
    return column >= 0 && column < COLUMNS ? columnText(ROW(row), column) : QString();
}

bool TEventListModel::CHECKED(int row) const
{
    return row >= 0 && row < int(order_.size()) && at(row).checked;
}

// A table's cells have no children, so a valid parent gets 0.
int TEventListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(order_.size());
}

int TEventListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : COLUMNS;
}

QVariant TEventListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(order_.size()) || index.column() >= COLUMNS)
        return {};
    const TListRow& r = at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return columnText(r.row, index.column());
    case Qt::CheckStateRole:
        // The empty QVariant in the other columns keeps the view from drawing a check box there.
        return index.column() == 0 ? QVariant(r.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case IMAGE_ROLE:
        return index.column() == 0 ? QVariant(r.row.IMAGE) : QVariant();
    default:
        return {};
    }
}

bool TEventListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || index.row() >= int(order_.size()))
        return false;
    // The tick is stored in the row itself, so it follows the event through sorting; a refresh
    // builds new rows and loses it.
    rows_[size_t(order_[size_t(index.row())])].checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TEventListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TEventListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and other roles go to the base class, as does a section out of range, which
    // keeps the array accesses below within COLUMNS.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= COLUMNS)
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString& title = COL_STR[size_t(section)];
    if (section != markedColumn_)
        return title;
    // The flag is already inverted for the next click: set means the list is ascending.
    return (sortIndex_[size_t(section)] ? QStringLiteral("[v] ") : QStringLiteral("[^] ")) + title;
}
