/*
 * Decides which of the main window's actions are enabled and runs one by name on the exchange
 * controller. ENABLED checks from the special names to the general rules, so the order of its
 * tests matters, and a name without a rule counts as enabled. EXECUTE tries the block table's read
 * actions first and then a fixed list of controller methods. The class keeps no state beyond its
 * reference to TExchange, which must outlive it.
 */
#include "exchange/actions.h"

#include "exchange/exchange.h"
#include "exchange/readall.h"
#include "model/device_image.h"

#include <algorithm>
#include <utility>

namespace {

bool isOneOf(const QString& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == QLatin1String(n); });
}

} // namespace

TActions::TActions(TExchange& ex) : ex_(ex) { }

bool TActions::ENABLED(const QString& a) const
{
    const bool linked = ex_.linked();
    const uint8_t super = ex_.image().CONTEXT.MODE.SUPER;
    // Tested before the "aRead" prefix below, which would tie both names to the link; here only an
    // open save prompt disables them.
    if (isOneOf(a, {"aReadAll", "aReadParamAll"}))
        return !ex_.savePromptPending();
    if (const TBlockDef* b = BLOCK_BY_ACTION(a)) {
        // One row can carry both a read and a write action, so the name is compared again: writing
        // follows canWrite, reading just needs the link.
        if (b->writeAction && a == QLatin1String(b->writeAction))
            return ex_.canWrite(b->id);
        return linked;
    }
    if (a == QLatin1String("aTest"))
        return linked && super == MODE_VIVEDEN;
    if (a == QLatin1String("aVvod"))
        return linked && super != MODE_VVEDEN;
    if (a == QLatin1String("aVivod"))
        return linked && super != MODE_VIVEDEN;
    if (a.startsWith(QLatin1String("aRead")) || isOneOf(a, {"aWriteTailEvent", "aWriteClock", "aSetControl"}))
        return linked;
    return true;
}

bool TActions::EXECUTE(const QString& actionName)
{
    // The read of a block the main window offers as an action.
    if (const TBlockDef* b = BLOCK_BY_ACTION(actionName); b && b->readAction && actionName == QLatin1String(b->readAction)) {
        ex_.readBlock(b->id, -1);
        return true;
    }
    static const std::pair<const char*, void (TExchange::*)()> commands[] = {
        {"aLink", &TExchange::ALINKEXECUTE},
        {"aLinkModeAsync", &TExchange::aLinkModeAsync},
        {"aRead", &TExchange::aRead},
        {"aWriteClock", &TExchange::aWriteClock},
        {"aVvod", &TExchange::aVvod},
        {"aVivod", &TExchange::aVivod},
        {"aTest", &TExchange::aTest},
        {"aSetControl", &TExchange::aSetControl},
        {"aWriteTailEvent", &TExchange::aWriteTailEvent},
        {"aReadEvent", &TExchange::aReadEvent},
        {"aReadParamAll", &TExchange::aReadParamAll},
        {"aReadAll", &TExchange::aReadAll},
        {"aReadEventAll", &TExchange::aReadEventAll},
    };
    for (const auto& [name, fn] : commands) {
        if (actionName == QLatin1String(name)) {
            (ex_.*fn)();
            return true;
        }
    }
    // A block's write action also ends here, since only its read action is run above.
    return false;
}
