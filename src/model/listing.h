#pragma once
// The printed settings table: every module editor hands over its settings as
// listing rows while a configuration is read for saving. The rows are kept
// twice: as the six-column grid the listing window shows (and the ".3Tp"
// file stores) and as semicolon-separated text lines for the CSV listing.
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// One listing row as a module hands it over. ID and IDV are carried along
// but neither shown nor written.
struct TListParam {
    QString PUNKT;      // row marker ("#R", "#PR", "#IR") or item number; empty: running number
    QString NAME_PARAM; // name of the section or setting
    QString VALUE;      // value text; a carriage return makes a two-line value
    QString PRIM;       // note
    QString ID;
    QString IDV;
};

// The rows an editor hands over, in order.
using TListRows = std::vector<TListParam>;

inline constexpr int LIST_COLUMNS = 6;

// One row of the listing grid.
struct TListRow {
    std::array<QString, LIST_COLUMNS> cells;
    bool doubleHeight = false; // drawn twice as high as the title row

    bool isEmpty() const;
    friend bool operator==(const TListRow&, const TListRow&) = default;
};

// Titles of the grid's columns (row 0), also the CSV column header.
inline const std::array<QString, LIST_COLUMNS> LIST_TITLES = {QStringLiteral("№ п/п"),
    QStringLiteral("Наименование раздела / уставки"), QStringLiteral("Значение уставки"), QStringLiteral("Примечание"),
    QStringLiteral("ID"), QStringLiteral("IDV")};

class TListing : public QObject {
    Q_OBJECT
public:
    explicit TListing(QObject* parent = nullptr);

    // Takes one row from a module editor (PRINTLISTPARAM_TBL).
    void LISTING(const QString& PUNKT, const QString& NAME_PARAM, const QString& VALUE, const QString& PRIM,
        const QString& ID, const QString& IDV);
    void PRINTLISTPARAM_TBL(const TListParam& p);

    // Empties the grid to the title row and one empty row and resets the
    // three counters. The text lines are kept; clearText() empties them.
    void CLEARTBL();
    void clearText();

    // Replaces the grid with one read from a listing file, and the text lines
    // with the grid's rows, so the CSV written next is the listing's own and
    // not that of an earlier read (an illustration marker's empty line is not
    // in the grid and does not come back). The counters stay as they are.
    void setGrid(QList<TListRow> rows);

    const QList<TListRow>& rows() const { return rows_; }
    const QStringList& TXTLIST() const { return txt_; }
    int LISTCOUNTRAZDEL() const { return razdel_; }
    int LISTCOUNTPODRAZDEL() const { return podrazdel_; }
    int LISTCOUNTZNACH() const { return znach_; }

    // Writes the CSV listing folder/fileName (the folder is created when
    // missing). The date, time and locale of the header are given by the
    // caller. False when the file cannot be created or written; a failed
    // write leaves no file behind.
    bool WRITETEXTCONF(const QString& folder, const QString& fileName, const QString& caption, const QString& buText,
        const QString& puiText, const QDateTime& savedAt, const QLocale& locale) const;

signals:
    // The grid or the text lines changed.
    void changed();

private:
    void SETHEADTBL();
    // Puts cells into the trailing empty row and opens a new one after it.
    void appendRow(const TListRow& row);

    QList<TListRow> rows_;
    QStringList txt_;
    int razdel_ = 0;
    int podrazdel_ = 0;
    int znach_ = 0;
};

// The CSV listing's lines (without line breaks), as WRITETEXTCONF writes them.
QStringList csvListingLines(const QStringList& txtList, const QString& caption, const QString& buText,
    const QString& puiText, const QDateTime& savedAt, const QLocale& locale);
