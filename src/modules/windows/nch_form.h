#pragma once
// The window "НЧ": the frame of a block window (menus, tool bar, status bar
// and progress bar) with nothing of its own. The low-frequency block has no
// records the program reads or writes.
#include "exchange/windows/block_form.h"

class Tnch_form : public TBlockForm {
    Q_OBJECT
public:
    explicit Tnch_form(TExchange& ex, QWidget* parent = nullptr);
};
