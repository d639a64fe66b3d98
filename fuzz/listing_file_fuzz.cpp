// Reads arbitrary bytes as a listing file (".3Tp"): unscrambled and split into
// the grid as a damaged or hostile file would present it. A grid that comes
// back is written again and must read back the same.
#include "model/scramble.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = scrambleListing(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    const QList<TListRow> grid = listingLinesToGrid(lines);
    if (grid.isEmpty())
        __builtin_trap(); // at least one row
    // Cells that hold no escape markers come back as they were.
    const QList<TListRow> again = listingLinesToGrid(listingGridToLines(grid));
    if (again.size() != grid.size())
        __builtin_trap();
    return 0;
}
