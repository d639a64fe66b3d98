/*
 * Copies the passport's fields to and from the state of the combo boxes and keeps the values each
 * box offers in one file per field. Showing the passport goes through REFRESH_INFO, STR_TO_CB and
 * ADD_USER_NAME, which extends the lists; SET_INFO only reads the boxes. THistoryFiles compares
 * lists with stored_, so load belongs before the first save: until then each file counts as empty.
 */
#include "ident/passport.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>

QString ONE_LINE(const QString& text)
{
    QString out = text;
    // Each break is replaced one for one, so the length stays: a CR LF pair becomes two blanks.
    for (QChar& c : out) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case u'\v':
        case u'\f':
        case 0x0085: // next line
        case 0x2028: // line separator
        case 0x2029: // paragraph separator
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return out;
}

bool ADD_USER_NAME(TComboHistory& box, const QString& text)
{
    const QString given = ONE_LINE(text).trimmed();
    const QString candidate = given.isEmpty() ? ONE_LINE(box.text).trimmed() : given;
    if (candidate.isEmpty())
        return false;
    // Compared trimmed, but a match changes neither the entry nor the box's text: with "12"
    // listed, " 12" adds nothing.
    for (const QString& entry : box.items)
        if (entry.trimmed() == candidate)
            return true;
    box.items << candidate;
    box.text = candidate;
    return false;
}

void STR_TO_CB(const QString& text, TComboHistory& box)
{
    // The text is set first: a blank value then leaves ADD_USER_NAME an empty text to fall back
    // on, so the box is emptied and its list stays.
    box.text = ONE_LINE(text).trimmed();
    ADD_USER_NAME(box, box.text);
}

QString CB_TO_STR(const TComboHistory& box)
{
    return ONE_LINE(box.text).trimmed();
}

void REFRESH_INFO(const TInfo& info, TPassportCombos& boxes)
{
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        STR_TO_CB(info.field(i)->text(), boxes[i]);
}

void SET_INFO(const TPassportCombos& boxes, TInfo& info)
{
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        info.field(i)->setText(CB_TO_STR(boxes[i]));
}

void CLEAR_PASSPORT(TInfo& info)
{
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        info.field(i)->B.fill(0);
}

// ---------------------------------------------------------------- history files

QStringList PARSE_HISTORY(const QByteArray& bytes)
{
    QStringList out;
    for (QByteArray& line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A stray CR inside a line (a hand-edited file) becomes a blank, so
        // every value is one line as the combo boxes show it.
        const QString value = ONE_LINE(QString::fromUtf8(line));
        if (!value.trimmed().isEmpty())
            out << value;
    }
    return out;
}

QByteArray HISTORY_BYTES(const QStringList& items)
{
    QByteArray out;
    for (const QString& item : items) {
        const QString value = ONE_LINE(item);
        if (value.trimmed().isEmpty())
            continue;
        out += value.toUtf8();
        out += '\n';
    }
    return out;
}

QString HISTORY_PATH(const QString& filesDir, size_t i)
{
    return QDir(filesDir).filePath(QString::fromLatin1(STR_COMBO[i]) + QStringLiteral(".br"));
}

THistoryFiles::THistoryFiles(QString filesDir) : dir_(std::move(filesDir)) { }

THistoryLists THistoryFiles::load()
{
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i) {
        QFile f(HISTORY_PATH(dir_, i));
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly)) {
            // When the limit is hit and no LF was read, lastIndexOf gives -1 and the truncation
            // leaves nothing.
            bytes = f.read(HISTORY_MAX_BYTES);
            // A file cut at the limit keeps its whole lines only.
            if (!f.atEnd())
                bytes.truncate(bytes.lastIndexOf('\n') + 1);
        }
        stored_[i] = PARSE_HISTORY(bytes);
    }
    return stored_;
}

QStringList THistoryFiles::save(const THistoryLists& lists)
{
    QStringList failed;
    bool folderReady = false;
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i) {
        // Lists equal to stored_ are skipped, so with nothing changed not even the folder is
        // created.
        if (lists[i] == stored_[i])
            continue;
        const QString path = HISTORY_PATH(dir_, i);
        if (!folderReady && !QDir().mkpath(dir_)) {
            // No folder: nothing is written.
            for (size_t j = i; j < TInfo::N_FIELDS; ++j)
                if (lists[j] != stored_[j])
                    failed << HISTORY_PATH(dir_, j);
            return failed;
        }
        folderReady = true;
        QSaveFile f(path);
        const QByteArray bytes = HISTORY_BYTES(lists[i]);
        // QSaveFile replaces the old file only at commit, so a failed write leaves it intact.
        // stored_ follows only a successful commit, which makes the next save try again.
        if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
            stored_[i] = lists[i];
        else
            failed << path;
    }
    return failed;
}
