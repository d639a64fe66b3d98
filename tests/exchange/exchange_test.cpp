// The exchange controller against the real link on a scripted line: start-up
// and connecting, the status batch, the dispatch of answers and its length
// rules, write payloads and confirmations, failures and their counters, the
// enable rules and the take-out gating of settings writes.
#include "exchange_rig.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Lets the tables below spell payloads as spaced byte pairs: "FE 0D 02" loses its spaces and
// becomes three raw bytes.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// ---------------------------------------------------------------- start-up

TEST(ExchangeStart, ParsesTheCommandLineChoice)
{
    // When ok is false the remaining fields are not compared, so those rows leave them empty.
    struct Case {
        QStringList args;
        bool ok;
        TLinkChoice::Kind kind;
        QString host, port, device;
    };
    // The refused rows cover an address without a colon, a port number above 65535, an option at
    // the end of the line with no value, and an equals sign with nothing after it. The row with
    // "--home" shows that an option of no interest here is passed over together with its value.
    const Case cases[] = {
        {{"largon"}, true, TLinkChoice::Kind::Config, {}, {}, {}},
        {{"largon", "--tcp", "127.0.0.1:7778"}, true, TLinkChoice::Kind::Tcp, "127.0.0.1", "7778", {}},
        {{"largon", "--tcp=host.local:3001"}, true, TLinkChoice::Kind::Tcp, "host.local", "3001", {}},
        {{"largon", "--port", "/dev/ttyUSB1"}, true, TLinkChoice::Kind::Port, {}, {}, "/dev/ttyUSB1"},
        {{"largon", "--home", "/tmp", "--port=ttyS3"}, true, TLinkChoice::Kind::Port, {}, {}, "ttyS3"},
        {{"largon", "--tcp", "nohost"}, false, {}, {}, {}, {}},
        {{"largon", "--tcp", "h:70000"}, false, {}, {}, {}, {}},
        {{"largon", "--tcp"}, false, {}, {}, {}, {}},
        {{"largon", "--port="}, false, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        QString why;
        const auto got = parseLinkChoice(c.args, &why);
        // This has to be an ASSERT: the code below dereferences the optional, and a row that fails
        // to parse would otherwise read an empty one.
        ASSERT_EQ(got.has_value(), c.ok) << c.args.join(' ').toStdString();
        if (!c.ok) {
            // A refusal must come with a reason through the second argument; its wording is left
            // open.
            EXPECT_FALSE(why.isEmpty());
            continue;
        }
        EXPECT_EQ(got->kind, c.kind);
        EXPECT_EQ(got->host, c.host);
        EXPECT_EQ(got->port, c.port);
        EXPECT_EQ(got->device, c.device);
    }
}

TEST(ExchangeStart, ConnectsOnceToTheConfiguredPort)
{
    // The first text becomes "serial.ini" and the second "config.ini". They name different ports
    // and both are in the list set below, so the expected ttyCFG can only come from "config.ini"
    // taking precedence.
    ExchangeRig rig(QStringLiteral("[serial]\nportname=/dev/ttyUSB3\n"),
        QStringLiteral("[main_form]\ncom_port=ttyCFG\nasinc_mode=0\n"));
    rig.ex().setPortList({QStringLiteral("ttyUSB3"), QStringLiteral("ttyCFG")});
    rig.ex().START();
    EXPECT_EQ(rig.ex().portName(), QStringLiteral("ttyCFG"));
    EXPECT_EQ(rig.view.linkChanges, 1); // one connect, no close and reopen
    EXPECT_TRUE(rig.view.open);
    EXPECT_TRUE(rig.ex().isOpen());
    EXPECT_EQ(rig.view.caption, QStringLiteral("Отключить"));
    EXPECT_EQ(rig.view.hint, QStringLiteral("COM порт открыт"));
    EXPECT_EQ(rig.view.panel[0], QStringLiteral("подключён COM порт ttyCFG 57600/8-E-2"));
    EXPECT_EQ(rig.view.leds[TLinkLed::led_ser], GREEN_LED);
    EXPECT_EQ(rig.link().MODEBYTEADDRESS(), 2);
    EXPECT_EQ(rig.link().MODEBYTECOUNT(), 2);
    EXPECT_EQ(rig.link().MODE_IO(), IONORMAL);
    EXPECT_TRUE(rig.link().WORK());
}

TEST(ExchangeStart, CommandLineWinsForThisRunOnly)
{
    ExchangeRig rig(
        QStringLiteral("[tcpip]\nipaddr=192.168.5.5\nipport=4001\n"), QStringLiteral("[main_form]\ncom_port=ttyCFG\n"));
    // What "serial.ini" holds wins over the built-in values.
    EXPECT_EQ(rig.link().TCPPORT, QStringLiteral("4001"));
    // The explicit choice replaces both the address and port from "serial.ini" and the serial port
    // named in "config.ini", but only in memory; the end of the test checks that neither file took
    // it over.
    rig.ex().START({TLinkChoice::Kind::Tcp, QStringLiteral("10.0.0.1"), QStringLiteral("5000"), {}});
    EXPECT_TRUE(rig.ex().ethernet());
    EXPECT_EQ(rig.link().MODE_IO(), IOTCP);
    EXPECT_EQ(rig.link().TCPADDR, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(rig.link().TCPPORT, QStringLiteral("5000"));
    EXPECT_EQ(rig.view.hint, QStringLiteral("TCP порт открыт"));
    EXPECT_TRUE(rig.view.panel[0].startsWith(QStringLiteral("TCP : порт=")));
    // Both files must be written before they are read back: CLOSE_INI saves "config.ini", and
    // destroying the link saves "serial.ini". The link must not be used after the reset.
    rig.ex().CLOSE_INI();
    rig.sys.reset(); // the link writes "serial.ini" back

    const QSettings serial(rig.home.filePath(QStringLiteral("serial.ini")), QSettings::IniFormat);
    // The link was running with port 5000 when it was destroyed, so finding 4001 here proves that
    // the file keeps the configured value and not the one in use.
    EXPECT_EQ(serial.value(QStringLiteral("tcpip/ipport")).toString(), QStringLiteral("4001"));
    EXPECT_EQ(serial.value(QStringLiteral("tcpip/ipaddr")).toString(), QStringLiteral("192.168.5.5"));
    const QSettings config(rig.home.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    EXPECT_EQ(config.value(QStringLiteral("main_form/com_port")).toString(), QStringLiteral("ttyCFG"));
}

TEST(ExchangeStart, ConfigIniRoundTrip)
{
    ExchangeRig rig({}, QStringLiteral("[main_form]\nasinc_mode=1\next_view=1\ncom_port=ttyACM0\n"));
    rig.ex().OPEN_INI();
    EXPECT_TRUE(rig.ex().asyncMode());
    EXPECT_TRUE(rig.ex().extView());
    EXPECT_EQ(rig.ex().SDEVICE(), QStringLiteral("ttyACM0"));
    // Two of the three values are changed and the asynchronous mode is left alone, so the second
    // OPEN_INI has to bring back the new values as well as the untouched one.
    rig.ex().setExtView(false);
    rig.ex().setPortName(QStringLiteral("ttyUSB9"));
    rig.ex().CLOSE_INI();
    rig.ex().OPEN_INI();
    EXPECT_TRUE(rig.ex().asyncMode());
    EXPECT_FALSE(rig.ex().extView());
    EXPECT_EQ(rig.ex().SDEVICE(), QStringLiteral("ttyUSB9"));
}

TEST(ExchangeStart, NoPortsListedStaysDisconnected)
{
    // No port list is set here, so START has nothing to open and must report that once instead of
    // trying a default name.
    ExchangeRig rig;
    rig.ex().START();
    EXPECT_FALSE(rig.ex().isOpen());
    EXPECT_EQ(rig.prompter.errors, QStringList{QStringLiteral("Отсутствуют COM порты в списке портов!")});
}

TEST(ExchangeStart, AFailedOpenIsShownAndLeavesThePortClosed)
{
    ExchangeRig rig;
    // The line is shut before the start, so an attempt to open is made and fails. That is a
    // different path from the empty port list above: the status bar gets the error code, and
    // exactly one message is shown.
    rig.line.setOpen(false);
    rig.start();
    EXPECT_FALSE(rig.ex().isOpen());
    EXPECT_EQ(rig.view.leds[TLinkLed::led_ser], GRAY_LED);
    EXPECT_EQ(rig.view.caption, QStringLiteral("Подключить"));
    EXPECT_TRUE(rig.view.panel[0].contains(QStringLiteral("Code= ")));
    EXPECT_EQ(rig.prompter.errors.size(), 1);
}

TEST(ExchangeStart, SwitchingThePortModeNeverConnects)
{
    ExchangeRig rig;
    rig.start();
    ASSERT_TRUE(rig.ex().isOpen());
    rig.ex().aLinkModeAsync(); // closes the open port
    EXPECT_FALSE(rig.ex().isOpen());
    EXPECT_EQ(rig.link().MODE_IO(), IOEVENTS);
    EXPECT_EQ(rig.view.panel[0], QStringLiteral("COM порт отключён"));
    // Taken after the first switch has closed the port, so that the comparison below covers the
    // second switch alone: with the port closed it must report neither an open nor a close.
    const int changes = rig.view.linkChanges;
    rig.ex().aLinkModeAsync(); // closed: only the mode changes
    EXPECT_FALSE(rig.ex().isOpen());
    EXPECT_EQ(rig.link().MODE_IO(), IONORMAL);
    EXPECT_EQ(rig.view.linkChanges, changes);
    // The action texts name what a click will do, not the present state: while the asynchronous
    // mode is on, the caption offers to turn the synchronous one on. The Ethernet hint follows the
    // same rule.
    EXPECT_EQ(asyncModeActionText(true).caption, QStringLiteral("Вкл. Синхр. режим"));
    EXPECT_EQ(asyncModeActionText(false).image, 5);
    EXPECT_EQ(ethernetActionText(false).hint, QStringLiteral("Включить Ethernet"));
}

// ---------------------------------------------------------------- polling

TEST(ExchangePolling, TheStatusBatchThenTheEventPacketThenTheWindowsPolls)
{
    ExchangeRig rig;
    rig.ex().pumpEvents = true; // the journal window exists
    // The last argument tells whether the window is shown. One shown and two hidden windows are
    // enough to tell polling by visibility from polling by mere existence.
    FakeWindow events(rig.ex(), TFormId::event), inShown(rig.ex(), TFormId::in, true), outHidden(rig.ex(), TFormId::out, false),
        paPrm(rig.ex(), TFormId::pa_prm, false);
    rig.start();
    rig.sent.clear();
    // Serve the batch queued at start; the empty queue queues the next one.
    ASSERT_TRUE(rig.runUntil([&] { return rig.sent.size() >= 16; }));
    // Sixteen requests cover the whole sequence: indices 0 to 6 are the first batch, 7 is the
    // configuration read, 8 to 14 are the second batch and 15 is the event packet. A read added to
    // the batch shifts all the later indices and the count waited for above.
    const QStringList batch = {"rdContext", "rdJKI", "rdVerPui", "rdContextPui", "rdRevPui", "rdRevBu", "rdFormular"};
    EXPECT_EQ(rig.sentIds().mid(0, 7), batch);
    // The first context queued the configuration read before the next batch.
    EXPECT_EQ(rig.sentIds()[7], QStringLiteral("rdParam"));
    EXPECT_EQ(rig.sentIds().mid(8, 7), batch);
    EXPECT_EQ(rig.sentIds()[15], QStringLiteral("rdEventBuf"));
    EXPECT_GE(inShown.polls, 1);
    EXPECT_EQ(outHidden.polls, 0);
    EXPECT_GE(paPrm.polls, 1); // the receiver window polls whenever it exists
}

TEST(ExchangePolling, ContextIsAskedFortyOrEightyBytesByTheFrontPanelVersion)
{
    // 49 and 50 stand on either side of the switch from 40 to 80 bytes, so an off-by-one in the
    // comparison shows up here.
    const std::pair<int, int> cases[] = {{0, 40}, {49, 40}, {50, 80}, {52, 80}};
    for (const auto& [version, count] : cases) {
        // The first status batch asks by the version known when it is queued
        // (a second batch queued at once would only repeat reads still waiting).
        ExchangeRig rig;
        rig.img().VERS_PO_PUI = version;
        rig.start();
        ASSERT_TRUE(rig.runUntil([&] { return rig.sentWith("rdContext").size() >= 1; }));
        EXPECT_EQ(rig.sentWith("rdContext")[0].req.COUNT, count) << version;
    }
}

TEST(ExchangePolling, FirstContextLinksReadsTheConfigurationAndArmsThePromptOnce)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    EXPECT_TRUE(rig.ex().state().LINKED_OLD);
    EXPECT_EQ(rig.view.trees, 1);
    EXPECT_EQ(rig.view.promptTimers, 1);
    EXPECT_TRUE(rig.ex().savePromptPending());
    // The configuration is read only after the first context has linked, so being linked does not
    // yet mean that the image holds it; the flag does.
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().FLAG_READ_PARAM; }));
    EXPECT_EQ(rig.sentWith("rdParam").size(), 1u);
    // The simulator's configuration has arrived in the image.
    EXPECT_EQ(rig.img().PARAM_.TRESTART, 10);
    EXPECT_EQ(rig.img().CONTEXT.VERSION, 25);
    EXPECT_EQ(rig.img().VERS_PO_PUI, 52);

    // A failure unlinks; the next context links again and re-reads the
    // configuration, without arming the prompt a second time.
    rig.script = [](const QString& id, const TSimRequest&) {
        return id == QLatin1String("rdContext") ? ExchangeRig::silence() : ExchangeRig::toSim();
    };
    ASSERT_TRUE(rig.runUntil([&] { return !rig.ex().state().LINKED; }));
    EXPECT_FALSE(rig.ex().state().LINKED_OLD);
    EXPECT_FALSE(rig.ex().state().FLAG_READ_PARAM);
    EXPECT_EQ(rig.view.leds[TLinkLed::led_link], RED_LED);
    // Without a script the simulator answers again, which is what lets the next context through.
    rig.script = nullptr;
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().LINKED && rig.ex().state().FLAG_READ_PARAM; }));
    // The log of sent requests was not cleared, so the two reads are one for each time the
    // terminal was linked. The tree count follows the same pattern, while the prompt timer stays
    // at one.
    EXPECT_EQ(rig.sentWith("rdParam").size(), 2u);
    EXPECT_EQ(rig.view.trees, 2);
    EXPECT_EQ(rig.view.promptTimers, 1);
}

TEST(ExchangePolling, FormularsRedrawTheSlotRowOnlyWhenTheyChange)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    // Three reads of unchanged formulars may redraw the row just once, for the first contents to
    // arrive.
    ASSERT_TRUE(rig.runUntil([&] { return rig.sentWith("rdFormular").size() >= 3; }));
    EXPECT_EQ(rig.view.formularRefreshes, 1);
    EXPECT_EQ(rig.img().TMPFORMULARS[0].TIP, I_VIH);
    rig.sim.setSlot(3, I_VH);
    const size_t before = rig.sentWith("rdFormular").size();
    // Waiting for two more reads, not one, makes sure that a read sent after the slot change has
    // been answered and handled before the counts are checked.
    ASSERT_TRUE(rig.runUntil([&] { return rig.sentWith("rdFormular").size() >= before + 2; }));
    EXPECT_EQ(rig.view.formularRefreshes, 2);
    EXPECT_EQ(rig.img().TMPFORMULARS[3].TIP, I_VH);
}

// ---------------------------------------------------------------- dispatch

// An answer of n bytes to one read: taken whole, or ignored with nothing stored.
TEST(ExchangeDispatch, LengthRules)
{
    // One read, the number of bytes in its answer, and whether those bytes may reach the image or
    // the view.
    struct Case {
        const char* id;
        int n;
        bool taken;
    };
    // Some answers have one exact length, such as 19 for rdParamOKPrm or 160 for rdIndik, and
    // others have two, such as 113 or 109 for rdParamTchPrm and 80 or 40 for rdContext. The
    // refused rows sit mostly one byte off an accepted length, so a "not less than" or "not more
    // than" check in place of an exact one would fail here.
    const Case cases[] = {
        {"rdParamOKPrm", 19, true},
        {"rdParamOKPrm", 20, false},
        {"rdParamOKPrm", 18, false},
        {"rdParamTchPrm", 113, true},
        {"rdParamTchPrm", 109, true}, // older receivers
        {"rdParamTchPrm", 112, false},
        {"rdParamTchPrm", 1, false},
        {"rdParamTchPrm", 0, false},
        {"rdContextPrm", 15, true},
        {"rdContextPrm", 16, false},
        {"rdContextPrm", 13, false},
        {"rdIndik", 160, true},
        {"rdIndik", 161, false},
        {"rdIndik", 0, false},
        {"rdParam", 41, true},
        {"rdParam", 40, false},
        {"rdParamKd", 15, false},
        {"rdContext", 80, true},
        {"rdContext", 40, true},
        {"rdContext", 39, false},
        {"rdFormular", 16, true},
        {"rdFormular", 15, false},
        {"rdContextPui", 4, true},
        {"rdContextPui", 5, false},
        {"rdContextPui", 3, false},
        {"rdJKI", 79, false},
        {"rdParamKd", 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.n));
        ExchangeRig rig;
        FakeWindow okIn(rig.ex(), TFormId::ok_in), tchIn(rig.ex(), TFormId::tch_in), indik(rig.ex(), TFormId::indik), param(rig.ex(), TFormId::param),
            kd(rig.ex(), TFormId::kd);
        ASSERT_TRUE(rig.linked());
        // The configuration read must be over before the snapshot is taken; if its answer came
        // later, it would count as a change made by the answer under test.
        ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().FLAG_READ_PARAM; }));
        const TDeviceImage before = rig.img();
        // The start-up reads have already left confirmations in these windows, and these must not
        // be mistaken for one of the answer under test.
        for (FakeWindow* w : {&okIn, &tchIn, &indik, &param, &kd})
            w->refreshed.clear(), w->status.clear();
        const QString target = QLatin1String(c.id);
        bool answered = false;
        rig.script = [&](const QString& id, const TSimRequest&) {
            if (id != target)
                return ExchangeRig::silence(); // nothing else answers meanwhile
            answered = true;
            // The filler gives an accepted answer contents that differ from what the simulator
            // supplied, so storing it is visible as a change in the image.
            return ExchangeRig::bytes(c.n, char(0xA5));
        };
        // These four reads belong to the status batch and are queued through aRead; the others are
        // requested one by one by their id.
        if (target == QLatin1String("rdContext") || target == QLatin1String("rdFormular") ||
            target == QLatin1String("rdJKI") || target == QLatin1String("rdContextPui"))
            rig.ex().aRead();
        else
            rig.read(target);
        ASSERT_TRUE(rig.runUntil([&] { return answered; }));
        // The flag above is raised when the request is seen, before its answer has been handled,
        // so a few more steps are needed before the image is compared.
        rig.tick(2);

        const TDeviceImage& after = rig.img();
        // Each record that an answer in the table could land in is compared, so bytes stored in
        // the wrong record count as taken too and fail the refused rows.
        const bool changed = after.PARAMOKPRM != before.PARAMOKPRM || after.PARAMTCHPRM != before.PARAMTCHPRM ||
            after.CONTEXTPRM != before.CONTEXTPRM || after.BUF_CONTEXT_INDIK != before.BUF_CONTEXT_INDIK ||
            after.PARAM_ != before.PARAM_ || after.CONTEXT != before.CONTEXT ||
            after.GETFORMULARS != before.GETFORMULARS || after.REVPUI != before.REVPUI ||
            after.PARAMKD != before.PARAMKD;
        // The rdJKI answer is looked for in the view, not in the image, and is recognised by the
        // filler byte at its start.
        const bool jki = !rig.view.jki.isEmpty() && rig.view.jki.at(0) == char(0xA5);
        EXPECT_EQ(changed || jki, c.taken);
        // An answer that is not taken confirms nothing; its window says why.
        bool confirmed = false;
        // Entry 1 of a window's status holds confirmations and entry 0 holds errors, so only entry
        // 1 is searched.
        for (FakeWindow* w : {&okIn, &tchIn, &indik, &param, &kd})
            confirmed = confirmed || w->status.count(1) != 0;
        if (!c.taken)
            EXPECT_FALSE(confirmed);
    }
}

TEST(ExchangeDispatch, BlockAnswersGoToTheirRecordsWindowsAndTexts)
{
    ExchangeRig rig;
    FakeWindow okIn(rig.ex(), TFormId::ok_in), tchIn(rig.ex(), TFormId::tch_in), paPrm(rig.ex(), TFormId::pa_prm), indik(rig.ex(), TFormId::indik),
        param(rig.ex(), TFormId::param);
    ASSERT_TRUE(rig.linked());
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().FLAG_READ_PARAM; }));
    // The one configuration answer is confirmed in two windows, each with its own text.
    EXPECT_EQ(param.status[1], QStringLiteral("Прочитаны параметры БУ"));
    EXPECT_EQ(indik.status[1], QStringLiteral("Прочитаны параметры конфигурации"));

    rig.read("rdParamOKPrm");
    // The bar must stand at its place as soon as the read is requested, before any answer; the -1
    // expected further down means it is hidden again.
    EXPECT_EQ(rig.view.progressPos, 3);
    EXPECT_EQ(rig.view.progressMax, 14);
    ASSERT_TRUE(rig.runUntil([&] { return okIn.refreshed.contains("rdParamOKPrm"); }));
    EXPECT_EQ(okIn.status[1], QStringLiteral("Прочитаны параметры модуля OK Prm"));
    EXPECT_GE(okIn.hides, 1);
    EXPECT_EQ(rig.view.progressPos, -1);
    // The comparison is limited to the 19 bytes that this answer carries.
    EXPECT_EQ(storedBytes(rig.img().PARAMOKPRM).left(19),
        rig.sim.block(2, MOD_PRM_OK).left(19));

    // The voice receiver's answer also reads its context.
    rig.read("rdParamTchPrm");
    ASSERT_TRUE(rig.runUntil([&] { return tchIn.refreshed.contains("rdContextPrm"); }));
    EXPECT_EQ(tchIn.status[1], QStringLiteral("Прочитаны параметры модуля Tch Prm"));
    EXPECT_EQ(paPrm.status[1], QStringLiteral("Прочитаны пороги гистограмм Tch Prm"));
    EXPECT_TRUE(paPrm.refreshed.contains("rdContextPrm"));
    EXPECT_TRUE(indik.refreshed.contains("rdContextPrm"));
    EXPECT_EQ(rig.view.leds[TLinkLed::led_read], GREEN_LED);

    // Nothing is asked while not linked.
    rig.ex().setLinked(false);
    // Marks where the log stands, so that the loop below looks only at requests sent after the
    // link was dropped. Other requests may still go out, which is why the id is checked and not
    // the number sent.
    const size_t before = rig.sent.size();
    rig.read("rdParamKd");
    rig.tick(10);
    for (size_t i = before; i < rig.sent.size(); ++i)
        EXPECT_NE(rig.sent[i].id, QStringLiteral("rdParamKd"));
}

// ---------------------------------------------------------------- writes

TEST(ExchangeWrites, CommandPayloads)
{
    struct Case {
        const char* what; // the action
        int modeBtn;
        const char* id;
        // The length decides how this is compared: more than 8 bytes means a whole frame. The
        // clock payload is exactly 8 bytes long, so it still counts as data only.
        const char* frame; // whole frame, or only the data when short
    };
    // The third data byte of the button commands is a bit mask made from the button number: 2
    // gives 02, 3 gives 04, 5 gives 10 hex, and 0 sets all five bits, 1F. The clock bytes run from
    // the smallest unit up: 7B 00 is 123 milliseconds with the low byte first, then 09 seconds, 07
    // minutes, 0E for 14 hours, day 05, month 03 and 18 hex for year 24.
    const Case cases[] = {
        {"aVvod", 0, "wrSetWork", "02 4D 00 00 00 03 FE 0D 1F 2A 0D"},
        {"aVvod", 2, "wrSetWork", "FE 0D 02"},
        {"aTest", 0, "wrSetTest", "FE 0D 1F"},
        {"aTest", 3, "wrSetTest", "FE 0D 04"},
        {"aSetControl", 5, "wrSetControl", "FE 0D 10"},
        {"aSetControl", 0, "wrSetControl", "FE 0D 1F"},
        {"aWriteTailEvent", 0, "wrEventTail", "FE 0D 00"},
        // 14:07:09.123 on 5 March 2024 as the workstation's local time.
        {"aWriteClock", 0, "wrClock", "7B 00 09 07 0E 05 03 18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExchangeRig rig;
        ASSERT_TRUE(rig.linked());
        // The button number must be in the state before the action runs, because the actions take
        // no argument and the mask comes from there.
        rig.ex().state().MODE_BTN = uint8_t(c.modeBtn);
        ASSERT_TRUE(rig.ex().EXECUTE(QLatin1String(c.what)));
        ASSERT_TRUE(rig.runUntil([&] { return !rig.sentWith(c.id).empty(); }));
        const SentRequest s = rig.sentWith(c.id).front();
        const QByteArray want = hex(c.frame);
        if (want.size() > 8)
            EXPECT_EQ(s.frame.toHex(' '), want.toHex(' '));
        else
            EXPECT_EQ(s.req.DATA.toHex(' '), want.toHex(' '));
    }
}

TEST(ExchangeWrites, ServiceButtonsSendTheirMask)
{
    // Button n gives the bit 1 << (n - 1), so button 5 gives 16; button 0 stands for all five at
    // once, 1 + 2 + 4 + 8 + 16 = 31.
    const std::pair<int, char> cases[] = {{1, 1}, {2, 2}, {3, 4}, {5, 16}, {0, 31}};
    for (const auto& [tag, mask] : cases) {
        ExchangeRig rig;
        ASSERT_TRUE(rig.linked());
        rig.ex().ON_OFF_BTN(tag, true);
        ASSERT_TRUE(rig.runUntil([&] { return !rig.sentWith("wrSetWork").empty(); }));
        // The explicit length of 2 fixes the prefix, and the mask is appended as a single byte, so
        // the expected data is always three bytes long.
        EXPECT_EQ(rig.sentWith("wrSetWork").front().req.DATA, QByteArray("\xFE\x0D", 2) + mask) << tag;
    }
}

TEST(ExchangeWrites, ConfirmationTexts)
{
    ExchangeRig rig;
    FakeWindow param(rig.ex(), TFormId::param), okOut(rig.ex(), TFormId::ok_out);
    ASSERT_TRUE(rig.linked());
    rig.sys->access.setPassed(); // the terminal is in work: taken out without a question
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().FLAG_READ_PARAM; }));
    // The configuration read has already put its own confirmation here; left in place, it would
    // end the next wait before the write was answered.
    param.status.clear();

    // The simulator's own block is written back, which gives a payload of the right size without
    // building one by hand.
    rig.ex().writeBlock(TBlockId::Param, -1, rig.sim.block(2, SUPERVIZOR));
    ASSERT_TRUE(rig.runUntil([&] { return !param.status[1].isEmpty(); }));
    EXPECT_EQ(param.status[1], QStringLiteral("Записаны параметры БУ"));
    EXPECT_TRUE(rig.img().FLAG_SAVE_PARAM);
    EXPECT_EQ(rig.view.leds[TLinkLed::led_write], GRAY_LED);

    rig.ex().writeBlock(TBlockId::ParamOkSerPrd, -1, rig.sim.block(2, MOD_SER_PRD_OK));
    ASSERT_TRUE(rig.runUntil([&] { return !okOut.status[1].isEmpty(); }));
    EXPECT_EQ(okOut.status[1], QStringLiteral("Записаны параметры модуля Ok Prd последов."));

    rig.ex().aWriteClock();
    ASSERT_TRUE(rig.runUntil([&] { return rig.view.panel[1] == QStringLiteral("Выполнена синхронизация часов"); }));
    rig.ex().aTest();
    ASSERT_TRUE(rig.runUntil([&] { return rig.view.panel[1] == QStringLiteral("Установлен тест"); }));
    // This confirmation goes to the first panel, unlike the clock and test ones, which go to the
    // second.
    rig.ex().aSetControl();
    ASSERT_TRUE(rig.runUntil([&] { return rig.view.panel[0] == QStringLiteral("Чтение теста"); }));
}

TEST(ExchangeWrites, AFailedWriteSaysSoAndHidesItsBar)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    rig.script = [](const QString& id, const TSimRequest&) {
        return id == QLatin1String("wrClock") ? ExchangeRig::silence() : ExchangeRig::toSim();
    };
    rig.ex().aWriteClock();
    // The number in the text counts failures of the request, not frames: the first try and its two
    // repeats on the line together make one failure.
    ASSERT_TRUE(rig.runUntil([&] { return rig.view.panel[0] == QStringLiteral("Ошибка 1 : id=wrClock"); }));
    EXPECT_EQ(rig.view.progressPos, -1);
    EXPECT_EQ(rig.sentWith("wrClock").size(), 3u); // sent, then repeated twice
}

TEST(ExchangeWrites, APayloadOfTheWrongSizeSendsNothingAndSaysWhy)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    // The terminal is put in work so that a payload of the right size would raise the take-out
    // question. That makes the empty question list below show that the size is checked first.
    rig.img().CONTEXT.MODE.SUPER = MODE_VVEDEN;
    EXPECT_FALSE(rig.ex().writeBlock(TBlockId::ParamKd, -1, QByteArray(13, '\0')));
    // Gives anything queued by mistake the time to go out before the log is checked.
    rig.tick(200);
    EXPECT_TRUE(rig.sentWith("wrParamKd").empty());
    EXPECT_TRUE(rig.sentWith("wrSetIdle").empty());
    EXPECT_TRUE(rig.prompter.questions.isEmpty()); // not even the take-out question
    EXPECT_EQ(rig.prompter.errors, QStringList{"Нет данных для записи : id=wrParamKd"});
}

// Settings writes while the terminal is in work wait for the take-out.
TEST(ExchangeWrites, TakeOutGating)
{
    using P = TPrompter::Password;
    // The optional fields serve twice: a value is queued as the operator's reply, and its presence
    // is also the expectation that the question or dialog appeared.
    struct Case {
        const char* name;
        uint8_t super;
        bool passedBefore;
        std::optional<bool> yes;   // answer to the question; none: not asked
        std::optional<P> password; // none: the dialog is not shown
        bool idle, write;          // what goes out, in that order
        bool wrongCode;
    };
    // Answering No stops the write when the terminal is in work, but not when it is merely
    // stopped: there the write goes out without a take-out. A known code skips both dialogs, yet
    // wrSetIdle is still sent first. Closing the password dialog is treated like a wrong code,
    // with the same message.
    const Case cases[] = {
        {"in work, No", MODE_VVEDEN, false, false, std::nullopt, false, false, false},
        {"in work, cancelled", MODE_VVEDEN, false, true, P{"u", std::nullopt}, false, false, true},
        {"in work, wrong code", MODE_VVEDEN, false, true, P{"u", QStringLiteral("1111")}, false, false, true},
        {"in work, right code", MODE_VVEDEN, false, true, P{"u", QStringLiteral("6285")}, true, true, false},
        {"in work, code known", MODE_VVEDEN, true, std::nullopt, std::nullopt, true, true, false},
        {"out of work", MODE_VIVEDEN, false, std::nullopt, std::nullopt, false, true, false},
        {"stopped, No", MODE_STOP, false, false, std::nullopt, false, true, false},
        {"ready, right code", MODE_GOTOV, false, true, P{"u", QStringLiteral("6285")}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeRig rig;
        ASSERT_TRUE(rig.linked());
        if (c.passedBefore)
            rig.sys->access.setPassed();
        // The replies must be queued before the write, which asks for them.
        if (c.yes)
            rig.prompter.yesNo.push_back(*c.yes);
        if (c.password)
            rig.prompter.passwords.push_back(*c.password);
        // The context the terminal keeps sending shows the mode under test.
        rig.script = [&](const QString& id, const TSimRequest&) {
            if (id == QLatin1String("rdContext")) {
                // Starts from the context already in the image and changes only the supervisor
                // mode, so the rest of the terminal's state stays believable. Setting the mode in
                // the image alone would not last, since the next context read overwrites it.
                TContext ctx = rig.img().CONTEXT;
                ctx.MODE.SUPER = c.super;
                QByteArray b(int(TContext::SIZE), '\0');
                ctx.store(reinterpret_cast<uint8_t*>(b.data()));
                return ExchangeRig::data(b);
            }
            return ExchangeRig::toSim();
        };
        // The decision to ask depends on the mode in the image at the moment of the write, so the
        // scripted context has to arrive first.
        ASSERT_TRUE(rig.runUntil([&] { return rig.img().CONTEXT.MODE.SUPER == c.super; }));
        rig.sent.clear();
        rig.ex().writeBlock(TBlockId::ParamOkPrm, -1, rig.sim.block(2, MOD_PRM_OK));
        // Long enough for both the take-out and the write that waits for it, and for a write that
        // should not happen to show itself.
        rig.tick(300);
        const QStringList ids = rig.sentIds();
        EXPECT_EQ(ids.contains("wrSetIdle"), c.idle);
        EXPECT_EQ(ids.contains("wrParamOkPrm"), c.write);
        // The order matters as much as the presence: settings must not reach the terminal before
        // the command that takes it out of work.
        if (c.idle && c.write)
            EXPECT_LT(ids.indexOf("wrSetIdle"), ids.indexOf("wrParamOkPrm"));
        EXPECT_EQ(rig.prompter.questions.contains(QStringLiteral("<Аппарат в работе. Вывести?")), c.yes.has_value());
        // The scripted prompter logs the password dialog among the questions under this word.
        EXPECT_EQ(rig.prompter.questions.contains(QStringLiteral("password")), c.password.has_value());
        EXPECT_EQ(rig.prompter.errors.contains(QStringLiteral("Введён неправильный пароль")), c.wrongCode);
    }
}

// ---------------------------------------------------------------- enabling

TEST(ExchangeEnabling, ActionsByLinkAndSupervisorMode)
{
    struct Case {
        const char* action;
        bool linked;
        uint8_t super;
        bool enabled;
    };
    // Reads, the clock and the event tail need only the link. Most settings writes also need a
    // suitable mode: aWriteParam is refused in work and in the ready mode, while aWriteParamTchOut
    // is allowed in the latter. aVvod and aVivod are opposites, so in the two modes tried just one
    // of them is enabled.
    const Case cases[] = {
        {"aReadParam", true, MODE_VVEDEN, true},
        {"aReadParam", false, MODE_VIVEDEN, false},
        {"aReadEvent", true, MODE_STOP, true},
        {"aReadRouter", false, MODE_STOP, false},
        {"aWriteTailEvent", true, MODE_VVEDEN, true},
        {"aReadEventAll", false, MODE_VVEDEN, false},
        {"aWriteParam", true, MODE_VIVEDEN, true},
        {"aWriteParam", true, MODE_VVEDEN, false},
        {"aWriteParam", true, MODE_GOTOV, false},
        {"aWriteParam", false, MODE_VIVEDEN, false},
        {"aWriteParamPui", true, MODE_VIVEDEN, true},
        {"aWriteRouter", true, MODE_TEST, false},
        {"aTest", true, MODE_VIVEDEN, true},
        {"aTest", true, MODE_VVEDEN, false},
        {"aWriteParamOkIn", true, MODE_STOP, true},
        {"aWriteParamOkIn", true, MODE_VVEDEN, false},
        {"aWriteParamTchOut", true, MODE_GOTOV, true},
        {"aWriteParamKd", false, MODE_STOP, false},
        {"aVvod", true, MODE_VIVEDEN, true},
        {"aVvod", true, MODE_VVEDEN, false},
        {"aVivod", true, MODE_VVEDEN, true},
        {"aVivod", true, MODE_VIVEDEN, false},
        {"aVivod", false, MODE_VVEDEN, false},
        {"aWriteClock", true, MODE_VVEDEN, true},
        {"aWriteClock", false, MODE_VVEDEN, false},
    };
    // One rig serves all rows: nothing is started, and each row sets both inputs itself, so the
    // order of the rows does not matter.
    ExchangeRig rig;
    for (const Case& c : cases) {
        rig.ex().state().LINKED = c.linked;
        rig.img().CONTEXT.MODE.SUPER = c.super;
        EXPECT_EQ(rig.ex().ENABLED(QLatin1String(c.action)), c.enabled)
            << c.action << " linked=" << c.linked << " super=" << int(c.super);
    }
}

TEST(ExchangeEnabling, ReadAllWaitsForTheSavePrompt)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    ASSERT_TRUE(rig.ex().savePromptPending());
    EXPECT_FALSE(rig.ex().ENABLED(QStringLiteral("aReadAll")));
    // Called directly, past the enable check, to show that the actions themselves hold back while
    // the prompt is pending and start no stage.
    rig.ex().aReadAll();
    rig.ex().aReadParamAll();
    EXPECT_EQ(rig.ex().state().STAGE_REQ, ST_NONE);
    EXPECT_FALSE(rig.img().FLAG_SAVE_ALL);
    // Stands in for the prompt timer running out, which ends the wait.
    rig.ex().ONTIMER2();
    EXPECT_TRUE(rig.ex().ENABLED(QStringLiteral("aReadAll")));
}

// ---------------------------------------------------------------- failures

TEST(ExchangeFailures, RetriedReadsCountUpToTheirBound)
{
    struct Case {
        const char* id;
        TFormId form;
        int bound;
    };
    // The bound is the number of the failure at which repeating stops; it belongs to the request,
    // so rdOscPrm gives up after 5 while rdOscPrm_bmk goes on to 40.
    const Case cases[] = {
        {"rdOscPrm", TFormId::pa_prm, 5},
        {"rdParam_bmk", TFormId::bmk_param, 5},
        {"rdParam_vch2", TFormId::vch2, 5},
        {"rdOscPrm_bmk", TFormId::bmk_pa_prm, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ExchangeRig rig;
        FakeWindow w(rig.ex(), c.form);
        TReq_mb req(&rig.link());
        req.FDATA_REQ = [](bool&) {};
        const QString id = QLatin1String(c.id);
        // Requests that take a start address need one and a count; the others are built with the
        // defaults.
        const TReqArgs args = FIND_REQ(id)->ARGS & ARG_START ? TReqArgs{.START = 0x8000, .COUNT = 248} : TReqArgs{};
        // The window is told of each failure that may be repeated and queues the same request
        // again. The && keeps a request that could not be set up from being written.
        w.onRepeat = [&](const QString&) { SET_REQ_BY_ID(req, id, args) && req.WRITE_REQUEST(); };
        ASSERT_TRUE(rig.linked());
        rig.script = [&](const QString& sid, const TSimRequest&) {
            return sid == id ? ExchangeRig::silence() : ExchangeRig::toSim();
        };
        ASSERT_TRUE(SET_REQ_BY_ID(req, id, args) && req.WRITE_REQUEST());
        // The step limit is generous because the largest bound needs 40 failures, each with its
        // own waiting time.
        ASSERT_TRUE(rig.runUntil([&] { return w.status[0] == errorText(c.bound, id); }, 400000));
        // With a bound of 5, failures 1 to 4 each bring a repeat and the fifth only shows its
        // text, which makes 4 repeats.
        EXPECT_EQ(w.repeats.size(), c.bound - 1);
        rig.tick(500);
        EXPECT_EQ(w.repeats.size(), c.bound - 1); // the last failure stops it
    }
}

TEST(ExchangeFailures, ATransportFailureDisconnectsAndReconnectingWorks)
{
    struct Case {
        const char* name;
        bool tcp;
        bool portEvent; // the event-driven port reports its own close
    };
    const Case cases[] = {{"serial", false, false}, {"tcp", true, false}, {"event-driven port", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeRig rig;
        // Reconnecting by itself off ("reconnect=0"): the user connects again.
        rig.ex().connection().setReconnect(false);
        rig.ex().setPortList({QStringLiteral("ttyS0")});
        rig.ex().setPortName(QStringLiteral("ttyS0"));
        rig.ex().CONNECT(c.tcp);
        ASSERT_TRUE(rig.ex().isOpen());
        rig.ex().aRead();
        ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().LINKED; }));

        if (c.portEvent) {
            rig.ex().connection().PORTCLOSED(false);
        } else {
            // Both steps are needed: a failed send alone leaves the port open, as the next test
            // shows, while a send error on a line that is gone must close it.
            rig.line.failNextSend(EIO);
            rig.line.setOpen(false);
            ASSERT_TRUE(rig.runUntil([&] { return !rig.ex().isOpen(); }, 200));
        }
        EXPECT_FALSE(rig.ex().state().LINKED);
        EXPECT_EQ(
            rig.view.panel[0], c.tcp ? QStringLiteral("Отключён TCP клиент") : QStringLiteral("COM порт отключён"));
        EXPECT_EQ(rig.view.caption, QStringLiteral("Подключить"));
        EXPECT_EQ(rig.view.leds[TLinkLed::led_ser], GRAY_LED);
        EXPECT_FALSE(rig.link().WORK());

        // The line has to be back before the command, which connects at once because the port is
        // now closed.
        rig.line.setOpen(true);
        rig.ex().ALINKEXECUTE();
        ASSERT_TRUE(rig.ex().isOpen());
        EXPECT_EQ(rig.view.caption, QStringLiteral("Отключить"));
        ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().LINKED; }));
    }
}

TEST(ExchangeFailures, ATransportErrorInTheTickIsShown)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    rig.line.failNextSend(EIO);
    ASSERT_TRUE(rig.runUntil([&] { return !rig.view.panel[2].isEmpty(); }, 200));
    EXPECT_TRUE(rig.view.panel[2].startsWith(QStringLiteral("Ошибка обмена: <"))) << rig.view.panel[2].toStdString();
    // EIO is 5 on Linux, and the text carries the system's number.
    EXPECT_TRUE(rig.view.panel[2].contains(QStringLiteral("Code= 5")));
    // The line is still there: the link goes on and links again.
    EXPECT_TRUE(rig.ex().isOpen());
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().LINKED; }));
}

TEST(ExchangeFailures, PortTextsOfTheStatusBar)
{
    ExchangeRig rig;
    // The handlers are called directly, with no port opened. The last argument only decides
    // whether "OnlyWarning" is added to the text.
    rig.ex().connection().COM_PORTSYSTEMFAULT('R', QStringLiteral("read"), 5, true);
    EXPECT_EQ(rig.view.panel[0], QStringLiteral("IdThread : R, FuncName : read, SysErrCode : 5, OnlyWarning"));
    rig.ex().connection().COM_PORTSYSTEMFAULT('W', QStringLiteral("write"), 11, false);
    EXPECT_EQ(rig.view.panel[0], QStringLiteral("IdThread : W, FuncName : write, SysErrCode : 11"));
    rig.ex().connection().READINGPROCESS(7);
    // The count is padded with zeros to three digits, so 7 is shown as 007.
    EXPECT_EQ(rig.view.panel[2], QStringLiteral("Чтение : 007 байт"));

    // The blocking port's own reports.
    const struct {
        TSerialStatus reason;
        const char* value;
        const char* text; // nullptr: panel 2 unchanged
    } cases[] = {
        {ssConnect, "", "Connect"},
        {ssReadCount, " 12 ", "Чтение, байт : 12"},
        {ssReadCount, " ", nullptr},
        {ssWriteCount, "8", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "unchanged");
        // A known text in the panel is what makes "unchanged" testable: a blank read count and a
        // write count must both leave it, while " 12 " is trimmed and shown.
        rig.view.panel[2] = QStringLiteral("before");
        rig.ex().connection().ONSTATUS_(c.reason, QString::fromUtf8(c.value));
        EXPECT_EQ(rig.view.panel[2], c.text ? QString::fromUtf8(c.text) : QStringLiteral("before"));
    }
    // Linked by hand first, so that the close report has a link to drop.
    rig.ex().setLinked(true);
    rig.ex().connection().ONSTATUS_(ssClose, {});
    EXPECT_EQ(rig.view.panel[2], QStringLiteral("SerialClose"));
    EXPECT_FALSE(rig.ex().state().LINKED);
    EXPECT_EQ(rig.view.leds[TLinkLed::led_link], RED_LED);
    EXPECT_EQ(rig.view.serialCloses, 1);
}

TEST(ExchangeFailures, TheLogViewStopsPolling)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    rig.ex().setSerLog(true);
    EXPECT_FALSE(rig.link().WORK());
    EXPECT_FALSE(rig.ex().state().LINKED_OLD);
    EXPECT_EQ(rig.view.leds[TLinkLed::led_link], RED_LED);
    rig.ex().setSerLog(false);
    EXPECT_TRUE(rig.link().WORK());
    // Gray and not green: polling is allowed again, but no step has run since, so no answer has
    // restored the link.
    EXPECT_EQ(rig.view.leds[TLinkLed::led_link], GRAY_LED);
}

} // namespace

namespace {

// The idle status batch keeps its period; a read-all runs at the pace of the line.
TEST(ExchangePolling, TheIdleBatchKeepsItsPeriod)
{
    // Two seconds hold 2000 / 250 = 8 batches or 2000 / 1000 = 2. The bounds leave room for a
    // batch that falls on the edge of the window.
    const std::pair<int, std::pair<int, int>> cases[] = {
        {250, {7, 9}},   // two seconds: a batch every quarter of a second
        {1000, {2, 3}},  // every second
    };
    for (const auto& [period, bounds] : cases) {
        SCOPED_TRACE(period);
        TFakeLinkClock clock; // outlives the link
        ExchangeRig rig;
        // Set before the start, so that the link runs on the fake time from its first request and
        // the test does not depend on the speed of the machine.
        rig.link().SET_CLOCK(&clock);
        rig.start();
        rig.ex().idlePeriodMs = period;
        clock.advance(500'000); // linked, first batches served
        // The start-up traffic does not follow the idle period, so only what is sent after this
        // point is counted.
        rig.sent.clear();
        clock.advance(2'000'000);
        const auto contexts = rig.sentWith("rdContext");
        EXPECT_GE(int(contexts.size()), bounds.first);
        EXPECT_LE(int(contexts.size()), bounds.second);
    }
}

} // namespace

// A sixteen-input block's settings answer of the wrong length is refused and
// its window says which way the count is off; the record stays as it was.
TEST(ExchangeDispatch, ASixteenInputSettingsAnswerOfTheWrongLengthSaysWhichWay)
{
    for (const auto& [n, text] : {std::pair{30, "количетво параметров меньше прочитанных"}}) {
        SCOPED_TRACE(n);
        ExchangeRig rig;
        // The 2 is the number of the block; it must match the one in the read request and the
        // index of the record compared below.
        FakeWindow in16(rig.ex(), TFormId::in16, true, 2);
        ASSERT_TRUE(rig.linked());
        ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().FLAG_READ_PARAM; }));
        const auto before = rig.img().PARAM_IN16[2];
        bool answered = false;
        rig.script = [&](const QString& id, const TSimRequest&) {
            if (id != QLatin1String("rdParam_in16"))
                return ExchangeRig::toSim();
            // Raised when the request arrives, not when the answer has been handled; the extra
            // ticks below cover the difference.
            answered = true;
            return ExchangeRig::bytes(n, char(0xA5));
        };
        ASSERT_TRUE(rig.read(QStringLiteral("rdParam_in16"), 2));
        ASSERT_TRUE(rig.runUntil([&] { return answered; }));
        rig.tick(2);
        // The reason goes to the error entry of the status, not to the one for confirmations.
        EXPECT_EQ(in16.status[0], QString::fromUtf8(text));
        EXPECT_TRUE(rig.img().PARAM_IN16[2] == before);
    }
}
