#pragma once
// The auxiliary module's receiver analysis window "БМК ПА ПРМ": the pages
// "Осциллограммы" (the recorder of the module's receiver, station 3), "ДПФ"
// (shown only in developer mode, without behaviour) and "НЧС" (the module's
// low-frequency link counters, polled only while that page is shown). Its
// state file keeps the recorder between runs as one 1090-byte record.
#include "auxiliary/bmk_pa_prm_state.h"
#include "exchange/windows/block_form.h"

class QLabel;
class QTabWidget;
class TNchsPage;
class TOscPage;

class Tbmk_pa_prm_form : public TBlockForm {
    Q_OBJECT
public:
    enum Page { OSC = 0, DPF = 1, NCHS = 2 };

    // filesDir: the folder of the state file and the recorder's files.
    Tbmk_pa_prm_form(TExchange& ex, const QString& filesDir, QWidget* parent = nullptr);
    ~Tbmk_pa_prm_form() override;

    TOscPage& oscPage() const { return *osc_; }
    TNchsPage& nchsPage() const { return *nchs_; }
    QTabWidget* pages() const { return pages_; }
    int page() const;
    void setPage(int page);
    // Status panels 0…3 (2 and 3: the measuring texts and the state file).
    void say(int panel, const QString& text);
    QString panelText(int panel) const;
    // Writes the state file now (also done when the window goes).
    bool saveState();

    // --- Operations named as the program calls them ---
    // The stored counters to the "НЧС" page.
    void REFRESH_CONTEXT();
    // The "ДПФ" page is there only in developer mode.
    void SHOW_EXT_VIS(bool on);

    QList<TBlockId> openReads() const override { return {TBlockId::NchsBmk}; }
    void opened() override;
    void showStored() override { REFRESH_CONTEXT(); }
    void recordChanged(TBlockId block, int slot) override;
    // EMPTY_BMK_PA_PRM: the counters while their page is shown, and the recorder's cycle.
    void queueOwnPolls() override;
    bool pollsWhenHidden() const override;

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void pageChanged(int index);
    void loadState();
    void aWrContext();

    QString filesDir_;
    TBmkPaPrmState state_; // the record as last loaded: the fields only kept
    QTabWidget* pages_;
    TOscPage* osc_;
    TNchsPage* nchs_;
    int lastPage_ = -1;
};
