#pragma once
// The auxiliary module's context window "Контекст БМК": the module's tree,
// its supervisor state with the alarm and warning lists, the five slot
// buttons comparing the fitted blocks with the configured ones, taking the
// module into and out of work, the confirmations of every write to the
// module and its blocks, and the receiver-2 coefficient ("Коэффициенты в
// ТЧ"). Tree nodes and slot buttons carry the slot they stand for: two
// amplifiers may share a name, so a window is always opened on a slot. The
// rules live in auxiliary/bmk_context.h.
#include "auxiliary/bmk_context.h"
#include "exchange/windows/block_form.h"

#include <array>
#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TVrxLed;

class Tbmk_context_form : public TBlockForm {
    Q_OBJECT
public:
    // filesDir: the folder of the receiver-2 coefficient file.
    Tbmk_context_form(TExchange& ex, const QString& filesDir, QWidget* parent = nullptr);

    // Opens a window of the module (set by the program: the main window's
    // openWindow). A block window is opened on the slot it will own.
    std::function<void(TFormId form, const QString& caption, int slot)> openWindow;

    QList<TBlockId> openReads() const override;
    void opened() override;
    void showStored() override;
    void recordChanged(TBlockId block, int slot) override;

    // --- Operations named as the program calls them ---
    void REFRESH_CONTEXT();
    void REFRESH_FORMULARS();
    // TICKET_BMK: the confirmation of a write to the module or its blocks.
    void TICKET_BMK(const QString& id, uint8_t func, int slot);
    // Opens what a tree node or a slot button stands for.
    void openNode(QTreeWidgetItem* item);
    void openSlotButton(int slot);

    QString statusText(int panel) const;
    double koefTch() const { return koefTch_; }
    QTreeWidget* tree() const { return tree_; }
    // The "ИНТЕРФЕЙСЫ" node.
    QTreeWidgetItem* interfacesNode() const;
    // The slot button 0…4 and the label under it.
    QToolButton* slotButton(int slot) const { return pan_slot[size_t(slot)]; }
    QLabel* slotLabel(int slot) const { return lbl_slot[size_t(slot)]; }

    // Actions: "aRdContext", "aRdFormular", "aRdParam", "aVvod", "aVivod",
    // "aKoefTch" (check toggle), "aViewBmkParam", "aViewBmkPrd",
    // "aViewBmkPrm", "aViewBmkPaPrm", "aViewUm", "aViewVch1", "aViewVch2",
    // "aCloseBmk".

protected:
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildControls();
    void buildActions();
    void buildTree();
    void open(TFormId form, const QString& caption = {}, int slot = -1);
    void openBlock(TBmkBlock b, const QString& caption);
    void readKoefTch();
    void showKoefTch();

    TDeviceImage& image_;
    QString koefFile_;
    double koefTch_ = BMK_KOEF_DEFAULT;
    uint8_t lastCondition_ = 0;
    TBmkContextView shown_;
    std::optional<TBmkFormularsView> formulars_;

    QTreeWidget* tree_ = nullptr;
    QTreeWidgetItem* currentBeforePress_ = nullptr;
    QGroupBox* gbSuper = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblMode = nullptr;
    QLabel* lblCondition = nullptr;
    TVrxLed* ledMode = nullptr;
    QListWidget* clAlarm = nullptr;
    QListWidget* clWarning = nullptr;
    std::array<QToolButton*, N_SLOTS_BMK> pan_slot{};
    std::array<QLabel*, N_SLOTS_BMK> lbl_slot{};
    QLabel* lblKoef = nullptr;
    QAction* aKoefTch = nullptr;
    std::array<QLabel*, 2> status23_{}; // panels 2 and 3
};
