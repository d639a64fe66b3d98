/*
 * Carries text between largon-cli and the terminal or pipe it runs on. TCliEnv::system binds the
 * process's streams to replaceable functions, and the progress and prompter classes reach the
 * outside only through them, so the TCliEnv they refer to must outlive both. The bar is an
 * unfinished line on standard error: notes, errors and questions first erase it through clearBar
 * or finish, or they would be glued to its end. A question takes a prepared answer first, then
 * asks on the terminal, and otherwise counts as declined.
 */
#include "cli_io.h"

#include "ident/identity.h"

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

void writeTo(FILE* f, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    std::fflush(f);
}

// Returns nullopt only when the input ends before a single byte: a bare Enter gives an empty
// string, and a last line without a newline is still returned.
std::optional<QString> readStdinLine(bool echo)
{
    termios saved{};
    const bool hide = !echo && ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hide) {
        termios quiet = saved;
        quiet.c_lflag &= tcflag_t(~ECHO);
        // With ECHO off, ECHONL still shows the Enter, so later output starts on a fresh line.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    bool any = false;
    for (int c = std::fgetc(stdin); c != EOF; c = std::fgetc(stdin)) {
        any = true;
        if (c == '\n')
            break;
        // Bytes are gathered raw and decoded once at the end, since a Cyrillic letter takes two
        // bytes in UTF-8.
        line.push_back(char(c));
    }
    if (hide)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromUtf8(line.data(), qsizetype(line.size()));
}

} // namespace

TCliEnv TCliEnv::system()
{
    TCliEnv e;
    e.out = [](const QString& t) { writeTo(stdout, t); };
    e.err = [](const QString& t) { writeTo(stderr, t); };
    e.stdinTerminal = ::isatty(STDIN_FILENO);
    e.stderrTerminal = ::isatty(STDERR_FILENO);
    e.readLine = readStdinLine;
    return e;
}

// ---------------------------------------------------------------- progress

void TCliProgress::stage(const QString& text)
{
    if (quiet_ || text.isEmpty() || text == stage_)
        return;
    stage_ = text;
    // -1 means no percent yet, so a first value of 0 in the new stage still counts as a change.
    percent_ = -1;
    pos_ = max_ = 0;
    printedPercent_ = -1;
    if (env_.stderrTerminal)
        draw();
    else
        env_.err(text + QLatin1Char('\n'));
}

void TCliProgress::percent(int value)
{
    if (quiet_ || value == percent_)
        return;
    percent_ = value;
    if (env_.stderrTerminal) {
        // After 3 is printed, 12 stays silent and 13 prints; 100 prints even when it is less than
        // ten above the last line.
        draw();
    } else if (value >= 0 && (printedPercent_ < 0 || value >= printedPercent_ + 10 || value == 100)) {
        // Plain lines: a line every tenth, so a log stays short.
        printedPercent_ = value;
        env_.err(stage_ + QStringLiteral(": ") + QString::number(value) + QStringLiteral("%\n"));
    }
}

void TCliProgress::transfer(int pos, int max)
{
    if (quiet_ || (pos == pos_ && max == max_))
        return;
    pos_ = pos;
    max_ = max;
    if (env_.stderrTerminal)
        draw();
}

void TCliProgress::note(const QString& text)
{
    if (quiet_)
        return;
    clearBar();
    env_.err(text + QLatin1Char('\n'));
    if (env_.stderrTerminal && !stage_.isEmpty())
        draw();
}

void TCliProgress::error(const QString& text)
{
    clearBar();
    env_.err(text + QLatin1Char('\n'));
}

void TCliProgress::finish()
{
    clearBar();
    // Forgetting the stage lets the same text be announced again after a question, as stage()
    // ignores a repeat.
    stage_.clear();
    percent_ = -1;
    pos_ = max_ = 0;
}

void TCliProgress::draw()
{
    QString line = stage_;
    if (percent_ >= 0)
        line += QStringLiteral("  ") + QString::number(percent_) + QLatin1Char('%');
    if (max_ > 0)
        line += QStringLiteral("  [%1/%2]").arg(pos_).arg(max_);
    env_.err(QStringLiteral("\r\x1b[K") + line);
    barShown_ = true;
}

void TCliProgress::clearBar()
{
    if (!barShown_)
        return;
    env_.err(QStringLiteral("\r\x1b[K"));
    barShown_ = false;
}

// ---------------------------------------------------------------- prompter

TCliPrompter::TCliPrompter(TCliEnv& env, TCliProgress& progress, TCliAnswers answers)
    : env_(env), progress_(progress), answers_(std::move(answers))
{ }

// Only an answer starting with y or д, in either case, is consent; Enter, other text and the end
// of the input all refuse.
bool TCliPrompter::ask(const QString& question)
{
    if (answers_.yes)
        return true;
    if (!interactive())
        return false;
    progress_.finish();
    env_.err(question + QStringLiteral(" [д/н]: "));
    const std::optional<QString> line = env_.readLine(true);
    if (!line)
        return false;
    const QString a = line->trimmed().toLower();
    return a.startsWith(QLatin1Char('y')) || a.startsWith(QStringLiteral("д"));
}

bool TCliPrompter::askYesNo(const QString& title, const QString& text)
{
    (void)title;
    return ask(text);
}

bool TCliPrompter::askOkCancel(const QString& title, const QString& text)
{
    (void)title;
    return ask(text);
}

std::optional<QString> TCliPrompter::askText(const QString& title, const QString& prompt, const QString& proposal)
{
    (void)title;
    // The prepared serial number answers this one prompt; other prompts still go to the terminal.
    if (prompt == TXT_ASK_SERIAL && answers_.serial)
        return answers_.serial;
    if (!interactive())
        return std::nullopt;
    progress_.finish();
    env_.err(prompt + (proposal.isEmpty() ? QString() : QStringLiteral(" [") + proposal + QLatin1Char(']')) +
        QStringLiteral(": "));
    const std::optional<QString> line = env_.readLine(true);
    if (!line)
        return std::nullopt;
    return line->trimmed().isEmpty() ? proposal : line->trimmed();
}

TPrompter::Password TCliPrompter::askPassword(const QString& initialName)
{
    if (answers_.code)
        return {initialName, answers_.code};
    if (!interactive())
        return {initialName, std::nullopt};
    progress_.finish();
    env_.err(QStringLiteral("Пароль (4 цифры): "));
    const std::optional<QString> line = env_.readLine(false);
    if (!line)
        return {initialName, std::nullopt};
    // A bare Enter yields an empty code, which the caller can tell from nullopt, the mark of no
    // answer.
    return {initialName, line->trimmed()};
}

void TCliPrompter::error(const QString& text)
{
    errors_ << text;
    progress_.error(text);
}

void TCliPrompter::information(const QString& text)
{
    progress_.note(text);
}
