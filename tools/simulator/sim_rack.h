#pragma once
// The interface blocks of the simulated rack: what each kind holds when it is
// fitted, built from the program's own records so that every window can show
// it, and how it behaves while it runs — its mode follows the control unit's
// work, idle and test commands, its error counters grow, a test register
// written in test mode moves its relays. Everything here works on a block's
// host RAM (its context from address 0) and settings; TSimTerminal keeps
// those memories and calls in at the few points where a block acts.
#include <QByteArray>
#include <QJsonObject>
#include <cstdint>
#include <optional>
#include <vector>

// A settings block of a rack block: its identifier (0; "БОИ": parts 0, 1, 2),
// bytes, and where its checksum word lies (-1: none).
struct TSimRackSettings {
    uint8_t ID = 0;
    QByteArray DATA;
    int KS_AT = -1;
};

// A fitted block's memories.
struct TSimRackContents {
    QByteArray CONTEXT; // host RAM from 0, as the block answers a context read
    std::vector<TSimRackSettings> SETTINGS;
    QByteArray DSP_RETR; // "БОИ": the retransmission words from DSP_BOI_RETR, two bytes each
};

// What a running block remembers between requests.
struct TSimRackLive {
    int BOI_SERVED = 0; // bytes of the "БОИ" part being read that were answered so far
};

// Faults of the rack blocks (0 switches one off).
struct TSimRackFaults {
    int BOI_SHORT_PART = 0;            // the first read of a "БОИ" part answers only this many bytes
    bool BOI_SHORT_THEN_EMPTY = false; //   and its continuation answers none
    int SETTINGS_LENGTH_DELTA = 0;     // settings reads of the other blocks answer this many bytes more (or fewer)
};
// The faults as the state file names them ("rack_faults": {"boi_short_part": 100, …}).
QJsonObject SIM_RACK_FAULTS_JSON(const TSimRackFaults& f);
bool SIM_RACK_FAULTS_FROM_JSON(const QJsonObject& o, TSimRackFaults* f);

// The memories of a block of kind `tip` in `slot`, with the firmware version
// and the mode it starts in; nothing for a kind the simulator does not model.
std::optional<TSimRackContents> SIM_RACK_BLOCK(uint8_t tip, int slot, uint8_t version, uint8_t mode);

// The control unit's work (1), idle (2) or test (4) command reaches the
// block: its mode follows, and leaving test releases what the test set.
void SIM_RACK_SET_MODE(uint8_t tip, QByteArray& ram, uint8_t mode);
// Before each context read: the error counters of "ЦК SDH" grow.
void SIM_RACK_TICK(uint8_t tip, QByteArray& ram);
// A control-register write (three bytes). In test mode the relays of "ВЫХ",
// "ВЫХ16" and "СИГН" follow the pressed buttons, and the test registers of
// the input blocks take the lists. False for a register of another length.
bool SIM_RACK_CONTROL(uint8_t tip, QByteArray& ram, const QByteArray& reg);

// The answer to a read of page `page` of a "БОИ" part of `part` bytes, `count`
// asked: a continuation (page ≥ 1) brings the bytes after those already
// answered, and the short-part faults cut the answers.
QByteArray SIM_BOI_PART_ANSWER(
    const QByteArray& part, int page, int count, TSimRackLive& live, const TSimRackFaults& faults);
// A settings answer of another block with the wrong-length fault applied:
// longer answers carry the block's further bytes (then zeros).
QByteArray SIM_RACK_SETTINGS_ANSWER(const QByteArray& block, int start, int count, const TSimRackFaults& faults);
