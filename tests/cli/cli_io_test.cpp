// Progress on standard error: a bar redrawn in place on a terminal, plain
// lines in a log, nothing with --quiet; errors always.
#include "cli_io.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    bool terminal;
    bool quiet;
    const char* expected;
};

TEST(CliProgress, BarOnATerminalLinesInALogNothingWhenQuiet)
{
    const Case cases[] = {
        {"terminal", true, false,
            "\r\x1b[KПараметры блока БУ\r\x1b[KПараметры блока БУ  5%\r\x1b[KПараметры блока БУ  5%  [62/148]"
            "\r\x1b[KПараметры блока БУ  12%  [62/148]\r\x1b[KПараметры блока БУ  15%  [62/148]\r\x1b[Kошибка\n"},
        {"log", false, false, "Параметры блока БУ\nПараметры блока БУ: 5%\nПараметры блока БУ: 15%\nошибка\n"},
        {"quiet", false, true, "ошибка\n"},
    };
    for (const Case& c : cases) {
        QString err;
        TCliEnv env;
        env.err = [&err](const QString& t) { err += t; };
        env.stderrTerminal = c.terminal;
        TCliProgress p(env, c.quiet);
        p.stage(QStringLiteral("Параметры блока БУ"));
        p.percent(5);
        p.transfer(62, 148);
        p.percent(12); // a log gets a line every tenth at most
        p.percent(15);
        p.error(QStringLiteral("ошибка"));
        EXPECT_EQ(err, QString::fromUtf8(c.expected)) << c.what;
    }
}

} // namespace
