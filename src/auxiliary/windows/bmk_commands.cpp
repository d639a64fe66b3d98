/*
 * Queues the module's work and idle commands and puts both on a window's tool bar. The work
 * command goes straight to the queue, while the idle command is passed as a callback to
 * BMK_TAKE_OUT, which runs the access dialog. The actions read the image and the link state again
 * at each check, so they follow the current mode.
 */
#include "auxiliary/windows/bmk_commands.h"
#include "auxiliary/bmk_context.h"
#include "exchange/exchange.h"
#include "exchange/windows/block_form.h"
#include "ident/windows/prompter.h"
#include "model/device_image.h"

bool BMK_VVOD(TExchange& ex)
{
    return ex.linked() && ex.queueWrite(QStringLiteral("wrSetWorkBmk"), BMK_WORK_PAYLOAD);
}

TTakeOut BMK_VIVOD(TExchange& ex)
{
    if (!ex.linked())
        return TTakeOut::DECLINED;
    TDeviceImage& d = ex.image();
    TPrompter* prompter = ex.prompter();
    // Without a prompter no dialog can appear: the substitute answers the question with false and
    // drops the message text.
    TAccessUi ui;
    if (prompter)
        ui = ACCESS_UI(*prompter);
    else
        ui = {[](const QString&) { return false; },
            [](const QString& name) {
                return TPasswordAnswer{name, {}};
            },
            [](const QString&) {}};
    return BMK_TAKE_OUT(ex.access(), d.CONTEXT_BMK, d.INFO, d.SUSERNAME, ui,
        [&ex] { ex.queueWrite(QStringLiteral("wrSetIdleBmk"), BMK_IDLE_PAYLOAD); });
}

void ADD_BMK_WORK_ACTIONS(TBlockForm& form)
{
    TExchange& ex = form.exchange();
    form.addBlockAction(
        QStringLiteral("aVvod"), BMK_VVOD_CAPTION, QStyle::SP_MediaPlay, [&ex] { BMK_VVOD(ex); },
        [&ex] { return BMK_VVOD_ENABLED(ex.image().CONTEXT_BMK, ex.linked()); });
    form.addBlockAction(
        QStringLiteral("aVivod"), BMK_VIVOD_CAPTION, QStyle::SP_MediaStop, [&ex] { BMK_VIVOD(ex); },
        [&ex] { return BMK_VIVOD_ENABLED(ex.image().CONTEXT_BMK, ex.linked()); });
}
