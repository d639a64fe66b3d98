#pragma once
// The configuration window "КОНФИГУРАЦИЯ": the control unit's configuration
// block on the first page, the front panel's settings block, version and
// operating hours on the second, and a picture of the rack's rear panel. It
// never talks to the terminal: the exchange controller calls refresh() after
// a read and pack() before a write; the rules of both live in
// modules/param_config.h. The window asks for reads and writes by naming the
// main window's action (actionRequested), which the program connects.
#include "exchange/forms.h"
#include "modules/param_config.h"
#include <QMainWindow>
#include <array>
#include <functional>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QWidget;
class TDeviceImage;
class TListing;

class Tparam_form : public QMainWindow, public TModuleWindow {
    Q_OBJECT
public:
    // The device image holds the blocks shown; the listing receives the rows
    // while a save is going on.
    Tparam_form(TDeviceImage& image, TListing& listing, QWidget* parent = nullptr);

    // --- TModuleWindow ---
    TFormId formId() const override { return TFormId::param; }
    bool isShown() const override { return isVisible(); }
    // "rdParam", "rdParamPui", "rdContextPui", "rdVerPui", "rdRevPui".
    void refresh(const QString& reqId) override;
    // "wrParam", "wrParamPui"; refuses a value that does not fit its field.
    bool pack(const QString& reqId, QByteArray& buf, QString* whyNot) override;
    void setStatusText(int panel, const QString& text) override;
    void setProgress(int pos, int max) override;
    void hideProgress() override;

    // --- Operations named as the exchange and the archive call them ---
    void REFRESH_PARAM();
    void REFRESH_PARAM_PUI();
    void REFRESH_NARAB(const std::array<uint8_t, 4>& narab);
    // Front panel version, revision and operating hours from REVPUI; tells the
    // main window to refresh its labels too (versionsChanged).
    void REFRESH_VER_REV();
    bool READ_PARAM(QByteArray& buf, QString* whyNot);
    bool READ_PARAM_PUI(QByteArray& buf, QString* whyNot);

    // What the controls show now.
    TParamControls paramControls() const;
    TParamPuiControls paramPuiControls() const;
    QString statusText(int panel) const;
    bool progressShown() const;

    // The tool bar's and menus' actions by name ("aReadParam", "aWriteParam",
    // "aReadParamPui", "aWriteParamPui", "aFileLoadParam", "aFileSaveParam",
    // "aVivod", "aCloseParam"); nullptr for another name.
    QAction* action(const QString& name) const;
    // Enables each action by the main window's rule (called as the main
    // window refreshes its own actions).
    void updateActions(const std::function<bool(const QString&)>& enabled);
    int currentPage() const;
    void setCurrentPage(int page);

signals:
    // An action was triggered; also a page switch asks for the page's read.
    void actionRequested(const QString& name);
    // The user changed the module type of slot 0…7; SETFORMULAR already holds it.
    void slotTypeChanged(int slot);
    // The user switched pages (the main window refreshes its view).
    void pageChanged(int page);
    // REFRESH_VER_REV ran: the main window's version labels are due.
    void versionsChanged();

private:
    QWidget* buildConfigPage();
    QWidget* buildPuiPage();
    void buildActions();
    void showParamControls(const TParamControls& c);
    void showParamPuiControls(const TParamPuiControls& c);
    void cbSlot0_tipChange(int tag);
    void rgSynhrClick();
    void PageControl1Change(int page);
    void updatePageActions();

    TDeviceImage& image_;
    TListing& listing_;
    // Stored values that no control shows (see TParamControls).
    TParamControls hidden_;

    QTabWidget* PageControl1 = nullptr;
    std::array<QComboBox*, N_CHANNEL_COMBOS> cbChannel_{};
    std::array<QComboBox*, N_SLOTS> cbSlot_{};
    std::array<QComboBox*, N_PUI_COMBOS> cbPui_{};
    QLineEdit* edTrestart = nullptr;
    QCheckBox* chkExtend = nullptr;
    QButtonGroup* rgSynhr = nullptr;
    QLabel* lblNumCmdSinhroTime = nullptr;
    QLineEdit* edNumCmdSinhroTime = nullptr;
    QWidget* Panel1 = nullptr;
    QLineEdit* edNum_for_LN = nullptr;
    QLabel* lblVerPui = nullptr;
    QLabel* lblNarab = nullptr;
    QLabel* lblRevPui = nullptr;
    std::array<QLabel*, 2> statusPanels_{};
    QProgressBar* ProgressBar1 = nullptr;
    QAction* progressAction_ = nullptr; // the bar's place on the tool bar
    std::vector<QAction*> actions_;
};
