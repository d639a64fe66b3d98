#include "model/codepage.h"
#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

namespace {
// Runs iconv over the whole input. An input sequence the target cannot take
// (or the source does not define) is replaced by `replacement` and skipped:
// one byte when decoding, one UTF-8 character when encoding.
QByteArray convert(
    const char* to, const char* from, const QByteArray& in, const QByteArray& replacement, bool inputIsUtf8)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return {};
    QByteArray out;
    out.reserve(in.size() * 3);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char buf[256];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, qsizetype(dst - buf));
        if (rc != size_t(-1) || errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: skip the offending input.
        size_t skip = 1;
        if (inputIsUtf8) {
            while (skip < srcLeft && (uint8_t(src[skip]) & 0xC0) == 0x80)
                ++skip;
        }
        src += skip;
        srcLeft -= skip;
        out.append(replacement);
    }
    iconv_close(cd);
    return out;
}

const QByteArray REPLACEMENT_UTF8 = QByteArray("\xEF\xBF\xBD");
} // namespace

QString CP1251_TO_UTF8(const QByteArray& bytes)
{
    return QString::fromUtf8(convert("UTF-8", "CP1251", bytes, REPLACEMENT_UTF8, false));
}

QString CP866_TO_UTF8(const QByteArray& bytes)
{
    return QString::fromUtf8(convert("UTF-8", "CP866", bytes, REPLACEMENT_UTF8, false));
}

QByteArray UTF8_TO_CP866(const QString& text)
{
    return convert("CP866", "UTF-8", text.toUtf8(), QByteArray("?"), true);
}

bool IS_VALID_UTF8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = decoder(bytes);
    return !decoder.hasError();
}
