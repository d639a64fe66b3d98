#pragma once
// The configuration window "КОНФИГУРАЦИЯ": the control unit's configuration
// block on the first page, the front panel's settings block, version and
// operating hours on the second, and a picture of the rack's rear panel. It
// shows the records the controller announces and packs its controls for a
// write; the rules of both live in modules/param_config.h. The file commands
// on its tool bar are the main window's (actionRequested).
#include "exchange/windows/block_form.h"
#include "modules/param_config.h"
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

class Tparam_form : public TBlockForm {
    Q_OBJECT
public:
    // The controller's image holds the blocks shown.
    explicit Tparam_form(TExchange& ex, QWidget* parent = nullptr);

    // --- The frame ---
    QList<TBlockId> openReads() const override;
    void showStored() override;
    void recordChanged(TBlockId block, int slot) override;
    // Puts what both pages show into the image (a save without a terminal).
    void packShown();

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

    // The tool bar's and menus' actions are found by name with action():
    // "aReadParam", "aWriteParam", "aReadParamPui", "aWriteParamPui",
    // "aFileLoadParam", "aFileSaveParam", "aVivod", "aCloseParam".
    int currentPage() const;
    void setCurrentPage(int page);

signals:
    // A file command of the tool bar ("aFileLoadParam", "aFileSaveParam").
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
    void writePage(bool pui);
    void showParamControls(const TParamControls& c);
    void showParamPuiControls(const TParamPuiControls& c);
    void cbSlot0_tipChange(int tag);
    void rgSynhrClick();
    void PageControl1Change(int page);
    void updatePageActions();

    TDeviceImage& image_;
    // Stored values that no control shows (see TParamControls).
    TParamControls hidden_;
    // The configuration as the window shows it: the last read one with the
    // slot kinds the engineer changed (drawn by the back panel).
    TParam shownParam_{};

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
};
