// Reads arbitrary bytes as a passport history file: one value a line, CR/LF
// or LF, as a damaged or hand-edited file would present them. Every value
// taken is a non-empty single line, and writing the list gives it back.
#include "ident/passport.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList values = PARSE_HISTORY(bytes);
    for (const QString& v : values)
        if (v.trimmed().isEmpty() || v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r')))
            __builtin_trap();
    if (PARSE_HISTORY(HISTORY_BYTES(values)) != values)
        __builtin_trap();
    return 0;
}
