// Reads arbitrary bytes as an "Events.br" file, as a damaged or hostile file
// would present them. A file that is accepted must be exactly 24 + 37 × n
// bytes with n records, and writing what was read must give the same records
// back; its rows are built as the journal list would build them.
#include "events/event_files.h"
#include "events/event_texts.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    TEventFile file;
    if (PARSE_EVENTS_FILE(bytes, file) != TEventFileStatus::Ok)
        return 0;
    if (file.events.isEmpty() || GET_EVENTS_SIZE(file.events.size()) != qint64(size))
        __builtin_trap();

    TEventFile again;
    const QByteArray written = EVENTS_FILE_BYTES(file.events, file.version, file.savedAt);
    if (PARSE_EVENTS_FILE(written, again) != TEventFileStatus::Ok || again.events != file.events ||
        again.version != file.version)
        __builtin_trap();

    const TEventTextEnv env{QLocale::c(), {1, 5, 0, 66, 17, 200, 3, 70}};
    for (const TEvent& ev : file.events)
        for (const TEventRow& row : EVENT_ROWS(ev, env))
            (void)row.LINE();
    (void)EVENTS_FILE_TEXT(file.savedAt, file.version, QLocale::c());
    return 0;
}
