#pragma once
// What one window hears from the exchange controller, filtered for it: the
// texts and progress addressed to its kind, the records of the slot it owns
// (and the records without slots), the moments its enabled actions may have
// changed (link, read-all stage, the control unit's context) and the moment
// to queue its own polls. A window sets the handlers it needs; the link
// itself knows nothing of widgets, so its filtering is tested in the core.
#include "exchange/blocks.h"
#include "exchange/forms.h"

#include <QObject>
#include <functional>

class TExchange;

class TFormLink : public QObject {
    Q_OBJECT
public:
    TFormLink(TExchange& ex, TFormId form, QObject* parent = nullptr);

    TExchange& exchange() const { return ex_; }
    TFormId form() const { return form_; }
    // The slot the window owns; -1 for a window of the whole terminal.
    int slot() const { return slot_; }
    void setSlot(int slot) { slot_ = slot; }
    // Whether something addressed to `slot` is for this window.
    bool mine(int slot) const { return slot < 0 || slot_ < 0 || slot == slot_; }

    std::function<void(int panel, const QString& text)> onText;
    std::function<void(int pos, int max)> onProgress; // max ≤ 0: hide
    std::function<void(TBlockId block, int slot)> onRecord;
    std::function<void()> onStateChanged;
    std::function<void()> onPoll;
    std::function<void(const QString& id, int slot, uint16_t start, const QByteArray& data)> onAnswer;
    std::function<void(const QString& id, uint8_t func, int slot)> onWriteConfirmed;
    std::function<void(const QString& id, int slot, int count, bool retry)> onFailed;

private:
    TExchange& ex_;
    TFormId form_;
    int slot_ = -1;
};
