#pragma once
// "Ввести БМК" and "Вывести БМК": the auxiliary module's own work and idle
// commands, on the tool bars of every window of the module. Taking the module
// out asks the question and the code the terminal's take-out asks (the same
// access lock), judged by the module's own mode; nothing is queued before the
// dialog has accepted.
#include "ident/access.h"

class TBlockForm;
class TExchange;

// Queues "wrSetWorkBmk" (while the terminal answers).
bool BMK_VVOD(TExchange& ex);
// The take-out dialog, then "wrSetIdleBmk"; nothing while not linked.
TTakeOut BMK_VIVOD(TExchange& ex);
// Adds the actions "aVvod" ("Ввести БМК") and "aVivod" ("Вывести БМК") to a
// window of the module, enabled by the module's mode.
void ADD_BMK_WORK_ACTIONS(TBlockForm& form);
