#include "modules/windows/channel_form.h"
#include "exchange/exchange.h"
#include "model/device_image.h"

#include <QAction>
#include <QProgressBar>

// ---------------------------------------------------------------- the frame

TChannelForm::TChannelForm(
    TExchange& ex, TFormId form, const QString& caption, const QString& closeName, QWidget* parent)
    : TBlockForm(ex, form, caption, closeName, parent)
{
    // The frame puts its progress bar on the tool bar when a transfer first
    // shows it; until then it would lie over the menu bar, so it stays hidden.
    if (auto* bar = findChild<QProgressBar*>())
        bar->hide();
    formLink().onWriteConfirmed = [this](const QString& id, uint8_t, int) { writeConfirmed(id); };
    formLink().onFailed = [this](const QString& id, int, int, bool retry) {
        if (!retry)
            writeFailed(id);
    };
    // A link that went away takes its queued writes with it.
    connect(&ex, &TExchange::linkChanged, this, [this](bool on) {
        if (!on)
            pending_.clear();
    });
}

void TChannelForm::addFileActions()
{
    const auto file = [this](const char* name, const char* caption, QStyle::StandardPixmap icon) {
        const QString n = QString::fromLatin1(name);
        addBlockAction(
            n, QString::fromUtf8(caption), icon, [this, n] { emit actionRequested(n); }, {}, fileMenu());
    };
    file("aFileLoadParam", "Загрузить параметры из ZIP файла", QStyle::SP_DialogOpenButton);
    file("aFileSaveParam", "Сохранить параметры в ZIP файл", QStyle::SP_DialogSaveButton);
}

void TChannelForm::addReadWriteActions(
    TBlockId block, const QString& readCaption, const QString& writeCaption, std::function<void()> write)
{
    const TBlockDef& b = BLOCK(block);
    addBlockAction(
        QString::fromLatin1(b.readAction), readCaption, QStyle::SP_ArrowDown, [this, block] { readBlock(block); },
        [this] { return linked(); });
    addBlockAction(QString::fromLatin1(b.writeAction), writeCaption, QStyle::SP_ArrowUp, std::move(write),
        [this, block] { return ex_.canWrite(block); });
}

void TChannelForm::addTakeOutAction()
{
    addBlockAction(
        QStringLiteral("aVivod"), QStringLiteral("Вывести из работы"), QStyle::SP_MediaStop, [this] { ex_.aVivod(); },
        [this] { return ex_.ENABLED(QStringLiteral("aVivod")); });
}

void TChannelForm::sendBlock(TBlockId block, const QByteArray& payload)
{
    if (!writeBlock(block, payload))
        return;
    // The paged block is stored by the controller when its last page is confirmed.
    if (!BLOCK(block).paged)
        pending_[block].push_back(payload);
}

bool TChannelForm::writePending(TBlockId block) const
{
    const auto it = pending_.find(block);
    return it != pending_.end() && !it->second.empty();
}

void TChannelForm::writeConfirmed(const QString& id)
{
    const TBlockDef* b = BLOCK_BY_WRITE(id);
    if (!b || !writePending(b->id))
        return;
    std::deque<QByteArray>& q = pending_[b->id];
    const QByteArray written = q.front();
    q.pop_front();
    // What the terminal now holds is what the image keeps, for the archive and the listing.
    if (STORE_RECORD(
            ex_.image(), b->id, -1, reinterpret_cast<const uint8_t*>(written.constData()), int(written.size())))
        recordChanged(b->id, -1);
}

void TChannelForm::writeFailed(const QString& id)
{
    const TBlockDef* b = BLOCK_BY_WRITE(id);
    if (b && writePending(b->id))
        pending_[b->id].pop_front();
}
