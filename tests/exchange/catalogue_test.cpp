// The request catalogue: the frames its identifiers make through the link's
// own framing, the waits and repeats, the computed stations and addresses,
// and the planners of stripes, pages and event packets.
#include "exchange/catalogue.h"
#include "link/scripted_transport.h"
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Checks requests at two levels. The frame tests send an identifier through a real link on a
// silent line and compare the bytes that leave; the rest call the builders and planners and
// compare fields, pages and steps with literal cases. A request takes its shape from the
// catalogue, with TReqArgs supplying slot, page, start, count or version where the row needs them.
// The planners are plain calculations, so only the frame and queue tests need a link. This helper
// drops the spaces that make the expected frames readable.
QByteArray hexBytes(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A link whose frames go to a scripted transport that answers nothing.
struct LinkRig {
    TLink_mb link;
    TScriptedTransport line;
    // Must stay below link: members are initialised in the order of declaration, and the request
    // takes the link's address.
    TReq_mb req{&link};

    LinkRig()
    {
        line.setSilent(true);
        link.SET_TRANSPORT_OVERRIDE(&line);
        // Two address bytes and two count bytes, with station and function, make the six-byte
        // header that the tests below cut off with left(6).
        link.SETMODEBYTEADDRESS(2);
        link.SETMODEBYTECOUNT(2);
        req.FDATA_REQ = [](bool& Ok) { Ok = true; }; // writes send what the buffer holds
    }
};

// Inheriting the rig lets a test use link and req as its own members, and each TEST_F gets a new
// pair with an empty queue.
struct CatalogueQueue : ::testing::Test, LinkRig { };

// The frame the link sends for an identifier, on a fresh link.
QByteArray frameOf(const char* id, const TReqArgs& args)
{
    LinkRig f;
    // A refused identifier or a request that was not queued gives an empty frame, which then fails
    // the comparison in the calling test.
    if (!SET_REQ_BY_ID(f.req, id, args) || !f.req.WRITE_REQUEST())
        return {};
    // One tick is enough to send the first frame, and the silent line adds no answer to be
    // handled.
    f.link.OPERATE_MODBUS();
    return f.line.sent().empty() ? QByteArray() : f.line.sent().front();
}

} // namespace

TEST(CatalogueFrames, KnownIdentifiersAreExact)
{
    struct Case {
        const char* id;
        TReqArgs args;
        const char* frame;
    };
    // The last two bytes are the checksum. In the first frame, station 2 and function 0x4A are
    // followed by start 0x0010 and count 0x0029, which is 41 bytes.
    const Case cases[] = {
        {"rdParam", {}, "02 4A 00 10 00 29 D3 A7"},
        {"rdJKI", {}, "01 49 11 00 00 51 3B E7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Both sides are turned into spaced hex text, so a failure prints frames that can be
        // compared by eye.
        EXPECT_EQ(frameOf(c.id, c.args).toHex(' '), hexBytes(c.frame).toHex(' '));
    }
}

TEST(CatalogueFrames, HeadersFollowTheCatalogue)
{
    struct Case {
        const char* id;
        TReqArgs args;
        const char* header; // station, function, start, count
        int dataBytes;
    };
    // Numbers are sent high byte first: page 1 of the router starts at 0x011D, or 285, and slot 7
    // of the rack is station 0x27, or 39. For rdContext the version decides the count, 0x50 (80)
    // for 52 and 0x28 (40) for 12.
    const Case cases[] = {
        {"rdContext", {.VERS_PO_PUI = 52}, "02 49 00 00 00 50", 0},
        {"rdContext", {.VERS_PO_PUI = 12}, "02 49 00 00 00 28", 0},
        {"rdContext_in", {.SLOT = 2}, "22 49 00 00 00 0C", 0},
        {"rdRouter", {.PAGE = 1, .COUNT = 128}, "02 4A 01 1D 00 80", 0},
        {"rdEventBuf", {.START = 7}, "01 4B 00 07 00 00", 0},
        {"rdOscPrm_bmk", {.START = 0x8000, .COUNT = 248}, "03 46 80 00 00 F8", 0},
        {"rdParam_vch2", {}, "11 4A 00 00 00 07", 0}, {"rdCoefUm_um", {.SLOT = 0}, "10 92 00 00 00 08", 0},
        {"wrClock", {}, "02 43 03 00 00 08", 8}, {"wrParam_sign", {.SLOT = 7}, "27 44 00 00 00 07", 7},
        {"wrNchs_buk", {}, "02 43 08 00 00 00", 0}, // a write of 0 bytes carries no data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QByteArray f = frameOf(c.id, c.args);
        EXPECT_EQ(f.left(6).toHex(' '), hexBytes(c.header).toHex(' '));
        // Six header bytes, the data and two checksum bytes: a wrClock frame of 8 data bytes is 16
        // long, while a read is 8.
        EXPECT_EQ(f.size(), 6 + c.dataBytes + 2);
    }
}

TEST(Catalogue, RowsAreUniqueAndNamedByTheirKind)
{
    QSet<QString> seen;
    for (const TReqDef& d : REQ_CATALOGUE()) {
        const QString id = QString::fromLatin1(d.ID);
        SCOPED_TRACE(d.ID);
        // The check has to come before the insert, or each row would find itself.
        EXPECT_FALSE(seen.contains(id));
        seen.insert(id);
        EXPECT_TRUE(id.startsWith(d.MODE == moRead ? QStringLiteral("rd") : QStringLiteral("wr")));
        // The lookup must return the row itself, not an equal one, so a repeated identifier would
        // fail here as well.
        EXPECT_EQ(FIND_REQ(id), &d);
        // Leaves room in the buffer for the six header bytes and the two checksum bytes around the
        // longest data.
        EXPECT_LE(d.COUNT_BYTE, SIZEBUF - 8);
    }
    EXPECT_EQ(FIND_REQ(QStringLiteral("rdNothing")), nullptr);
}

TEST(Catalogue, WaitAndRepeatsByFunction)
{
    struct Case {
        TMode_operate mode;
        uint8_t func;
        int wait, repeats;
    };
    const Case cases[] = {
        {moRead, READ_DATA_DSP_DM, 40, 2},
        {moRead, READ_DATA_HOST_RAM, 30, 2},
        {moRead, READ_DATA_HOST_EEPROM, 40, 2},
        {moRead, READ_DATA_HOST_EVENT_BUF, 30, 2},
        {moRead, READ_DATA_SERIAL_FRAM, 40, 2},
        {moRead, CODE_READ_KOEF_UM, 20, 2},
        {moWrite, WRITE_DATA_HOST_RAM, 40, 2},
        {moWrite, WRITE_DATA_HOST_EEPROM, 60, 2},
        {moWrite, WRITE_DATA_SERIAL_FRAM, 60, 2},
        {moWrite, WRITE_HOST_SET_WORK, 40, 2},
        {moWrite, WRITE_DATA_DSP_DM, 40, 2},
    };
    // One request is reused for all cases, so each builder has to overwrite the mode, wait and
    // repeats left by the case before.
    TReq_mb req;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.func));
        const TWaitRepeat w = WAIT_BY_FUNC(c.mode, c.func);
        EXPECT_EQ(w.WAIT, c.wait);
        EXPECT_EQ(w.REPEAT, c.repeats);
        // The same function table serves both builders; what SET_RD_REQ and SET_WR_REQ put into
        // the request must agree with WAIT_BY_FUNC.
        if (c.mode == moRead)
            SET_RD_REQ(req, 1, c.func, 0, 1, QStringLiteral("x"));
        else
            SET_WR_REQ(req, 1, c.func, 0, 1, QStringLiteral("x"));
        EXPECT_EQ(req.FCOUNT_IN_WAITE, c.wait);
        EXPECT_EQ(req.FCOUNT_REPEAT, c.repeats);
        EXPECT_EQ(req.FMODE, c.mode);
    }
}

TEST(Catalogue, DefaultBuilders)
{
    TReq_mb req;
    // Set beforehand so that the check after SET_DEF_RD proves a reset and not just a default.
    req.FAUTO_REPEAT = true;
    SET_DEF_RD(req);
    EXPECT_FALSE(req.FAUTO_REPEAT);
    EXPECT_EQ(req.FCOUNT_IN_WAITE, 20);
    EXPECT_EQ(req.FADRESS, 1);
    EXPECT_EQ(req.FCOUNT_BYTE, 97);
    EXPECT_EQ(req.FCODE_FUNC, 73);
    EXPECT_EQ(req.FMODE, moRead);
    EXPECT_TRUE(req.FID.isEmpty());
    // Works on the request the read builder has just filled, so values left over from it would
    // show.
    SET_DEF_WR(req);
    EXPECT_EQ(req.FCOUNT_IN_WAITE, 40);
    EXPECT_EQ(req.FADRESS, 2);
    EXPECT_EQ(req.FCOUNT_BYTE, 0);
    EXPECT_EQ(req.FCODE_FUNC, 68);
    EXPECT_EQ(req.FMODE, moWrite);
    EXPECT_EQ(req.FID, QStringLiteral("wrParamPrc"));
}

TEST(Catalogue, ComputedStationsAddressesAndCounts)
{
    struct Case {
        const char* id;
        TReqArgs args;
        int station, func, start, count;
    };
    // Stations and functions are in decimal here. The longer context starts at version 50, and a
    // missing version counts as an old one. Page starts lie 256 apart though a page holds 128
    // bytes: page 2 of the router is 29 + 2 * 256 = 541, and page 1 of the voice block is 20 + 256
    // = 276.
    const Case cases[] = {
        {"rdContext", {}, 2, 73, 0, 40}, // no version read yet
        {"rdContext", {.VERS_PO_PUI = 49}, 2, 73, 0, 40},
        {"rdContext", {.VERS_PO_PUI = 50}, 2, 73, 0, 80},
        {"rdContext_in", {.SLOT = 2}, 34, 73, 0, 12}, // third rack slot
        {"wrControlReg_out16", {.SLOT = 7}, 39, 76, 0, 3},
        {"rdContext_um", {.SLOT = 0}, 16, 73, 0, 53},
        {"rdContext_vch1", {.SLOT = 2}, 18, 73, 0, 34},
        {"rdContext_vch2", {}, 17, 73, 0, 13},
        {"rdParamTchPrd", {.PAGE = 1, .COUNT = 20}, 2, 74, 276, 20},
        {"wrRouter", {.PAGE = 2, .COUNT = 76}, 2, 68, 541, 76},
        {"rdDsp_boi", {.SLOT = 4, .START = DSP_BOI_RETR + 8 * 5}, 36, 70, 0xC728, 32},
        {"rdParam_boi_2", {.SLOT = 4}, 36, 74, 129, 128},
        {"rdParam_boi_2", {.SLOT = 4, .START = 257, .COUNT = 28}, 36, 74, 257, 28},
        {"rdDataDsp", {.START = DSP_GIST_2, .COUNT = 128}, 2, 70, 0xBA02, 128},
        {"rdEventBuf", {.START = 9}, 1, 75, 9, 0},
    };
    TReq_mb req;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Stops at the first refusal, since the fields would otherwise still be those of the
        // previous case.
        ASSERT_TRUE(SET_REQ_BY_ID(req, c.id, c.args));
        EXPECT_EQ(req.FID, QString::fromLatin1(c.id));
        EXPECT_EQ(req.FADRESS, c.station);
        EXPECT_EQ(req.FCODE_FUNC, c.func);
        EXPECT_EQ(req.FBEG_ADRESS, c.start);
        EXPECT_EQ(req.FCOUNT_BYTE, c.count);
    }
}

TEST(Catalogue, RefusesWhatItCannotAddress)
{
    struct Case {
        const char* id;
        TReqArgs args;
    };
    // A needed argument that is missing is refused like one out of range; nothing is filled in by
    // default. Page 8 of the router would begin at byte 8 * 128 = 1024, beyond the table's 1000.
    const Case cases[] = {
        {"rdNothing", {}},
        {"rdContext_in", {}}, // no slot
        {"rdContext_in", {.SLOT = 8}},
        {"rdContext_in", {.SLOT = -2}},
        {"rdContext_um", {.SLOT = 5}},
        {"rdRouter", {.COUNT = 128}},            // no page
        {"rdRouter", {.PAGE = 8, .COUNT = 128}}, // past the 1000 bytes of the table
        {"rdRouter", {.PAGE = 0, .COUNT = 129}}, // more than a page
        {"rdRouter", {.PAGE = 0}},               // no count
        {"rdEventBuf", {}},                      // no sequence number
        {"rdOscPrm", {.START = 0x8000, .COUNT = 250}},
        {"rdParam", {.START = 17}}, // a fixed address is not moved
        {"rdParam_boi_dop", {.SLOT = 4, .START = 386}},
    };
    TReq_mb req;
    // Puts a valid request in place first, so the loop can tell an untouched request from one half
    // filled by a refused call.
    SET_REQ_BY_ID(req, "rdParam");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_FALSE(SET_REQ_BY_ID(req, c.id, c.args));
        EXPECT_EQ(req.FID, QStringLiteral("rdParam")); // left as it was
    }
}

TEST(Catalogue, StripePlanner)
{
    struct Case {
        int remaining;
        uint16_t address;
        bool queued;
        uint16_t count;
        int left;
        uint16_t next;
        bool more;
    };
    // An address step covers two bytes, so a full stripe of 248 bytes uses 124 addresses: 300
    // remaining at 0x8000 leaves 176 at 0x807C. The last 52 need 104 bytes and end at 0x812C. The
    // limit is tested with a whole stripe, so 0xFF84 is refused even for 10, as 0xFF84 + 124 is
    // 0x10000.
    const Case cases[] = {
        {300, 0x8000, true, 248, 176, 0x807C, true},
        {176, 0x807C, true, 248, 52, 0x80F8, true},
        {52, 0x80F8, true, 104, 0, 0x812C, false},
        {124, 0xFF83, true, 248, 0, 0xFFFF, false}, // the last whole stripe below 0x10000
        {125, 0x0000, true, 248, 1, 0x007C, true},
        {0, 0x8000, false, 0, 0, 0, false},
        {-3, 0x8000, false, 0, 0, 0, false},
        {10, 0xFF84, false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        const TStripePlan p = PLAN_STRIPE(c.remaining, c.address);
        EXPECT_EQ(p.QUEUED, c.queued);
        EXPECT_EQ(p.MORE, c.more);
        // For a stripe that was not queued the other fields are left open, so callers should look
        // at QUEUED first.
        if (!c.queued)
            continue;
        EXPECT_EQ(p.START, c.address);
        EXPECT_EQ(p.COUNT, c.count);
        EXPECT_EQ(p.REMAINING, c.left);
        EXPECT_EQ(p.NEXT_ADDRESS, c.next);
    }
}

TEST_F(CatalogueQueue, StripeRequestQueuesUnderTheWindowsIdentifier)
{
    int remaining = 300;
    uint16_t address = 0x8000;
    // Both variables are passed by reference and moved on by the call, so repeating it walks
    // through the whole range.
    EXPECT_TRUE(WRITE_STRIPE_REQUEST(req, "rdOscPrm_bmk", remaining, address));
    EXPECT_EQ(remaining, 176);
    EXPECT_EQ(address, 0x807C);
    // Guards the READ_REQ below, which needs an entry at the head of the queue.
    ASSERT_EQ(link.NUM_REQ(), 1);
    const TRequest_bus e = link.READ_REQ();
    EXPECT_EQ(e.ID, QStringLiteral("rdOscPrm_bmk"));
    EXPECT_EQ(e.ADRESS, STATION_BMK);
    EXPECT_EQ(e.BEG_ADRESS, 0x8000);
    EXPECT_EQ(e.COUNT_BYTE, 248);

    remaining = 0;
    EXPECT_FALSE(WRITE_STRIPE_REQUEST(req, "rdOscPrm", remaining, address));
    // Still one entry: READ_REQ above looked at the request without removing it, and the refused
    // call added none.
    EXPECT_EQ(link.NUM_REQ(), 1); // nothing queued
}

TEST(Catalogue, PagedWritePlans)
{
    struct Case {
        const char* name;
        TPagedBlock block;
        int total;
        std::vector<TPage> pages;
    };
    // The 4 added to a table is its length word and its checksum word. For 200 bytes the image is
    // 204, sent as 128 and 76; for 998 it is 1002, seven full pages (896) and 106. A total that is
    // zero or too long gives no pages at all, not a shortened plan.
    const Case cases[] = {
        {"routing table of 100 bytes", PAGED_ROUTER, 100 + 4, {{29, 104}}},
        {"routing table of 200 bytes", PAGED_ROUTER, 200 + 4, {{29, 128}, {285, 76}}},
        // The longest: 998 table bytes and the checksum word fill the terminal's 1000.
        {"routing table of 998 bytes", PAGED_ROUTER, 998 + 4,
            {{29, 128}, {285, 128}, {541, 128}, {797, 128}, {1053, 128}, {1309, 128}, {1565, 128}, {1821, 106}}},
        {"routing table of 999 bytes", PAGED_ROUTER, 999 + 4, {}},
        {"nothing to write", PAGED_ROUTER, 0, {}},
        {"voice transmitter block", PAGED_TCH_PRD, 148, {{20, 128}, {276, 20}}},
        {"voice block too long", PAGED_TCH_PRD, 149, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PLAN_PAGED_WRITE(c.block, c.total), c.pages);
    }
}

TEST(Catalogue, PagedReadPlans)
{
    struct Case {
        const char* name;
        TPagedBlock block;
        int size;
        std::vector<TPage> pages;
    };
    // Reads ask for full pages and are cut only at the block's limit, not at the size given: 200
    // bytes of router still ask for 128 twice, where a write would trim the second page. One full
    // page is also followed by another. At 1000 the eighth page is 1000 - 896 = 104.
    const Case cases[] = {
        {"voice transmitter block", PAGED_TCH_PRD, 148, {{20, 128}, {276, 20}}},
        {"routing table of 200 bytes", PAGED_ROUTER, 200, {{29, 128}, {285, 128}}},
        {"routing table of one full page", PAGED_ROUTER, 128, {{29, 128}, {285, 128}}},
        {"routing table of 1000 bytes", PAGED_ROUTER, 1000,
            {{29, 128}, {285, 128}, {541, 128}, {797, 128}, {1053, 128}, {1309, 128}, {1565, 128}, {1821, 104}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PLAN_PAGED_READ(c.block, c.size), c.pages);
    }
}

TEST(Catalogue, PagedReadsStayWithinTheirRecord)
{
    struct Case {
        const char* name;
        TPagedBlock block;
        uint16_t start;
        int n;
        bool store;
        int offset;
        std::optional<TPage> next;
    };
    // The offset in the record is the page number times 128: start 1565 is page (1565 - 29) / 256
    // = 6, so offset 768. On page 7, 896 + 128 would pass 1000 and nothing is stored, while 104
    // fits exactly. A short page ends the run, and a start that is not one of the block's own is
    // refused.
    const Case cases[] = {
        {"router page 0 full", PAGED_ROUTER, 29, 128, true, 0, TPage{285, 128}},
        {"router page 6 full", PAGED_ROUTER, 1565, 128, true, 768, TPage{1821, 104}},
        {"router page 7 past 1000", PAGED_ROUTER, 1821, 128, false, 0, std::nullopt},
        {"router page 7 to 1000", PAGED_ROUTER, 1821, 104, true, 896, std::nullopt},
        {"router short page ends", PAGED_ROUTER, 285, 72, true, 128, std::nullopt},
        {"voice page 0 full", PAGED_TCH_PRD, 20, 128, true, 0, TPage{276, 20}},
        {"voice page 1 ends at 148", PAGED_TCH_PRD, 276, 20, true, 128, std::nullopt},
        {"voice page 1 too long", PAGED_TCH_PRD, 276, 128, false, 0, std::nullopt},
        {"another block's answer", PAGED_TCH_PRD, 29, 128, false, 0, std::nullopt},
        {"answer longer than a page", PAGED_ROUTER, 29, 129, false, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPagedReadStep s = PAGED_READ_STEP(c.block, c.start, c.n);
        EXPECT_EQ(s.STORE, c.store);
        // Without a store the offset has no meaning, so it is left unchecked; the next page is
        // compared in both cases.
        if (c.store) {
            EXPECT_EQ(s.OFFSET, c.offset);
        }
        EXPECT_EQ(s.NEXT, c.next);
    }
}

TEST(Catalogue, RouterWriteImage)
{
    QByteArray table(200, 0);
    // Values above 127 are included on purpose of the sum: it comes out right only if the bytes
    // are added as unsigned.
    for (int i = 0; i < table.size(); ++i)
        table[i] = char(i + 1);
    const QByteArray image = ROUTER_WRITE_IMAGE(table);
    ASSERT_EQ(image.size(), 204);
    // The length word counts the table and the checksum but not itself, so 200 table bytes give
    // 202.
    EXPECT_EQ(uint8_t(image[0]) | uint8_t(image[1]) << 8, 202); // length word: table + checksum
    EXPECT_EQ(image.mid(2, 200), table);
    const int sum = 200 * 201 / 2; // 1 + 2 + … + 200
    // The sum covers the table alone, not the length word. Here it is 20100, or 0x4E84, stored as
    // 0x84 then 0x4E.
    EXPECT_EQ(uint8_t(image[202]) | uint8_t(image[203]) << 8, sum & 0xFFFF);
    // Page 0 carries the length word and 126 table bytes, page 1 the other 74 and the checksum.
    EXPECT_EQ(image.mid(128).size(), 76);
    EXPECT_EQ(uint8_t(ROUTER_WRITE_IMAGE(QByteArray(100, 1))[0]), 102);
    // An empty table gives no image instead of a bare length word, which matches the write planner
    // returning no pages for 0.
    EXPECT_TRUE(ROUTER_WRITE_IMAGE(QByteArray()).isEmpty());
    // The table and its checksum word fit in 1000 bytes, the length word aside.
    EXPECT_EQ(ROUTER_WRITE_IMAGE(QByteArray(998, 1)).size(), 1002);
    EXPECT_TRUE(ROUTER_WRITE_IMAGE(QByteArray(999, 1)).isEmpty());
}

TEST(Catalogue, RouterTableEnd)
{
    auto bytes = [](std::initializer_list<int> b) {
        QByteArray a;
        for (int v : b)
            a.append(char(v));
        return a;
    };
    struct Case {
        const char* name;
        QByteArray image;
        std::optional<int> end;
    };
    // The end is a count that includes the closing 0. In the second case two lists of 3 bytes, two
    // records of 6 and the final 0 make 19. Both lists must have an entry and their own 0, and
    // bytes after the end do not count.
    const Case cases[] = {
        {"lists and no record", bytes({1, 9, 0, 1, 0, 0}), 6},
        {"two records", bytes({1, 9, 0, 1, 10, 0, 1, 1, 8, 1, 1, 0, 2, 3, 1, 1, 5, 0, 0}), 19},
        {"bytes after the end", bytes({1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0xEE, 0xEE, 0, 0}), 11},
        {"no end record", bytes({1, 0, 1, 0, 1, 1, 1, 1, 1, 0}), std::nullopt},
        {"a record cut off", bytes({1, 0, 1, 0, 1, 1}), std::nullopt},
        {"an empty input list", bytes({0, 1, 0, 0}), std::nullopt},
        {"an empty output list", bytes({1, 0, 0, 0}), std::nullopt},
        {"an output list without its 0", bytes({1, 0, 1, 2}), std::nullopt},
        {"nothing", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ROUTER_TABLE_END(c.image), c.end);
    }
}

TEST(Catalogue, EventPacketSequence)
{
    struct Case {
        uint16_t start;
        int n;
        bool ignored, full;
        uint16_t next;
    };
    // The address counts packets, not bytes, so it grows by one whatever the length, even for an
    // empty answer, and wraps from 0xFFFF to 0. An ignored packet leaves it where it was.
    const Case cases[] = {
        {5, 128, false, true, 6}, // a full packet: the next one at once
        {5, 40, false, false, 6}, // a short one ends the run
        {5, 0, false, false, 6}, {0xFFFF, 128, false, true, 0},
        {5, 129, true, false, 5}, // longer than a packet: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const TEventStep s = EVENT_STEP(c.start, c.n);
        EXPECT_EQ(s.IGNORED, c.ignored);
        EXPECT_EQ(s.FULL, c.full);
        EXPECT_EQ(s.NEXT_ADDR, c.next);
    }
    EXPECT_EQ(NEXT_EVENT_ADDR(41), 42);
}

TEST(Catalogue, BoiContinuationReads)
{
    // The next read starts 128 after the given start and asks for 128 less the third argument: 129
    // + 128 = 257 and 128 - 100 = 28. When nothing remains, as with 128, there is no continuation.
    EXPECT_EQ(BOI_CONTINUATION(1, 129, 100), (TPage{257, 28}));
    EXPECT_EQ(BOI_CONTINUATION(0, 0, 0), (TPage{128, 128}));
    EXPECT_EQ(BOI_CONTINUATION(0, 0, 128), std::nullopt);
    EXPECT_EQ(BOI_CONTINUATION(2, 258, 0), std::nullopt); // the additional byte is not continued
    EXPECT_EQ(BOI_CONTINUATION(3, 0, 0), std::nullopt);
}

TEST(Catalogue, SlotStations)
{
    EXPECT_EQ(RACK_STATION(0), 32);
    EXPECT_EQ(RACK_STATION(2), 34);
    EXPECT_EQ(RACK_STATION(7), 39);
    // The eight rack slots end at station 39. A slot beyond them gives no value, so the caller has
    // to test the result before using it as a station.
    EXPECT_EQ(RACK_STATION(8), std::nullopt);
    EXPECT_EQ(BMK_STATION(1), 17);
    EXPECT_EQ(BMK_STATION(5), std::nullopt);
}
