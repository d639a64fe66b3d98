/*
 * Builds the main window and the module windows over a TSystem, joins them to each other and to
 * the exchange controller, and undoes these links at the end. The constructor creates the main
 * window first, because the later steps register windows and handlers with it. Each module window
 * passes through add, which makes it known to the main window and leaves its ownership in
 * windows_. The callbacks set afterwards capture references to these windows, so the destructor
 * clears them before it destroys the windows from last to first.
 */
#include "exchange/windows/program.h"
#include "analysis/windows/pa_prd_form.h"
#include "analysis/windows/pa_prm_form.h"
#include "auxiliary/configuration_listing.h"
#include "auxiliary/windows/bmk_context_form.h"
#include "auxiliary/windows/bmk_pa_prm_form.h"
#include "auxiliary/windows/bmk_param_form.h"
#include "auxiliary/windows/bmk_prd_form.h"
#include "auxiliary/windows/bmk_prm_form.h"
#include "events/windows/event_form.h"
#include "exchange/system.h"
#include "exchange/windows/files_branch.h"
#include "exchange/windows/main_form.h"
#include "ident/windows/about_form.h"
#include "ident/windows/id_form.h"
#include "model/windows/list_form.h"
#include "modules/windows/boi_form.h"
#include "modules/windows/channel_windows.h"
#include "modules/windows/in_form.h"
#include "modules/windows/indik_form.h"
#include "modules/windows/mmo_form.h"
#include "modules/windows/nch_form.h"
#include "modules/windows/out_form.h"
#include "modules/windows/param_form.h"
#include "modules/windows/router_form.h"
#include "modules/windows/sdh_form.h"
#include "modules/windows/sign_form.h"
#include "modules/windows/ta_ats_form.h"
#include "modules/windows/um_form.h"
#include "modules/windows/vch1_form.h"
#include "modules/windows/vch2_form.h"
#include <QAction>
#include <QTreeWidgetItem>

template <class W>
W* TProgram::add(TFormId form, std::unique_ptr<W> window)
{
    // The raw pointer is taken before the move empties window. It stays valid when windows_ grows,
    // since the vector then moves only the owning pointers and not the window itself.
    W* w = window.get();
    mainForm_->setModuleWindow(form, w);
    windows_.emplace_back(form, std::move(window));
    return w;
}

TProgram::TProgram(TSystem& sys, TPrompter& prompter) : sys_(sys)
{
    TExchange& ex = sys.exchange;
    // Set before any window is built, so the controller already has its prompter while the
    // constructors below run.
    ex.setPrompter(&prompter);

    mainForm_ = std::make_unique<Tmain_form>(sys, prompter);
    Tmain_form& main = *mainForm_;
    ex.setView(&main);
    files_ = installFilesBranch(main, sys, prompter);
    main.SHOWTREE();

    // The channel module windows' file commands are the main window's.
    const auto runMain = [&main](const QString& name) { main.runAction(name); };

    // The module windows, in their fixed order.
    idForm_ = add(TFormId::id, std::make_unique<Tid_form>(sys.image.INFO, sys.filesDir(), &prompter, &main));
    paramForm_ = add(TFormId::param, std::make_unique<Tparam_form>(ex));
    eventForm_ = add(TFormId::event, std::make_unique<Tevent_form>(sys));
    add(TFormId::ok_in, makeChannelForm(TFormId::ok_in, ex, runMain));
    add(TFormId::ok_out, makeChannelForm(TFormId::ok_out, ex, runMain));
    add(TFormId::vh, makeChannelForm(TFormId::vh, ex, runMain));
    add(TFormId::dk_in, makeChannelForm(TFormId::dk_in, ex, runMain));
    add(TFormId::dk_out, makeChannelForm(TFormId::dk_out, ex, runMain));
    add(TFormId::tch_in, makeChannelForm(TFormId::tch_in, ex, runMain));
    add(TFormId::tch_out, makeChannelForm(TFormId::tch_out, ex, runMain));
    add(TFormId::kd, makeChannelForm(TFormId::kd, ex, runMain));
    routerForm_ = add(TFormId::router, std::make_unique<Trouter_form>(ex));
    indikForm_ = add(TFormId::indik, std::make_unique<Tindik_form>(ex));
    add(TFormId::pa_prm, std::make_unique<Tpa_prm_form>(ex, sys.filesDir()));
    listForm_ = add(TFormId::list, std::make_unique<Tlist_form>(sys.image, sys.listing, sys.filesDir()));
    add(TFormId::pa_prd, std::make_unique<Tpa_prd_form>(ex, sys.filesDir()));
    add(TFormId::in, std::make_unique<Tin_form>(ex));
    add(TFormId::out, std::make_unique<Tout_form>(ex));
    add(TFormId::sign, std::make_unique<Tsign_form>(ex));
    add(TFormId::sdh, std::make_unique<Tsdh_form>(ex));
    add(TFormId::ta_ats, std::make_unique<Tta_ats_form>(ex));
    add(TFormId::mmo, std::make_unique<Tmmo_form>(ex));
    add(TFormId::boi, std::make_unique<Tboi_form>(ex));
    add(TFormId::nch, std::make_unique<Tnch_form>(ex));
    add(TFormId::um, std::make_unique<Tum_form>(ex));
    add(TFormId::vch2, std::make_unique<Tvch2_form>(ex, sys.filesDir()));
    // Kept in a local because only this constructor needs it, to set openWindow further down.
    auto* bmk = add(TFormId::bmk_context, std::make_unique<Tbmk_context_form>(ex, sys.filesDir()));
    add(TFormId::bmk_param, std::make_unique<Tbmk_param_form>(ex));
    add(TFormId::bmk_prd, std::make_unique<Tbmk_prd_form>(ex));
    add(TFormId::bmk_prm, std::make_unique<Tbmk_prm_form>(ex));
    add(TFormId::bmk_pa_prm, std::make_unique<Tbmk_pa_prm_form>(ex, sys.filesDir()));
    add(TFormId::vch1, std::make_unique<Tvch1_form>(ex));
    // Last of all: the sixteen-channel discrete blocks.
    add(TFormId::in16, std::make_unique<Tin16_form>(ex));
    add(TFormId::out16, std::make_unique<Tout16_form>(ex));

    // Unwritten edits are settled window by window before the program ends or
    // an archive is loaded over them.
    main.settleAllEdits = [this] {
        // Stops at the first window whose settleEdits returns false and hands that result to the
        // caller; the windows after it are then not asked. Entries that are not a TBlockForm have
        // nothing to settle here and are passed over.
        for (auto& [id, w] : windows_)
            if (auto* block = qobject_cast<TBlockForm*>(w.get()); block && !block->settleEdits())
                return false;
        return true;
    };

    // What the windows ask of the main window and of each other.
    bmk->openWindow = [&main](TFormId f, const QString& caption, int slot) { main.openWindow(f, caption, slot); };
    main.setHandler(QStringLiteral("aAbout"), [&main] { RUNABOUTFORM(ABOUT_TEXT(), &main); });
    Tparam_form& param = *paramForm_;
    // The lambdas below are connected with main as their context object, so Qt drops these
    // connections when the main window goes.
    QObject::connect(&param, &Tparam_form::actionRequested, &main, &Tmain_form::runAction);
    QObject::connect(&param, &Tparam_form::slotTypeChanged, &main, [&main] { main.REFRESH_FORMULARS(); });
    QObject::connect(&param, &Tparam_form::versionsChanged, &main, [&main] { main.refreshVersions(); });
    // This hook and the ones below hold references to windows owned by this object. A new hook of
    // this kind also needs a line in the destructor that clears it.
    ex.packShownBlocks = [&param] { param.packShown(); };
    ex.listConfiguration = [&sys] { LIST_CONFIGURATION(sys.image, sys.listing); };

    Trouter_form& router = *routerForm_;
    QObject::connect(&router, &Trouter_form::actionRequested, &main, &Tmain_form::runAction);
    // The result tells two cases apart: nullopt means that the tree has no such node, an empty
    // list that the node exists without children. Only direct children are listed, by the text of
    // their first column.
    router.treeEntries = [&main](const QString& entry) -> std::optional<QStringList> {
        const QTreeWidgetItem* node = main.treeNode(entry);
        if (!node)
            return std::nullopt;
        QStringList children;
        for (int i = 0; i < node->childCount(); ++i)
            children << node->child(i)->text(0);
        return children;
    };
    ex.routingDecodes = [&router](const TRouterImage& table) { return router.DECODES(table); };

    Tevent_form& event = *eventForm_;
    event.setPrompter(&prompter);
    event.setMainView(&main);
    // The main window's command is passed on to the event window's own action of the same name, so
    // the work is done in one place. When the event window has no such action, nothing happens.
    main.setHandler(QStringLiteral("aFileLoadEvent"), [&event] {
        if (QAction* a = event.action(QStringLiteral("aFileLoadEvent")))
            a->trigger();
    });
}

TProgram::~TProgram()
{
    TExchange& ex = sys_.exchange;
    // settleAllEdits walks windows_ and the controller's hooks lead into single windows, so all of
    // them are cleared before the first window is destroyed. Left in place, a call during the
    // teardown could reach a window that is already gone.
    mainForm_->settleAllEdits = nullptr;
    ex.packShownBlocks = nullptr;
    ex.listConfiguration = nullptr;
    ex.routingDecodes = nullptr;
    // The files branch answers the controller's archive hook; it goes with the main window.
    ex.saveParamArchive = nullptr;
    // The main window forgets each window before pop_back destroys it, so it is not left with a
    // dangling pointer. Popping from the back gives the reverse of the creation order, which the
    // vector's own destructor does not promise.
    while (!windows_.empty()) {
        mainForm_->setModuleWindow(windows_.back().first, nullptr);
        windows_.pop_back();
    }
    // The view and the prompter stay set until the module windows are gone. They must be taken
    // away here, because mainForm_, which is the view, is destroyed right after this body.
    ex.setView(nullptr);
    ex.setPrompter(nullptr);
}

QWidget* TProgram::window(TFormId form) const
{
    // The window found still belongs to windows_, so the pointer must not be deleted and is good
    // only as long as this object lives.
    for (const auto& [f, w] : windows_)
        if (f == form)
            return w.get();
    return nullptr;
}
