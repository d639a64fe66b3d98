#pragma once
// The window of the optical interface block "БОИ" (caption "БОИ"): its
// context (type, version, mode lamps, state texts, frame rates, error counts,
// faults and the four command panels), the retransmission state of each
// port read from the block's signal processor, and its settings in three
// parts — port 1, port 2 and the additional byte — each read and written on
// its own tab. Opening reads the context and port 1; showing a tab reads
// what that tab shows (not while a read-all runs). Retransmission answers
// go to the port and rows of the request that was served, whatever tab or
// scroll position shows when they arrive. The rules are in
// modules/boi_block.h.
#include "modules/boi_block.h"
#include "modules/windows/rack_form.h"

#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTabWidget;

// TPa_Ind: 32 command lamps in four lines of eight with their numbers; blue
// for a live command, red for a latched one.
class TPaIndPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPaIndPanel(QWidget* parent = nullptr);
    void FILL(uint32_t pa, uint32_t paFix);
    TLed_sost lamp(int k) const { return lamps_[size_t(k)]->state(); }

private:
    std::array<TVrxLed*, 32> lamps_{};
};

// TBOI_Indik: four visible rows of 32 lamps (two lines of 16) over the 64
// rows of a mask; type 0 shows retransmission (red, no clicks), type 1 edits
// a filter mask (green, a click toggles the bit).
class TBoiIndikPanel : public QWidget {
    Q_OBJECT
public:
    TBoiIndikPanel(int type, QWidget* parent = nullptr);
    TBoiIndik& model() { return model_; }
    const TBoiIndik& model() const { return model_; }
    void WRITE_VIEW_START(int n);
    void DRAW();
    TClickLed* lampAt(int visibleRow, int bit) const { return lamps_[size_t(visibleRow)][size_t(bit)]; }

signals:
    void changed();

private:
    TBoiIndik model_;
    std::array<QLabel*, TBoiIndik::VISIBLE_ROWS> captions_{};
    std::array<std::array<TClickLed*, 32>, TBoiIndik::VISIBLE_ROWS> lamps_{};
};

class Tboi_form : public TRackForm {
    Q_OBJECT
public:
    explicit Tboi_form(TExchange& ex, QWidget* parent = nullptr);

    // --- The frame ---
    QList<TBlockId> openReads() const override;
    void opened() override;
    void recordChanged(TBlockId block, int slot) override;
    void queueOwnPolls() override;

    // The shown tab's part (port 1 on the other tabs).
    TPayload settingsPayload() const override;
    // A part (0 port 1, 1 port 2, 2 the additional byte) as it would be written.
    TPayload partPayload(int part) const;
    QString caption() const override;

    QTabWidget* pages() const { return tabs_; }
    TBoiIndikPanel* retrPanel(int port) const { return retr_[size_t(port)]; }
    TBoiIndikPanel* maskPanel(int port) const { return mask_[size_t(port)]; }
    TPaIndPanel* paPanel(int port, bool prd) const { return pa_[size_t(2 * port + (prd ? 1 : 0))]; }

    // The actions' work, named as the window has always named them.
    void aRdDsp();
    void readPart(int part);
    void writePart(int part);

protected:
    void showContext() override;
    void showParam() override;

private:
    QWidget* buildStatePage(int port);
    QWidget* buildParamPage(int port);
    QWidget* buildDopPage();
    void showPart(int part);
    void tabChanged(int tab);
    void dspAnswer(uint16_t start, const QByteArray& data);
    TBoiActions boiActionsNow() const;
    bool readAllRunning() const;

    QTabWidget* tabs_ = nullptr;
    TVrxLed* modePrm_ = nullptr;
    TVrxLed* modePrd_ = nullptr;
    QLabel* lblStatePrm = nullptr;
    QLabel* lblStatePrd = nullptr;
    std::array<QLabel*, 2> lblKadr_{}, lblBer_{};
    std::vector<TVrxLed*> alarmLamps_;
    std::array<TPaIndPanel*, 4> pa_{}; // port 1 received, sent; port 2 received, sent
    std::array<TBoiIndikPanel*, 2> retr_{}, mask_{};
    std::array<QSlider*, 2> retrBar_{}, maskBar_{};
    std::array<QLineEdit*, 2> edAddress_{}, edCount_{};
    std::array<QComboBox*, 2> cbProtocol_{};
    std::vector<QCheckBox*> dop_;
    std::array<TBoiPortState, 2> shownPort_{};
    TBoiDspRead dsp_;
    std::array<std::array<uint32_t, TParam_boi::ROWS>, 2> retrRows_{};
};
