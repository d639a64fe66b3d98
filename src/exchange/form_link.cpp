/*
 * Subscribes one window to the controller's signals and passes each on to the matching handler, if
 * the window has set it. Form, slot and handler are looked up when a signal arrives, so setSlot
 * and newly set handlers take effect from the next one.
 */
#include "exchange/form_link.h"

#include "exchange/exchange.h"

TFormLink::TFormLink(TExchange& ex, TFormId form, QObject* parent) : QObject(parent), ex_(ex), form_(form)
{
    connect(&ex, &TExchange::windowText, this, [this](TFormId f, int slot, int panel, const QString& text) {
        // A window owning slot 3 gets texts for slot 3 and for -1, but not for slot 2.
        if (f == form_ && mine(slot) && onText)
            onText(panel, text);
    });
    connect(&ex, &TExchange::windowProgress, this, [this](TFormId f, int slot, int pos, int max) {
        if (f == form_ && mine(slot) && onProgress)
            onProgress(pos, max);
    });
    connect(&ex, &TExchange::recordChanged, this, [this](TBlockId block, int slot) {
        // Records are filtered by slot, not by form, so the handler must check the block. It runs
        // before onStateChanged.
        if (mine(slot) && onRecord)
            onRecord(block, slot);
        // The control unit's mode decides which writes are allowed.
        if ((block == TBlockId::Context || block == TBlockId::Param) && onStateChanged)
            onStateChanged();
    });
    connect(&ex, &TExchange::linkChanged, this, [this](bool) {
        if (onStateChanged)
            onStateChanged();
    });
    connect(&ex, &TExchange::stageChanged, this, [this](int) {
        if (onStateChanged)
            onStateChanged();
    });
    connect(&ex, &TExchange::pollDue, this, [this] {
        if (onPoll)
            onPoll();
    });
    connect(&ex, &TExchange::answerArrived, this,
        [this](const QString& id, int slot, uint16_t start, const QByteArray& data) {
            // No form is carried here; the handler tells its own answers by id.
            if (mine(slot) && onAnswer)
                onAnswer(id, slot, start, data);
        });
    connect(&ex, &TExchange::writeConfirmed, this, [this](const QString& id, uint8_t func, int slot) {
        if (mine(slot) && onWriteConfirmed)
            onWriteConfirmed(id, func, slot);
    });
    connect(&ex, &TExchange::requestFailed, this, [this](const QString& id, int slot, int count, bool retry) {
        if (mine(slot) && onFailed)
            onFailed(id, slot, count, retry);
    });
}
