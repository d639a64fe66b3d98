#pragma once
// What the exchange controller needs from the windows, and nothing more. The
// controller is core code: it never includes a widget header. The main window
// implements TMainView and TPrompter asks the operator; the module windows
// watch the controller's signals. Tests supply fakes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// Lamp states of the lamp control.
enum TLed_sost { GRAY_LED = 0, RED_LED = 1, GREEN_LED = 2, BLUE_LED = 3, YELLOW_LED = 4 };

// The lamps of the main window's "Связь" group.
enum class TLinkLed { led_ser, led_link, led_read, led_write };

// Every window the controller addresses by name (texts, progress, refresh).
enum class TFormId {
    main,
    id,
    param,
    event,
    router,
    ok_in,
    ok_out,
    vh,
    dk_in,
    dk_out,
    tch_in,
    tch_out,
    indik,
    pa_prm,
    kd,
    list,
    pa_prd,
    in,
    out,
    sign,
    sdh,
    ta_ats,
    nch,
    mmo,
    boi,
    um,
    vch2,
    bmk_context,
    bmk_param,
    bmk_prd,
    bmk_prm,
    bmk_pa_prm,
    in16,
    out16,
    vch1,
};

// The main window as the controller sees it.
class TMainView {
public:
    virtual ~TMainView() = default;
    // Status bar panels 0, 1 and 2.
    virtual void setStatusText(int panel, const QString& text)
    {
        (void)panel;
        (void)text;
    }
    virtual void setLed(TLinkLed led, TLed_sost state)
    {
        (void)led;
        (void)state;
    }
    virtual void setProgress(int pos, int max)
    {
        (void)pos;
        (void)max;
    }
    virtual void hideProgress() { }
    // The percent label beside the progress bar ("37%", "100%" or empty).
    virtual void setProgressLabel(const QString& text) { (void)text; }
    // Caption, hint and checked state of the connect action after a connect or disconnect.
    virtual void linkChanged(const QString& caption, const QString& hint, bool open)
    {
        (void)caption;
        (void)hint;
        (void)open;
    }
    // A new context was stored (clock, modes, lamps of the status panel).
    virtual void refreshContext() { }
    // The front panel display answer (80 bytes of Windows-1251 text).
    virtual void refreshJki(const QByteArray& bytes) { (void)bytes; }
    // Version and revision labels changed (texts are in the device image / formatter).
    virtual void refreshVersions() { }
    // The reported or configured formulars changed: slot row and interface branch.
    virtual void refreshFormulars() { }
    // Build the device tree when it is empty (first context of a connection).
    virtual void showTree() { }
    // Refill the "Files" branch after a save or a load.
    virtual void fillFilesTree() { }
    virtual void setBusyCursor(bool busy) { (void)busy; }
    // The blocking serial port reported its close: the display panel turns dark green.
    virtual void serialClosed() { }
    // Start the one-second timer after which the save prompt runs (once per run).
    virtual void startSavePromptTimer() { }
};

// Questions and messages that need the operator. All modal; a dialog closed
// without its accepting button answers "no" / nullopt.
class TPrompter {
public:
    virtual ~TPrompter() = default;
    virtual bool askYesNo(const QString& title, const QString& text) = 0;
    virtual bool askOkCancel(const QString& title, const QString& text) = 0;
    // Input box; nullopt on Cancel.
    virtual std::optional<QString> askText(const QString& title, const QString& prompt, const QString& proposal) = 0;
    // Password dialog: the user name (always returned, whatever closed it) and
    // the typed code (nullopt when closed without its button).
    struct Password {
        QString userName;
        std::optional<QString> code;
    };
    virtual Password askPassword(const QString& initialName) = 0;
    virtual void error(const QString& text) = 0;
    virtual void information(const QString& text) = 0;
    // "Записать / Не записывать / Отмена" about edits not yet written. A
    // prompter that cannot ask keeps the edits (Cancel).
    enum class EditChoice { Write, Discard, Cancel };
    virtual EditChoice askWriteEdits(const QString& title, const QString& text)
    {
        (void)title;
        (void)text;
        return EditChoice::Cancel;
    }
};
