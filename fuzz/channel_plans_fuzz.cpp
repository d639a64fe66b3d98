// Reads arbitrary bytes as a site's frequency plan file laid over the built-in
// plans, as a damaged or hand-edited file would present them. A file with a
// fault changes nothing and every fault names a line of the file; a file
// taken gives frequencies only for numbers its rules cover.
#include "modules/channel_plans.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const TChannelPlans& shipped = shippedChannelPlans();
    TChannelPlans plans = shipped;
    const auto errors = plans.merge(bytes, QStringLiteral("fuzz.ini"));
    if (!errors.empty()) {
        if (!(plans == shipped))
            __builtin_trap();
        const int lines = int(bytes.count('\n')) + 1;
        for (const TPlanFileError& e : errors)
            if (e.line < 0 || e.line > lines || e.what.isEmpty())
                __builtin_trap();
        return 0;
    }
    for (int code = 0; code < 256; ++code)
        for (int n = 0; n < 256; ++n)
            if (const auto hz = plans.prmFrequencyHz(uint8_t(code), n, 255); hz && (*hz < 1 || *hz > 65535 || n == 0))
                __builtin_trap();
    return 0;
}
