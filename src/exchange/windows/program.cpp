#include "exchange/windows/program.h"
#include "analysis/windows/pa_prd_form.h"
#include "analysis/windows/pa_prm_form.h"
#include "events/windows/event_form.h"
#include "exchange/system.h"
#include "exchange/windows/files_branch.h"
#include "exchange/windows/main_form.h"
#include "ident/windows/about_form.h"
#include "ident/windows/id_form.h"
#include "model/windows/list_form.h"
#include "modules/windows/param_form.h"
#include <QAction>

template <class W>
W* TProgram::add(TFormId form, std::unique_ptr<W> window)
{
    W* w = window.get();
    mainForm_->setModuleWindow(form, w);
    windows_.emplace_back(form, std::move(window));
    return w;
}

TProgram::TProgram(TSystem& sys, TPrompter& prompter) : sys_(sys)
{
    TExchange& ex = sys.exchange;
    ex.setPrompter(&prompter);

    mainForm_ = std::make_unique<Tmain_form>(sys, prompter);
    Tmain_form& main = *mainForm_;
    ex.setView(&main);
    files_ = installFilesBranch(main, sys, prompter);
    main.SHOWTREE();

    // The module windows, in their fixed order.
    idForm_ = add(TFormId::id, std::make_unique<Tid_form>(sys.image.INFO, sys.filesDir(), &prompter, &main));
    paramForm_ = add(TFormId::param, std::make_unique<Tparam_form>(ex, sys.listing));
    eventForm_ = add(TFormId::event, std::make_unique<Tevent_form>(sys));
    add(TFormId::pa_prm, std::make_unique<Tpa_prm_form>(ex, sys.filesDir()));
    listForm_ = add(TFormId::list, std::make_unique<Tlist_form>(sys.image, sys.listing, sys.filesDir()));
    add(TFormId::pa_prd, std::make_unique<Tpa_prd_form>(ex, sys.filesDir()));

    // What the windows ask of the main window and of each other.
    main.setHandler(QStringLiteral("aAbout"), [&main] { RUNABOUTFORM(ABOUT_TEXT(), &main); });
    Tparam_form& param = *paramForm_;
    QObject::connect(&param, &Tparam_form::actionRequested, &main, &Tmain_form::runAction);
    QObject::connect(&param, &Tparam_form::slotTypeChanged, &main, [&main] { main.REFRESH_FORMULARS(); });
    QObject::connect(&param, &Tparam_form::versionsChanged, &main, [&main] { main.refreshVersions(); });
    ex.packShownBlocks = [&param] { param.packShown(); };

    Tevent_form& event = *eventForm_;
    event.setPrompter(&prompter);
    event.setMainView(&main);
    main.setHandler(QStringLiteral("aFileLoadEvent"), [&event] {
        if (QAction* a = event.action(QStringLiteral("aFileLoadEvent")))
            a->trigger();
    });
}

TProgram::~TProgram()
{
    TExchange& ex = sys_.exchange;
    ex.packShownBlocks = nullptr;
    // The files branch answers the controller's archive hook; it goes with the main window.
    ex.saveParamArchive = nullptr;
    while (!windows_.empty()) {
        mainForm_->setModuleWindow(windows_.back().first, nullptr);
        windows_.pop_back();
    }
    ex.setView(nullptr);
    ex.setPrompter(nullptr);
}

QWidget* TProgram::window(TFormId form) const
{
    for (const auto& [f, w] : windows_)
        if (f == form)
            return w.get();
    return nullptr;
}
