#pragma once
// The command receiver's window "ПА ПРМ": the pages "Сигналы" (the filter
// batteries and guard-signal meters, fed by the detector polls and the
// receiver's parameters and context), "Осциллограммы" (the recorder),
// the developer pages "Статистика", "ДПФ" and "Измеритель" (shown only in
// developer mode, without behaviour) and "НЧС" (the link counters, polled
// only while that page is shown). Its state file keeps the histograms and
// the recorder between runs.
#include "analysis/gist_page.h"
#include "analysis/osc_files.h"
#include "exchange/windows/block_form.h"

class QLabel;
class QTabWidget;
class TGistPrmPageView;
class TNchsPage;
class TOscPage;

class Tpa_prm_form : public TBlockForm {
    Q_OBJECT
public:
    enum Page { SIGNALS = 0, OSC = 1, STATISTICS = 2, DPF = 3, METER = 4, NCHS = 5 };

    // filesDir: the folder of the state file and the recorder's files.
    Tpa_prm_form(TExchange& ex, const QString& filesDir, QWidget* parent = nullptr);
    ~Tpa_prm_form() override;

    TOscPage& oscPage() const { return *osc_; }
    TGistPrmPage& gist() { return gist_; }
    TGistPrmPageView& gistView() const { return *gistView_; }
    TNchsPage& nchsPage() const { return *nchs_; }
    QTabWidget* pages() const { return pages_; }
    int page() const;
    void setPage(int page);
    // Status panels 0…3 (2 and 3: the measuring texts and the state file).
    void say(int panel, const QString& text);
    QString panelText(int panel) const;
    // Writes the state file now (also done when the window goes).
    bool saveState();

    void opened() override;
    void recordChanged(TBlockId block, int slot) override;
    void queueOwnPolls() override;
    bool pollsWhenHidden() const override;

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void pageChanged(int index);
    void loadState();
    void answer(const QString& id, uint16_t start, const QByteArray& data);
    void aWrNchs();

    QString filesDir_;
    TGistPrmPage gist_;
    TPaPrmState state_; // the record as last loaded: the fields only kept
    QTabWidget* pages_;
    TGistPrmPageView* gistView_;
    TOscPage* osc_;
    TNchsPage* nchs_;
    int lastPage_ = -1;
};
