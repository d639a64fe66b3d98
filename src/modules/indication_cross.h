#pragma once
// The router in the middle of the indication panel: which router input feeds
// which output, the command ranges written beside them, and the lines that
// join the input blocks to the output blocks. The table is cut by the routing
// table's own checked decoder, so a record that breaks a rule, or a disabled
// one, draws nothing; the geometry is a pure function that returns segments
// and texts for the window to paint.
#include "exchange/slots.h"
#include "modules/indication.h"
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr int CROSS_DEVICES = 10;
inline constexpr int CROSS_TEXT_MAX = 32;

// TCross: the decoded connections, indexed by routing device code − 1.
struct TCross {
    std::vector<uint8_t> IN;  // the router's copy of the input device list
    std::vector<uint8_t> OUT; // and of the output device list
    std::array<std::array<bool, CROSS_DEVICES>, CROSS_DEVICES> CONNECT{};
    std::array<QString, CROSS_DEVICES> IN_TEXT;
    std::array<std::array<QString, CROSS_DEVICES>, CROSS_DEVICES> OUT_TEXT;
    int SKIPPED = 0;  // records that break a rule
    int DISABLED = 0; // disabled records, not drawn
    friend bool operator==(const TCross&, const TCross&) = default;
};

// A run's text: " 5 " for one command, " 5  6 " for two, " 5- 7 " for more.
QString CROSS_RANGE_TEXT(int first, int length);

// REFRESH_CONNECT: the connections of a table image of `count` bytes; none
// (the view keeps what it shows) when its device lists cannot be read.
// Commands of device 10 are shown 32 higher.
std::optional<TCross> REFRESH_CONNECT(const uint8_t* image, int count);

struct TCrossAnchor {
    int Y = 0;
    bool VISIBLE = false;
    friend bool operator==(const TCrossAnchor&, const TCrossAnchor&) = default;
};
struct TCrossAnchors {
    std::array<TCrossAnchor, CROSS_DEVICES> IN;  // middle of blocks 8…16, 34
    std::array<TCrossAnchor, CROSS_DEVICES> OUT; // middle of blocks 17…25, 35
};
TCrossAnchors CROSS_ANCHORS(const TIndikVisibility& vis);

enum class TLineStyle { SLANTED = 0, RIGHT_ANGLED = 1 };

// Colour of router input 0…9.
TBgr CROSS_INPUT_COLOUR(int input);

struct TCrossLine {
    int INPUT = 0;
    int OUTPUT = 0;
    TBgr COLOUR = 0;
    std::vector<QLine> SEGMENTS; // the path, then the two strokes of the arrow head
};
struct TCrossText {
    QPoint AT; // top-left corner of the text
    QString TEXT;
    TBgr COLOUR = 0;
};
struct TCrossPicture {
    QRect FRAME; // inset by 3 pixels
    QString TITLE;
    QPoint TITLE_AT;
    int PEN = 2;
    std::vector<TCrossLine> LINES;
    std::vector<TCrossText> TEXTS;
};
inline const QString CROSS_TITLE = QStringLiteral("     Маршрутизатор");

// The picture of the cross view drawn in `area` (panel coordinates).
TCrossPicture CROSS_PICTURE(
    const TCross& cross, const TCrossAnchors& anchors, const QRect& area, TLineStyle style, bool bold);
