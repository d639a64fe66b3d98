#pragma once
// The recorder's settings dialog without its widgets: the catalogue of
// signals the beams can record (grouped as the signal-choice dialog lists
// them), the dialog's nine slots (eight beams, slot i in view i div 2 and
// curve i mod 2, and the trigger channel), the rules that follow a choice,
// and the order and beams built from the slots when they are accepted.
#include "analysis/osc_files.h"
#include "analysis/osc_recorder.h"

#include <QString>
#include <vector>

// One signal of the catalogue: its address, the short name the beam takes
// and the long text the list shows.
struct TAddrFlt {
    int32_t ADDR = 0;
    QString NAME;
    QString TEXT;
};
struct TSignalGroup {
    QString caption;
    std::vector<TAddrFlt> entries;
};
inline constexpr int MAX_GROUP_ENTRIES = 80;
// The receiver's and transmitter's five groups, and the auxiliary receiver's three.
const std::vector<TSignalGroup>& SIGNAL_GROUPS(TOscKind kind);

inline const QString SET_LUTCH_CAPTION = QStringLiteral("Диалог настройки фильтра для луча");
inline const QString SET_OSC_CAPTION = QStringLiteral("Настройка каналов");
inline const QStringList SYNC_MODE_ITEMS = {
    QStringLiteral("Автоматически"), QStringLiteral("По фронту"), QStringLiteral("По спаду")};

class TSetOscModel {
public:
    explicit TSetOscModel(const TOscProfile& p);

    TOscBeams cells{}; // 0…7 the beam slots, 8 the trigger channel
    int mode = 0;      // index of "Режим синхронизации:"; -1 none chosen
    QString threshold = QStringLiteral("1000");
    int div = 1;   // "Коэфф. прореживания:"
    int count = 0; // "Количество каналов:"
    int size = 0;  // "Размер осц. без предистории, слов:"

    int filled() const;
    // "Отменить" and opening: the slots, trigger and numbers of the window's
    // order and beams; empty slots keep their colours.
    void loadFrom(const TOscRecorder& r);
    // A choice in the signal dialog for slot 0…8 (nullptr: empty). A beam
    // slot without a colour takes its default colour; the channel count
    // and the size follow the filled slots.
    void choose(int slot, const TAddrFlt* entry);
    void setColor(int slot, TBgr color);
    // "Очистить": every beam slot emptied, colours kept.
    void clear();

    // "Принять": refused (nothing changes) when the threshold is not a whole
    // number 0…65535; with no filled slot nothing is taken (false). Otherwise the
    // recorder gets the order and the beams.
    struct TAccept {
        bool taken = false;
        QString refusal; // the refusal's text, naming the field and its range
    };
    TAccept accept(TOscRecorder& r) const;
    // The refusal "Принять" would give (empty: none), without taking anything.
    QString check() const;

    // The settings file of the dialog's load and save buttons.
    TOscSettingsFile toFile() const;
    void fromFile(const TOscSettingsFile& f);

private:
    void followSlots();
    const TOscProfile& p_;
};

// The slot's text in the grid: the beam's name, empty for an empty slot.
QString SLOT_TEXT(const TRegistrator_luch& b);
