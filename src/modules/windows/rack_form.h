#pragma once
// The common frame of the rack's interface block windows ("ВХ", "ВХ16",
// "ВЫХ", "ВЫХ16", "СИГН", "ЦК SDH", "ТА/АТС", "ММО", "БОИ"): the block's live
// context, read on demand and polled while the window is shown; its settings,
// read without the checksum word and written with it; the three-byte control
// register of its test group. The window owns the slot it was opened on:
// its reads, polls and writes carry that slot, and it redraws only for the
// records of that slot. A settings write is stored into the slot's record
// when the terminal confirms it. The rules of each block live in its core
// editor (modules/discrete_blocks.h, sdh_block.h, ta_ats_block.h,
// mmo_block.h, boi_block.h); the windows only copy state into controls and
// back. The helpers below build and fill the controls every member shares.
#include "exchange/catalogue.h"
#include "exchange/windows/block_form.h"
#include "model/combo.h"
#include "modules/rack_block.h"
#include "modules/windows/vrxled.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <span>
#include <variant>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;
struct TCondition;

// A lamp that answers a click (time-slot rows, filter masks).
class TClickLed : public TVrxLed {
    Q_OBJECT
public:
    using TVrxLed::TVrxLed;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// What a settings write would send (checksum word included), or why not.
using TPayload = std::variant<QByteArray, TRefusal>;

class TRackForm : public TBlockForm {
    Q_OBJECT
public:
    // name: the block's name in the action captions ("ВХ", "ВЫХ16", "СИГН");
    // closeName: the window's close action ("aCloseIn").
    TRackForm(TExchange& ex, TFormId form, const QString& name, const QString& closeName, QWidget* parent = nullptr);

    // --- The frame ---
    // The context and then the settings of the window's kind.
    QList<TBlockId> openReads() const override;
    // A window opened without a slot (the "Вид" menu) takes the first slot
    // that holds its kind; then it shows that slot's stored records and, when
    // the terminal answers, reads them.
    void opened() override;
    void showStored() override;
    void recordChanged(TBlockId block, int slot) override;
    // The context of the window's slot, while shown, for the kinds polled.
    void queueOwnPolls() override;

    // The controls packed into the bytes of a settings write; sends nothing.
    virtual TPayload settingsPayload() const = 0;
    // The caption for the slot the window owns ("ВХ3", "ЦК SDH").
    virtual QString caption() const = 0;
    // The slot whose records are shown (0 until the window owns one).
    int shownSlot() const { return slot() < 0 ? 0 : slot(); }

    // --- Shared controls ---
    // A group of captioned lamps in `columns` columns.
    static QGroupBox* lampGroup(
        const QString& title, const QStringList& captions, std::vector<TVrxLed*>& lamps, int columns, QWidget* parent);
    static QStringList lampCaptions(std::span<const TLampDef> defs);
    static QStringList numbers(int first, int count);
    static void showLamps(const std::vector<TVrxLed*>& lamps, std::span<const TLed_sost> states);
    // A check list of eight items; a read-only list shows a register.
    static QGroupBox* checkList(
        const QString& title, const QStringList& items, std::vector<QCheckBox*>& boxes, bool readOnly, QWidget* parent);
    static void showChecks(const std::vector<QCheckBox*>& boxes, const std::array<bool, 8>& bits);
    static uint8_t checkedBits(const std::vector<QCheckBox*>& boxes);
    // Numeric edits: shown without running change handlers, read as typed.
    static QLineEdit* numEdit(const QString& name, QWidget* parent, int width = 70);
    static void showEdit(QLineEdit* ed, const TNumEdit& e);
    static void readEdit(const QLineEdit* ed, TNumEdit& e);
    // Combo boxes over a stored code ("код N" for a code no item stands for).
    static QComboBox* makeCombo(const QString& name, const TComboDef& def, QWidget* parent);
    static void showCombo(QComboBox* cb, const TComboDef& def, const TComboState& s);
    static TComboState readCombo(const QComboBox* cb, const TComboDef& def);
    static void setCheckedQuietly(QCheckBox* box, bool on);

protected:
    TBlockId contextBlock() const;
    TBlockId paramBlock() const;
    virtual bool polled() const { return true; }
    // Panel 1 after the settings of the window's slot were read; empty: none.
    virtual QString readText() const { return {}; }
    // Fill the controls from the stored records of the shown slot.
    virtual void showContext() = 0;
    virtual void showParam() = 0;
    // The control unit's mode record (its context).
    const TCondition& unitMode() const;

    // The four actions of a block window, named after its block: "Чтение
    // контекста <name>", "Читать параметры <name>", "Записать параметры
    // <name>", "Запись регистров теста <name>" (left out without wrControlOn).
    void addStandardActions(
        std::function<bool()> wrParamOn, std::function<bool()> wrControlOn, std::function<void()> wrControlRun = {});
    // aRdParam: the settings read with the progress bar shown.
    void readSettings();
    // aWrParam: the controls packed and written; a value that does not fit
    // writes nothing and panel 0 names the field.
    void writeSettings();
    // A write of the window's slot queued on the controller (the control
    // register, the БОИ parts and lamps): refused with a message when the
    // slot no longer holds the window's kind; while the terminal is in work
    // it goes through the take-out rule. commit runs when the terminal
    // confirms it.
    bool queueSlotWrite(
        const QString& id, const QByteArray& payload, const TReqArgs& args = {}, std::function<void()> commit = {});
    // The control register of the test group: three bytes, or the refusal.
    bool writeControlRegister(const QString& id, const std::variant<TControlReg, TRefusal>& reg);

    // --- Shared controls ---
    // "Блок : ", "Версия ПО : ", "Режим : ", "Состояние : " in a row (the
    // last two left out where a block shows its modes otherwise).
    QWidget* buildHeader(bool mode = true, bool condition = true);
    void showHeader(const QString& block, const QString& version, const QString& mode, const QString& condition = {});
    QLabel* lblTip = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblMode = nullptr;
    QLabel* lblCondition = nullptr;

    // The test group's number ("Номер теста ") and the two lists
    // "параметр1_1"…"параметр1_8", "параметр2_1"…"параметр2_8"; either may
    // be left out.
    QGroupBox* buildTestGroup(QWidget* parent, bool lists = true, bool number = true);
    TTestGroup testGroup() const;
    QGroupBox* gbTest = nullptr;
    QSpinBox* seTestNumber = nullptr;
    std::vector<QCheckBox*> test1_, test2_;

private:
    struct TPendingWrite {
        QString id;
        int slot;
        std::function<void()> commit;
    };
    void writeConfirmed(const QString& id, int slot);

    QString name_;
    std::vector<TPendingWrite> pending_;
};
