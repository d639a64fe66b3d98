/*
 * Checks the text helpers against tables of inputs and expected strings: on/off words, a 32-bit
 * command mask written as runs, and the «ПА01,05» list turned from numbers into text and back. The
 * table loops print the failing row's mask or text, so a new case needs just one more row. The
 * parser fills a buffer owned by the caller and returns a count with a dropped flag, so its tests
 * compare the first count bytes and then the flag.
 */
#include "model/text.h"
#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Command n sets bit n - 1, so {1, 3, 5} gives 0b10101. Arguments must stay within 1…32, because
// another value makes the shift count invalid.
uint32_t bits(std::initializer_list<int> commands)
{
    uint32_t m = 0;
    for (int c : commands)
        m |= 1u << (c - 1);
    return m;
}

TEST(Text, StrCheckWords)
{
    EXPECT_EQ(STRCHECK(true, 0), QStringLiteral("Вкл"));
    EXPECT_EQ(STRCHECK(false, 0), QStringLiteral("выкл"));
    EXPECT_EQ(STRCHECK(true, 1), QStringLiteral("да"));
    EXPECT_EQ(STRCHECK(false, 1), QStringLiteral("нет"));
    EXPECT_EQ(STRCHECK(true, 2), QString());
    EXPECT_EQ(STRCHECK(false, -1), QString());
}

TEST(Text, StrMaskRuns)
{
    struct Case {
        uint32_t mask;
        const char* text;
    };
    // Three or more commands in a row shrink to first...last, while two stay separate: 9, 10 in
    // one case, 9...11 in another.
    const Case cases[] = {
        {0, "нет"},
        {0xFFFFFFFFu, " [ 1...32 ]"},
        {bits({1, 2}), " [ 1, 2 ]"},
        {bits({30, 31, 32}), " [ 30...32 ]"},
        {bits({1, 2, 3, 4, 7, 9, 10}), " [ 1...4, 7, 9, 10 ]"},
        {bits({32}), " [ 32 ]"},
        {bits({1, 3, 5}), " [ 1, 3, 5 ]"},
        {bits({5, 6, 7, 9, 10, 11, 31, 32}), " [ 5...7, 9...11, 31, 32 ]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(STRMASK(c.mask), QString::fromUtf8(c.text)) << std::hex << c.mask;
}

TEST(Text, ArrayToEditStr)
{
    struct Case {
        std::vector<uint8_t> values;
        bool prdDop;
        const char* text;
    };
    // With the flag, 40 and 64 print as they are, but 65 ends the list, so the 2 after it does not
    // appear.
    const Case cases[] = {
        {{1, 5, 17}, false, "ПА01,05,17"},
        {{}, false, ""},
        {{0, 5}, false, ""},         // a leading 0 ends the list at once
        {{3, 33, 4}, false, "ПА03"}, // 33 is not valid without the flag
        {{32}, false, "ПА32"},
        {{1, 32}, true, "ПА33,64"}, // 1…32 shown as value + 32
        {{40, 64, 65, 2}, true, "ПА40,64"},
        {{9, 0, 1}, true, "ПА41"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ARRAYTOEDITSTR(c.values, c.prdDop), QString::fromUtf8(c.text)) << c.text;
}

TEST(Text, EditStrToArrayFollowsOneRule)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> values;
        bool dropped;
    };
    // Numbers 33…64 fold to 1…32: 40 becomes 8 and 64 becomes 32. A refused number sets dropped
    // but does not stop the parser, so 70,02 still yields 2.
    const Case cases[] = {
        {"ПА01,05,40", {1, 5, 8}, false},
        // Every number is folded, not only the last one.
        {"ПА01,40,05", {1, 8, 5}, false}, {"ПА32,33,64", {32, 1, 32}, false},
        {"ПА01,00,02", {1, 2}, true},                                 // 0 is not a command
        {"ПА01,65", {1}, true},                                       // above 64
        {"ПА70,02", {2}, true}, {"ПА01,,02", {1, 2}, true},           // an empty item counts as 0
        {"ПА01,", {1}, false},                                        // nothing after the last comma
        {"", {}, false}, {"ПА", {}, false}, {"1a2,3", {2, 3}, false}, // other characters discard digits before them
        {"99999999999999999999", {}, true},                           // no overflow on long digit runs
    };
    for (const auto& c : cases) {
        std::array<uint8_t, 16> buf{};
        const auto r = EDITSTRTOARRAY(QString::fromUtf8(c.text), buf);
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + r.count), c.values) << c.text;
        EXPECT_EQ(r.dropped, c.dropped) << c.text;
    }
}

TEST(Text, EditStrToArrayNeverWritesPastTheBuffer)
{
    // The span covers three of the six bytes, so 0xEE in mem[3] proves that the fourth command was
    // not written.
    std::array<uint8_t, 6> mem;
    mem.fill(0xEE);
    const auto r = EDITSTRTOARRAY(QStringLiteral("ПА01,02,03,04,05"), std::span(mem).first(3));
    EXPECT_EQ(r.count, 3u);
    EXPECT_TRUE(r.dropped);
    EXPECT_EQ(mem[0], 1);
    EXPECT_EQ(mem[2], 3);
    EXPECT_EQ(mem[3], 0xEE);

    const auto none = EDITSTRTOARRAY(QStringLiteral("ПА01"), std::span<uint8_t>());
    EXPECT_EQ(none.count, 0u);
    EXPECT_TRUE(none.dropped);
}

TEST(Text, EditStrRoundTrip)
{
    // The values lie within 1…32, so neither folding nor the ending at 0 can change them on the
    // way.
    const std::vector<uint8_t> values = {1, 9, 10, 32, 17};
    std::array<uint8_t, 8> buf{};
    const auto r = EDITSTRTOARRAY(ARRAYTOEDITSTR(values, false), buf);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + r.count), values);
    EXPECT_FALSE(r.dropped);
}

} // namespace
