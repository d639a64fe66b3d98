#pragma once
// The frame of the eight channel module windows: the block-window frame with
// the file commands, the read and write actions of a block, "Вывести из
// работы", and the record kept in the image once the terminal has confirmed
// a write (the controller's). Its controls are in channel_controls.h.
//
// This header stays clear of the editors' headers: it is compiled by moc
// together with every other window of the program.
#include "exchange/windows/block_form.h"

#include <QByteArray>
#include <deque>
#include <functional>
#include <map>

class TChannelForm : public TBlockForm {
    Q_OBJECT
public:
    TChannelForm(
        TExchange& ex, TFormId form, const QString& caption, const QString& closeName, QWidget* parent = nullptr);

signals:
    // A file command of the tool bar ("aFileLoadParam", "aFileSaveParam"),
    // carried out by the main window.
    void actionRequested(const QString& name);

protected:
    // "Загрузить параметры из ZIP файла" and "Сохранить параметры в ZIP файл" in "Файл".
    void addFileActions();
    // The block's read and write actions (named as in the table of blocks);
    // write packs the controls and sends them (sendBlock).
    void addReadWriteActions(
        TBlockId block, const QString& readCaption, const QString& writeCaption, std::function<void()> write);
    // "Вывести из работы", as on the main window: a write needs the terminal
    // out of work, and the window offers the way there.
    void addTakeOutAction();
    // Packs through `pack` (QByteArray& → nothing or a refusal): a refusal
    // goes to panel 0 and nothing is sent; otherwise the payload is written.
    template <class Pack>
    void sendPacked(TBlockId block, Pack pack)
    {
        QByteArray payload;
        if (const auto refused = pack(payload)) {
            showRefusal(*refused);
            return;
        }
        sendBlock(block, payload);
    }
    // Writes a packed block (the take-out rule and the pages are the
    // controller's; so is the record, which takes the payload once the
    // terminal has confirmed it).
    void sendBlock(TBlockId block, const QByteArray& payload);
};
