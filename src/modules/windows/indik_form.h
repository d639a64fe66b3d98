#pragma once
// The indication window "Индикация": the terminal's command path as a wiring
// diagram. 36 lamp blocks of 32 lamps for every input and output point of the
// command router (blue: the terminal reports the command active there; red:
// the journal showed it since the last reset), the receiver's tone codes and
// the transmitter's frequencies, and the router in the middle with a line for
// every connection of the routing table. Where everything lies, which blocks
// the configuration shows and what the lines are is the indication model's
// (modules/indication.h, modules/indication_cross.h); the window paints it.
// While it is shown it reads the lamps and the two contexts at the pace of
// the status batch; resizing only repaints.
#include "exchange/windows/block_form.h"
#include "modules/indication.h"
#include "modules/indication_cross.h"

#include <QSet>
#include <array>

class QAction;
class QMenu;
class QScrollArea;
class TIndikPanel;

// Everything the panel draws.
struct TIndikView {
    std::array<uint32_t, N_LAMP_BLOCKS> LIT{};
    std::array<uint32_t, N_LAMP_BLOCKS> EVENTS{};
    TIndikVisibility VIS = ALL_VISIBLE();
    std::array<TToneLamp, 4> RX{};
    std::array<TToneLamp, 3> TX{};
    TCross CROSS;
    TLineStyle STYLE = TLineStyle::SLANTED;
    bool BOLD = false;
};

class Tindik_form : public TBlockForm {
    Q_OBJECT
public:
    explicit Tindik_form(TExchange& ex, QWidget* parent = nullptr);

    // --- The frame ---
    // Shows what is stored at once, then reads when the terminal answers.
    void opened() override;
    QList<TBlockId> openReads() const override;
    void showStored() override;
    void recordChanged(TBlockId block, int slot) override;
    // The lamps and the two contexts, at most one read of each waiting.
    void queueOwnPolls() override;

    // --- Operations named as the exchange and the journal call them ---
    // Blue lamps from the stored indication context, then the event lamps.
    void INIT_FROM_BUF();
    // Red lamps from the journal's commands-on words, then a redraw.
    void REFRESH_EV_PA();
    // The cross view from the stored routing table (kept when it cannot be read).
    void REFRESH_ROUTER();
    void REFRESH_CONTEXT_PRM();
    void REFRESH_CONTEXT_PRD();
    // Block visibility from the stored configuration.
    void SETTIPVIS();
    // "Сбросить лампы": the event lamps go dark.
    void RESET_INDIK();

    const TIndikView& view() const { return view_; }
    QWidget* panel() const;
    QMenu* popupMenu() const { return pmPanel; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void buildActions();
    void queuePoll(TBlockId block);
    void redraw();

    TIndikView view_;
    TIndikPanel* panel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QMenu* pmPanel = nullptr;
    QAction* aRefresh = nullptr;
    QAction* aResetLamps = nullptr;
    QAction* aRectStyle = nullptr;
    QAction* aBoldLines = nullptr;
    // Reads of this window queued and not yet answered, by block.
    QSet<int> pending_;
};
