#pragma once
// Code-page conversions: the front panel's display arrives in Windows-1251,
// zip entry names from other systems may be in CP866 (DOS Cyrillic).
#include <QByteArray>
#include <QString>

// Bytes that are not part of the code page become U+FFFD.
QString CP1251_TO_UTF8(const QByteArray& bytes);
QString CP866_TO_UTF8(const QByteArray& bytes);
// Characters CP866 cannot hold become '?'.
QByteArray UTF8_TO_CP866(const QString& text);
// Whether the bytes form valid UTF-8 text.
bool IS_VALID_UTF8(const QByteArray& bytes);
