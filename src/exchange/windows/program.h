#pragma once
// The program's windows for one run: created once in their fixed order (the
// main window first, then each module window in one line), wired to the main
// window and the exchange controller, and taken away from the controller
// again before they go. The executable makes one over its TSystem with the
// dialog prompter; tests make one with a prompter that answers by script.
#include "exchange/forms.h"

#include <QWidget>
#include <memory>
#include <vector>

class TFilesBranch;
class TPrompter;
class TSystem;
class Tevent_form;
class Tindik_form;
class Tid_form;
class Tlist_form;
class Tmain_form;
class Tparam_form;
class Trouter_form;

class TProgram {
public:
    // Every question and message of the windows and of the controller goes
    // to prompter, which must outlive the program.
    TProgram(TSystem& sys, TPrompter& prompter);
    // The controller outlives the windows: it must not call them any more.
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    Tmain_form& mainForm() const { return *mainForm_; }
    Tid_form& idForm() const { return *idForm_; }
    TFilesBranch& files() const { return *files_; }
    Tparam_form& paramForm() const { return *paramForm_; }
    Tevent_form& eventForm() const { return *eventForm_; }
    Tlist_form& listForm() const { return *listForm_; }
    Trouter_form& routerForm() const { return *routerForm_; }
    Tindik_form& indikForm() const { return *indikForm_; }
    // A module window by its kind; nullptr when the program has none.
    QWidget* window(TFormId form) const;

private:
    // Takes a module window: the main window opens it by its kind.
    template <class W>
    W* add(TFormId form, std::unique_ptr<W> window);

    TSystem& sys_;
    std::unique_ptr<Tmain_form> mainForm_;
    TFilesBranch* files_ = nullptr; // a child of the main window
    // In creation order, so they are destroyed in the reverse one.
    std::vector<std::pair<TFormId, std::unique_ptr<QWidget>>> windows_;
    Tparam_form* paramForm_ = nullptr;
    Tevent_form* eventForm_ = nullptr;
    Tlist_form* listForm_ = nullptr;
    Trouter_form* routerForm_ = nullptr;
    Tindik_form* indikForm_ = nullptr;
    Tid_form* idForm_ = nullptr;
};
