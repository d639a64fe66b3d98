#pragma once
// The listing window "Таблицы программных уставок": the printed settings
// table (TListing) in a grid, saved as a listing file (".3Tp") with the CSV
// listing next to it, and opened from a listing file.
#include "exchange/forms.h"
#include <QAbstractTableModel>
#include <QDateTime>
#include <QLocale>
#include <QMainWindow>
#include <array>
#include <functional>

class QAction;
class QLabel;
class QProgressBar;
class QTableView;
class TDeviceImage;
class TListing;

// The program's version line at the head of every CSV listing.
inline const QString LISTING_CAPTION = QStringLiteral("LargonLinux   версия 1.05 ревизия 4.3 от 27.07.2026");

namespace listfile {
// The CSV written next to a listing file: the file name up to its first "."
// followed by ".csv", in the same folder.
QString csvPathFor(const QString& path);
// A folder as the status panels show it: without its first five
// "/"-separated components (the whole folder when nothing would be left).
QString shortDirName(const QString& folder);
// The name proposed for a new listing file: serial number "_" time
// ("yyyy_mm_dd__hh_nn_ss").
QString offlineName(const QString& serial, const QDateTime& now);
// The control unit's and the front panel's version and revision lines of the CSV head.
QString buVersionLine(const TDeviceImage& d, const QLocale& loc);
QString puiVersionLine(const TDeviceImage& d, const QLocale& loc);

// What a save or a load shows in the two status panels.
struct TOutcome {
    bool ok = false;
    QString panel0;
    QString panel1;
};
// Writes the listing file and, next to it, the CSV listing. A listing file
// that cannot be written stops there ("Ошибка сохранения файла 3Tp").
TOutcome save3Tp(
    const TListing& listing, const TDeviceImage& d, const QString& path, const QDateTime& now, const QLocale& loc);
// Reads a listing file into the listing's grid; sets FLAG_LOAD_3TP.
TOutcome load3Tp(TListing& listing, TDeviceImage& d, const QString& path);
} // namespace listfile

// The grid's rows as a table: the listing's title row gives the column
// titles, the rows after it are the table's rows.
class TListingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TListingModel(const TListing& listing, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool doubleHeight(int row) const;

private:
    const TListing& listing_;
};

class Tlist_form : public QMainWindow {
    Q_OBJECT
public:
    // filesDir: the "Files/" folder where the dialogs start.
    Tlist_form(TDeviceImage& image, TListing& listing, const QString& filesDir, QWidget* parent = nullptr);

    void setStatusText(int panel, const QString& text);
    void setProgress(int pos, int max);
    void hideProgress();

    // Save and open without the dialogs; the outcome goes to the status bar.
    bool SAVE_3TP(const QString& path);
    bool LOAD_3TP(const QString& path);

    QString statusText(int panel) const;
    QTableView* grid() const { return grTblParam; }
    QAction* action(const QString& name) const;

    // The CSV head's date, time and locale (the workstation's by default).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    QLocale locale;

signals:
    // A listing file was opened (the passport window refreshes).
    void listingLoaded();

private:
    void aFileSave3Tp();
    void aFileLoad3Tp();
    void listingChanged();
    void showOutcome(const listfile::TOutcome& o);

    TDeviceImage& image_;
    TListing& listing_;
    QString filesDir_;
    TListingModel* model_ = nullptr;
    QTableView* grTblParam = nullptr;
    std::array<QLabel*, 2> statusPanels_{};
    QProgressBar* ProgressBar1 = nullptr;
    QAction* progressAction_ = nullptr;
    QAction* aFileLoad3TpAct = nullptr;
    QAction* aFileSave3TpAct = nullptr;
    QAction* aCloseList = nullptr;
};
