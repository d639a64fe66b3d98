#pragma once
// The command transmitter's window "ПА ПРД": the page "Тестовые сигналы"
// (sub-page "ВЧ / НЧ" with the two-tone generator, the coding-table check
// and the protection-command check, each with its switch button, and the
// tone chart; the sub-pages "MUX" and "ВОЛС" are empty) and the recorder
// page "Осциллограммы". Test writes go through the take-out rule: while the
// terminal is in work nothing is queued until the take-out is accepted.
// Filling the fields from the program never sends a test, and a held spin
// arrow keeps at most one test write unsent.
#include "analysis/gist.h"
#include "analysis/osc_files.h"
#include "analysis/test_signals.h"
#include "exchange/windows/block_form.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TGistPrdView;
class TOscPage;

class Tpa_prd_form : public TBlockForm {
    Q_OBJECT
public:
    enum Page { TESTS = 0, OSC = 1 };

    Tpa_prd_form(TExchange& ex, const QString& filesDir, QWidget* parent = nullptr);
    ~Tpa_prd_form() override;

    TOscPage& oscPage() const { return *osc_; }
    TGistPrd& chart() { return chart_; }
    QTabWidget* pages() const { return pages_; }
    int page() const;
    void setPage(int page);
    void say(int panel, const QString& text);
    QString panelText(int panel) const;
    bool saveState();

    // --- Test signals ---
    int testMode() const { return mode_; }
    TTestControls controls() const;
    // Fills the fields without sending anything.
    void setControls(const TTestControls& c);
    // The switch button of test n (SETTEST).
    void switchTest(int n);
    QPushButton* switchButton(int n) const { return switch_[size_t(n - 1)]; }
    QGroupBox* testGroup(int n) const { return group_[size_t(n - 1)]; }
    QSpinBox* f1() const { return f1_; }
    QSpinBox* a1() const { return a1_; }
    QSpinBox* f2() const { return f2_; }
    QSpinBox* a2() const { return a2_; }
    QSpinBox* pa() const { return pa_; }
    QCheckBox* offBox(int k) const { return off_[size_t(k)]; }
    QCheckBox* rzBox(int k) const { return rz_[size_t(k)]; }

    void opened() override;
    void recordChanged(TBlockId block, int slot) override;
    void queueOwnPolls() override;
    bool pollsWhenHidden() const override;

protected:
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* buildTestPage();
    void placeChart();
    void pageChanged(int index);
    void showView(const TTestView& v);
    void sendTest(int n);
    void queue(const QString& id);
    void readRegTx();
    void paChanged();
    void rzClicked(int k, bool checked);
    uint8_t super() const;
    void loadState();
    void confirmed(const QString& id);
    void failed(const QString& id, bool retry);

    QString filesDir_;
    TGistPrd chart_;
    TPaPrdState state_;
    QTabWidget* pages_;
    QTabWidget* subPages_;
    QWidget* chartPanel_;
    TGistPrdView* chartView_;
    TOscPage* osc_;

    int mode_ = 0;
    TTestSender sender_;
    bool regTxPending_ = false;
    bool assumedTest_ = false;      // "wrSetTest" queued: the context may still say otherwise
    bool setTestConfirmed_ = false; // … and confirmed: the next context tells the truth
    std::array<QPushButton*, 3> switch_{};
    std::array<QGroupBox*, 3> group_{};
    QSpinBox* f1_;
    QSpinBox* a1_;
    QSpinBox* f2_;
    QSpinBox* a2_;
    QSpinBox* pa_;
    std::array<QCheckBox*, 2> off_{};
    std::array<QCheckBox*, 4> rz_{};
};
