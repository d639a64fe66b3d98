/*
 * Turns a form id into the matching channel module window, wires the window's action signal to the
 * caller's handler, and hands ownership to the caller as a plain QWidget.
 */
#include "modules/windows/channel_windows.h"
#include "modules/windows/kd_form.h"
#include "modules/windows/mask_forms.h"
#include "modules/windows/tch_in_form.h"
#include "modules/windows/tch_out_form.h"
#include "modules/windows/vh_form.h"

std::unique_ptr<QWidget> makeChannelForm(
    TFormId form, TExchange& ex, const std::function<void(const QString&)>& runMainAction)
{
    std::unique_ptr<TChannelForm> w;
    switch (form) {
    case TFormId::ok_in:
        w = std::make_unique<Tok_in_form>(ex);
        break;
    case TFormId::ok_out:
        w = std::make_unique<Tok_out_form>(ex);
        break;
    case TFormId::vh:
        w = std::make_unique<Tvh_form>(ex);
        break;
    case TFormId::dk_in:
        w = std::make_unique<Tdk_in_form>(ex);
        break;
    case TFormId::dk_out:
        w = std::make_unique<Tdk_out_form>(ex);
        break;
    case TFormId::tch_in:
        w = std::make_unique<Ttch_in_form>(ex);
        break;
    case TFormId::tch_out:
        w = std::make_unique<Ttch_out_form>(ex);
        break;
    case TFormId::kd:
        w = std::make_unique<Tkd_form>(ex);
        break;
    default:
        return nullptr;
    }
    // The connection stores its own copy of runMainAction. The window is also the context object,
    // which ends the connection when the window is destroyed; whatever the function captures by
    // reference must live that long.
    QObject::connect(w.get(), &TChannelForm::actionRequested, w.get(), runMainAction);
    return w;
}
