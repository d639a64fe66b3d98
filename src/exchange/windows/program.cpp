#include "exchange/windows/program.h"
#include "events/windows/event_form.h"
#include "exchange/system.h"
#include "exchange/windows/files_branch.h"
#include "exchange/windows/main_form.h"
#include "ident/windows/about_form.h"
#include "ident/windows/id_form.h"
#include "model/windows/list_form.h"
#include "modules/windows/param_form.h"
#include <QAction>

TProgram::TProgram(TSystem& sys, TPrompter& prompter) : sys_(sys)
{
    TExchange& ex = sys.exchange;
    ex.setPrompter(&prompter);

    mainForm_ = std::make_unique<Tmain_form>(sys, prompter);
    Tmain_form& main = *mainForm_;
    ex.setView(&main);
    files_ = installFilesBranch(main, sys, prompter);
    main.SHOWTREE();

    idForm_ = std::make_unique<Tid_form>(sys.image.INFO, sys.filesDir(), &prompter, &main);
    ex.registerWindow(idForm_.get());
    main.setModuleWindow(TFormId::id, idForm_.get());
    main.setHandler(QStringLiteral("aAbout"), [&main] { RUNABOUTFORM(ABOUT_TEXT(), &main); });

    paramForm_ = std::make_unique<Tparam_form>(sys.image, sys.listing);
    Tparam_form& param = *paramForm_;
    ex.registerWindow(&param);
    main.setModuleWindow(TFormId::param, &param);
    QObject::connect(&param, &Tparam_form::actionRequested, &main, &Tmain_form::runAction);
    QObject::connect(&param, &Tparam_form::slotTypeChanged, &main, [&main] { main.REFRESH_FORMULARS(); });
    QObject::connect(&param, &Tparam_form::versionsChanged, &main, [&main] { main.refreshVersions(); });
    QObject::connect(&main, &Tmain_form::actionsUpdated, &param,
        [&main, &param] { param.updateActions([&main](const QString& name) { return main.actionEnabled(name); }); });

    eventForm_ = std::make_unique<Tevent_form>(sys); // registers itself with the controller
    Tevent_form& event = *eventForm_;
    event.setPrompter(&prompter);
    event.setMainView(&main);
    main.setModuleWindow(TFormId::event, &event);
    main.setHandler(QStringLiteral("aFileLoadEvent"), [&event] {
        if (QAction* a = event.action(QStringLiteral("aFileLoadEvent")))
            a->trigger();
    });

    listForm_ = std::make_unique<Tlist_form>(sys.image, sys.listing, sys.filesDir());
    ex.registerWindow(listForm_.get());
    main.setModuleWindow(TFormId::list, listForm_.get());
}

TProgram::~TProgram()
{
    TExchange& ex = sys_.exchange;
    ex.unregisterWindow(idForm_.get());
    ex.unregisterWindow(paramForm_.get());
    ex.unregisterWindow(listForm_.get());
    // The files branch answers the controller's archive hook; it goes with the main window.
    ex.saveParamArchive = nullptr;
    ex.setView(nullptr);
    ex.setPrompter(nullptr);
}
