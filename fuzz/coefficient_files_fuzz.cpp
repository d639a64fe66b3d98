// Reads arbitrary bytes as the two small coefficient files (the "ВЧ2" meter
// calibration and the auxiliary module's "Коэффициенты в ТЧ"): a value taken
// is finite, and the ВЧ2 one above zero.
#include "auxiliary/bmk_context.h"
#include "modules/vch_blocks.h"
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("koef.dat"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    double k = 0;
    if (LOAD_VCH2_KOEF(path, k) == TKoefFileStatus::ok && (!std::isfinite(k) || k <= 0))
        __builtin_trap();
    double t = 0;
    if (LOAD_BMK_TCH(path, t) && !std::isfinite(t))
        __builtin_trap();
    return 0;
}
