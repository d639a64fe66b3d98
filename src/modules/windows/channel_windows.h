#pragma once
// The channel module windows as the program creates them: one call per kind,
// so the program's creation list needs none of their editors' headers.
#include "exchange/forms.h"
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TExchange;

// The window of a channel module kind (ok_in, ok_out, vh, dk_in, dk_out,
// tch_in, tch_out, kd); nullptr for any other kind. runMainAction carries out
// the file commands of its tool bar ("aFileLoadParam", "aFileSaveParam").
std::unique_ptr<QWidget> makeChannelForm(
    TFormId form, TExchange& ex, const std::function<void(const QString&)>& runMainAction);
