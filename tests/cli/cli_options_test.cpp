// The command line of largon-cli: what it accepts and every usage error,
// found before anything is opened.
#include "cli_options.h"

#include <gtest/gtest.h>

namespace {

QStringList words(const char* line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST(CliOptions, CommandsWithTheirOptionsAndTheLinkOptionsAnywhere)
{
    QString error;
    auto o =
        parseCliOptions(words("--tcp 10.0.0.5:7778 --home /tmp/h --quiet save-all --out /backup --serial 77"), &error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_EQ(o->command, QStringLiteral("save-all"));
    EXPECT_EQ(o->link.kind, TLinkChoice::Kind::Tcp);
    EXPECT_EQ(o->link.host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(o->link.port, QStringLiteral("7778"));
    EXPECT_EQ(o->home, QStringLiteral("/tmp/h"));
    EXPECT_TRUE(o->quiet);
    EXPECT_EQ(o->value(QStringLiteral("--out")), QStringLiteral("/backup"));
    EXPECT_EQ(o->value(QStringLiteral("--serial")), QStringLiteral("77"));

    o = parseCliOptions(words("restore a.zip --code=6285 --yes --port ttyUSB0"), &error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_EQ(o->args, QStringList{QStringLiteral("a.zip")});
    EXPECT_TRUE(o->has(QStringLiteral("--yes")));
    EXPECT_FALSE(o->has(QStringLiteral("--force")));
    EXPECT_EQ(o->value(QStringLiteral("--code")), QStringLiteral("6285"));
    EXPECT_EQ(o->link.kind, TLinkChoice::Kind::Port);
    EXPECT_EQ(o->link.device, QStringLiteral("ttyUSB0"));

    o = parseCliOptions(words("diff terminal a.zip"), &error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->link.kind, TLinkChoice::Kind::Config);
    EXPECT_EQ(o->args, (QStringList{QStringLiteral("terminal"), QStringLiteral("a.zip")}));

    for (const char* help : {"--help", "-h", "help", "status --help"}) {
        o = parseCliOptions(words(help), &error);
        ASSERT_TRUE(o) << help;
        EXPECT_TRUE(o->help) << help;
    }
}

TEST(CliOptions, UsageErrors)
{
    const char* wrong[] = {
        "",                             // no command
        "frobnicate",                   // unknown command
        "status --all",                 // an option of another command
        "status extra",                 // an argument too many
        "restore",                      // the archive missing
        "diff a.zip",                   // B missing
        "show a.zip b.zip",             // one archive only
        "save-all --out",               // a value missing
        "save-all --out a --out b",     // given twice
        "save-all --serial",            // a value missing
        "--json status",                // a command's option before the command
        "status --json=1",              // a flag with a value
        "--tcp 127.0.0.1 status",       // no port
        "--tcp 127.0.0.1:99999 status", // port out of range
        "--port status",                // the command taken as the device… and none left
        "-x status",                    // unknown short option
        "events --csv= ",               // an empty file name
    };
    for (const char* line : wrong) {
        QString error;
        EXPECT_FALSE(parseCliOptions(words(line), &error)) << line;
        EXPECT_FALSE(error.isEmpty()) << line;
    }
}

TEST(CliOptions, OscillogramOrders)
{
    QString error;
    auto o = parseCliOptions(
        words("osc prm --beam 0x1000=Вход --beam 4100 --trigger 0x1000 --mode 2 --threshold 1500 --div 4 --out a.osc"),
        &error);
    ASSERT_TRUE(o) << error.toStdString();
    const auto r = parseOscRequest(*o, &error);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->recorder, QStringLiteral("prm"));
    EXPECT_EQ(r->beams, (std::vector<TOscBeamArg>{{0x1000, QStringLiteral("Вход")}, {4100, QString()}}));
    EXPECT_EQ(r->trigger, std::optional<uint16_t>(0x1000));
    EXPECT_EQ(r->mode, 2);
    EXPECT_EQ(r->threshold, 1500);
    EXPECT_EQ(r->div, 4);
    EXPECT_TRUE(r->waitReady);
    EXPECT_EQ(r->out, QStringLiteral("a.osc"));

    const char* wrong[] = {
        "osc xyz --beam 1 --out a.osc",                                     // no such recorder
        "osc prm --out a.osc",                                              // no beam
        "osc prm --beam 0x10000 --out a.osc",                               // address too large
        "osc prm --beam 1",                                                 // no file
        "osc prm --beam 1 --trigger 2 --out a.osc",                         // trigger without mode and threshold
        "osc prm --beam 1 --mode 1 --threshold 3 --out a.osc",              // mode without trigger
        "osc prm --beam 1 --trigger 2 --mode 3 --threshold 0 --out a.osc",  // mode 0…2
        "osc prd --beam 1 --div 65536 --out a.osc",                         // decimation 0…65535
        "osc prm --beam 0 --out a.osc",                                     // address 0 is an empty slot
        "osc prm --beam 1 --trigger 2 --mode 1 --threshold -1 --out a.osc", // threshold 0…65535
        "osc prm --beam 1 --size 7183 --out a.osc",                         // at most 7182 words a channel
        "osc prm --beam 1 --beam 2 --beam 3 --beam 4 --beam 5 --beam 6 --beam 7 --beam 8 --beam 9 --out a.osc",
        "osc bmk --beam 1 --size x --out a.osc", // not a number
    };
    for (const char* line : wrong)
        EXPECT_FALSE(parseCliOptions(words(line), &error)) << line;
}

} // namespace
