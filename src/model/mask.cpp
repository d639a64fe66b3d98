/*
 * Names the bits of a command mask for the check lists and the listing, counting from first, the
 * command of bit 0.
 */
#include "model/mask.h"

QString commandText(int command)
{
    return QStringLiteral("ПА%1").arg(command, 2, 10, QLatin1Char('0'));
}

QStringList maskListItems(int list, int first)
{
    QStringList items;
    for (int j = 0; j < MASK_ITEMS; ++j)
        items << commandText(first + maskBitIndex(list, j));
    return items;
}

QString maskListingText(uint32_t mask, int first)
{
    QStringList set;
    // With first = 33, mask 0x11 gives "ПА33, ПА37".
    for (int b = 0; b < 32; ++b)
        if (mask >> b & 1u)
            set << commandText(first + b);
    return set.isEmpty() ? QStringLiteral("нет") : set.join(QStringLiteral(", "));
}
