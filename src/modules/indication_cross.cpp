/*
 * Turns a raw routing table image into the drawing of the router view. REFRESH_CONNECT decodes the
 * image into a TCross of connection flags and range texts, CROSS_ANCHORS finds the heights at
 * which the panel's blocks meet the router, and CROSS_PICTURE combines the two into lines and
 * texts. All three index their arrays by device code minus one, so an entry means the same device
 * in each. Nothing is painted or kept between calls.
 */
#include "modules/indication_cross.h"
#include "modules/routing.h"
#include <algorithm>

namespace {

// Once the text holds CROSS_TEXT_MAX characters, further runs are dropped. The cut ignores run
// borders: with 32 characters and six-character runs such as " 5- 7 ", five fit whole and the
// sixth leaves two characters.
void appendLimited(QString& text, const QString& more)
{
    text = (text + more).left(CROSS_TEXT_MAX);
}

// Commands of the additional devices are numbered 33…64.
int shown(uint8_t code, int command)
{
    return code == DEV_DOP ? command + ROUTER_COMMANDS : command;
}

TCrossAnchor anchorOf(int block, const TIndikVisibility& vis)
{
    const QRect r = LAMP_BLOCK_RECT(block);
    return {r.top() + r.height() / 2, vis.BLOCK[size_t(block)]};
}

} // namespace

QString CROSS_RANGE_TEXT(int first, int length)
{
    // A length of 0 or less is written like a single command, so the range form below can't end
    // before it starts.
    if (length <= 1)
        return QString::asprintf("%2d ", first);
    if (length == 2)
        return QString::asprintf("%2d %2d ", first, first + 1);
    return QString::asprintf("%2d-%2d ", first, first + length - 1);
}

std::optional<TCross> REFRESH_CONNECT(const uint8_t* image, int count)
{
    const TRouterDecode d = DECODE_ROUTER(image, count);
    if (!d.OK)
        return std::nullopt;
    TCross c;
    c.IN = d.TABLE.IN;
    c.OUT = d.TABLE.OUT;
    c.SKIPPED = int(d.TABLE.SKIPPED.size());
    for (const TRouterRecord& r : d.TABLE.RECORDS) {
        // A disabled record is only counted; it leaves neither a connection nor a range text.
        if (r.DISABLED) {
            ++c.DISABLED;
            continue;
        }
        // Positions were checked against the lists by the decoder.
        const uint8_t inCode = c.IN[size_t(r.IN - 1)];
        // A record names a position in the device list, and the code found there picks the row.
        // With r.IN = 2 and c.IN[1] = 5, the record fills row 4.
        const size_t i = size_t(inCode - 1);
        appendLimited(c.IN_TEXT[i], CROSS_RANGE_TEXT(shown(inCode, r.FIRST), r.LENGTH));
        for (const TRouterTarget& t : r.TARGETS) {
            const uint8_t outCode = c.OUT[size_t(t.OUT - 1)];
            const size_t j = size_t(outCode - 1);
            c.CONNECT[i][j] = true;
            // The output run starts at the target's own number but has the record's length, so
            // commands 1-4 may leave as 9-12.
            appendLimited(c.OUT_TEXT[i][j], CROSS_RANGE_TEXT(shown(outCode, t.N), r.LENGTH));
        }
    }
    return c;
}

TCrossAnchors CROSS_ANCHORS(const TIndikVisibility& vis)
{
    TCrossAnchors a;
    for (int i = 0; i < CROSS_DEVICES; ++i) {
        // The last device needs its own block numbers: 8 + 9 would give 17, which is already the
        // first output block.
        a.IN[size_t(i)] = anchorOf(i == 9 ? 34 : 8 + i, vis);
        a.OUT[size_t(i)] = anchorOf(i == 9 ? 35 : 17 + i, vis);
    }
    return a;
}

TBgr CROSS_INPUT_COLOUR(int input)
{
    // red, olive, yellow, aqua, fuchsia, teal, green, blue, maroon, olive
    static constexpr TBgr colours[CROSS_DEVICES] = {
        BGR_RED, BGR_OLIVE, 0x00FFFF, 0xFFFF00, BGR_FUCHSIA, 0x808000, BGR_GREEN, BGR_BLUE, BGR_MAROON, BGR_OLIVE};
    return input >= 0 && input < CROSS_DEVICES ? colours[input] : BGR_BLACK;
}

TCrossPicture CROSS_PICTURE(
    const TCross& cross, const TCrossAnchors& anchors, const QRect& area, TLineStyle style, bool bold)
{
    TCrossPicture p;
    p.FRAME = area.adjusted(3, 3, -3, -3);
    p.TITLE = CROSS_TITLE;
    p.TITLE_AT = QPoint(area.left() + 10, std::max(0, area.top() - 10));
    p.PEN = bold ? 4 : 2;
    const int left = area.left(), width = area.width(), right = left + width;
    const int n =
        int(std::count_if(anchors.OUT.begin(), anchors.OUT.end(), [](const TCrossAnchor& a) { return a.VISIBLE; }));
    // Spacing shrinks as more outputs are visible. With n = 5, s is 10 and the lines entering one
    // output sit at Y-20, Y-10, Y and so on, in order of input.
    const int s = 70 / (n + 2);
    std::array<int, CROSS_DEVICES> drawn{}; // lines already drawn into each output
    for (int i = 0; i < CROSS_DEVICES; ++i) {
        const TCrossAnchor& in = anchors.IN[size_t(i)];
        const auto& row = cross.CONNECT[size_t(i)];
        if (!in.VISIBLE || std::none_of(row.begin(), row.end(), [](bool b) { return b; }))
            continue;
        const TBgr colour = CROSS_INPUT_COLOUR(i);
        // The input's text is added before the outputs are looked at, so it appears even when the
        // connected outputs are all hidden.
        p.TEXTS.push_back({QPoint(left + 20, in.Y), cross.IN_TEXT[size_t(i)], colour});
        for (int j = 0; j < CROSS_DEVICES; ++j) {
            const TCrossAnchor& out = anchors.OUT[size_t(j)];
            if (!row[size_t(j)] || !out.VISIBLE)
                continue;
            int ty = out.Y + drawn[size_t(j)] * s - (n / 2) * s;
            ++drawn[size_t(j)];
            TCrossLine line{i, j, colour, {}};
            if (style == TLineStyle::SLANTED) {
                line.SEGMENTS = {QLine(left, in.Y, left + 10, in.Y), QLine(left + 10, in.Y, right - 10, ty),
                    QLine(right - 10, ty, right, ty)};
            } else {
                if (ty == out.Y)
                    ty += s; // off the anchor's middle, where the block's own line meets it
                // Each input gets its own column for the vertical part, which keeps verticals of
                // different inputs apart. At width 220, input 0 turns at left + 20 and input 9 at
                // left + 200.
                const int x = left + (i + 1) * (width / 11);
                line.SEGMENTS = {QLine(left, in.Y, x, in.Y), QLine(x, in.Y, x, ty), QLine(x, ty, right, ty)};
            }
            line.SEGMENTS.push_back(QLine(right - 6, ty - 3, right, ty));
            line.SEGMENTS.push_back(QLine(right - 6, ty + 3, right, ty));
            p.LINES.push_back(std::move(line));
            const QString& text = cross.OUT_TEXT[size_t(i)][size_t(j)];
            // The text is right-aligned by estimate, at 7 pixels a character: a six-character run
            // starts 42 pixels left of the edge.
            p.TEXTS.push_back({QPoint(right - 7 * int(text.size()), ty), text, colour});
        }
    }
    return p;
}
