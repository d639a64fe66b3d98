#pragma once
// The optical and digital channel windows: "ОК ПРМ" and "ЦК ПРМ" (the
// switch-on delay and the command mask groups of their block), "ОК ПРД" and
// "ЦК ПРД" (two pages, each reading and writing its own block: the mask
// groups of parallel transmission on "Парал. передача", the serial block on
// "Послед, передача"). The rules are the editors' (modules/ok_editor.h,
// modules/dk_editor.h); the two kinds of each differ only in their block and
// the number of groups.
#include "modules/dk_editor.h"
#include "modules/ok_editor.h"
#include "modules/windows/channel_controls.h"
#include "modules/windows/channel_form.h"

class QLineEdit;
class QTabWidget;
class TDeviceImage;

// A receiver window: switch-on delay and mask groups of one block.
template <class Editor>
class TMaskReceiverForm : public TChannelForm {
public:
    using Record = typename Editor::Record;
    using State = decltype(Editor::unpack(std::declval<const Record&>()));

    QList<TBlockId> openReads() const override { return {block_}; }
    void showStored() override { REFRESH_PARAM(); }
    void recordChanged(TBlockId block, int slot) override;

    // The stored block into the controls.
    void REFRESH_PARAM();
    // The controls into a copy of the stored block and its bytes; the image is
    // not changed (it takes the block when the terminal has confirmed it).
    TPackResult READ_PARAM(QByteArray& buf) const;
    State controls() const;

protected:
    TMaskReceiverForm(TExchange& ex, TFormId form, TBlockId block, Record TDeviceImage::*record, const QString& caption,
        const QString& closeName, const QString& prefix);

private:
    TBlockId block_;
    Record TDeviceImage::*record_;
    State shown_{};
    QLineEdit* edDelayOnPa_ = nullptr;
    TMaskPairsPanel* groups_ = nullptr;
};

// A transmitter window: page 0 the mask groups of parallel transmission,
// page 1 the serial block.
template <class Editor>
class TMaskTransmitterForm : public TChannelForm {
public:
    using Record = typename Editor::Record;
    using State = decltype(Editor::unpack(std::declval<const Record&>()));

    // The block of the page shown.
    QList<TBlockId> openReads() const override { return {currentPage() == 0 ? parallel_ : serial_}; }
    void showStored() override;
    void recordChanged(TBlockId block, int slot) override;

    // page 0: the parallel block, 1: the serial block.
    void REFRESH_PARAM(int page);
    TPackResult READ_PARAM(QByteArray& buf, int page) const;
    State parallelControls() const;
    TSerPrdState serialControls() const;

    int currentPage() const;
    void setCurrentPage(int page);

protected:
    TMaskTransmitterForm(TExchange& ex, TFormId form, TBlockId parallel, Record TDeviceImage::*parallelRecord,
        TBlockId serial, TParamSerPrd TDeviceImage::*serialRecord, const QString& caption, const QString& closeName,
        const QString& prefix);

private:
    // PageControl1Change: the page's actions shown, its block read.
    void pageChanged(int page);
    void updatePageActions();

    TBlockId parallel_;
    Record TDeviceImage::*parallelRecord_;
    TBlockId serial_;
    TParamSerPrd TDeviceImage::*serialRecord_;
    QTabWidget* PageControl1 = nullptr;
    TMaskPairsPanel* groups_ = nullptr;
    TSerPrdPanel* serialPage_ = nullptr;
};

// "ОК ПРМ": commands received over ОК1 and those of the second optical transmitter.
class Tok_in_form : public TMaskReceiverForm<TOkPrmEditor> {
public:
    explicit Tok_in_form(TExchange& ex);
};

// "ОК ПРД".
class Tok_out_form : public TMaskTransmitterForm<TOkPrdEditor> {
public:
    explicit Tok_out_form(TExchange& ex);
};

// "ЦК ПРМ": the digital channel's commands and those of ports 1…4.
class Tdk_in_form : public TMaskReceiverForm<TDkPrmEditor> {
public:
    explicit Tdk_in_form(TExchange& ex);
};

// "ЦК ПРД".
class Tdk_out_form : public TMaskTransmitterForm<TDkPrdEditor> {
public:
    explicit Tdk_out_form(TExchange& ex);
};
