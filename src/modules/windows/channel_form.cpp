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
    // The record takes the payload when the terminal confirms it (the controller).
    writeBlock(block, payload);
}
