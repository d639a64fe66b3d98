#pragma once
// Where largon-cli talks to its user: results on standard output, progress,
// notes and errors on standard error, and the operator's answers read from
// standard input. A progress bar is drawn only when standard error is a
// terminal; otherwise progress is plain lines, and nothing at all with
// --quiet. The questions the exchange controller asks (the take-out of work,
// the access code, the serial number) are answered from the command line, or
// asked on the terminal; with neither, they are declined. Tests supply their
// own environment.
#include "exchange/forms.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct TCliEnv {
    std::function<void(const QString&)> out; // standard output
    std::function<void(const QString&)> err; // standard error
    bool stdinTerminal = false;
    bool stderrTerminal = false;
    // A line typed by the operator (echo false: the typed text is not shown);
    // nullopt at the end of the input.
    std::function<std::optional<QString>(bool echo)> readLine;
    // The workstation's local time.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // The link's tick in milliseconds; 0 keeps the program's.
    int pollingMs = 0;

    // The process's own streams and terminal.
    static TCliEnv system();
};

class TCliProgress {
public:
    TCliProgress(TCliEnv& env, bool quiet) : env_(env), quiet_(quiet) { }

    // A stage of the work ("Параметры блока БУ"); resets percent and transfer.
    void stage(const QString& text);
    void percent(int value);
    // Position of a transfer (bytes of a paged block, events read).
    void transfer(int pos, int max);
    // A line for the operator (not with --quiet).
    void note(const QString& text);
    // An error line, shown even with --quiet.
    void error(const QString& text);
    // Clears the bar before a result is printed.
    void finish();

private:
    void draw();
    void clearBar();

    TCliEnv& env_;
    bool quiet_;
    QString stage_;
    int percent_ = -1;
    int pos_ = 0, max_ = 0;
    bool barShown_ = false;
    int printedPercent_ = -1; // plain lines: the last percent printed for this stage
};

// What the command line answers in advance.
struct TCliAnswers {
    bool yes = false;              // --yes: every question is answered yes
    std::optional<QString> code;   // --code
    std::optional<QString> serial; // --serial
};

class TCliPrompter : public TPrompter {
public:
    TCliPrompter(TCliEnv& env, TCliProgress& progress, TCliAnswers answers);

    bool askYesNo(const QString& title, const QString& text) override;
    bool askOkCancel(const QString& title, const QString& text) override;
    std::optional<QString> askText(const QString& title, const QString& prompt, const QString& proposal) override;
    Password askPassword(const QString& initialName) override;
    void error(const QString& text) override;
    void information(const QString& text) override;

    // Whether questions can be asked on the terminal.
    bool interactive() const { return env_.stdinTerminal && static_cast<bool>(env_.readLine); }
    const QStringList& errors() const { return errors_; }
    const TCliAnswers& answers() const { return answers_; }

private:
    bool ask(const QString& question);

    TCliEnv& env_;
    TCliProgress& progress_;
    TCliAnswers answers_;
    QStringList errors_;
};
