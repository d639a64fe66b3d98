#pragma once
// The terminal simulator's device model: a coherent terminal with its control
// unit, front panel, auxiliary command module and the interface blocks of its
// rack, each station with its own memories, answering request frames exactly
// as the terminal does. It knows nothing of sockets: handleFrame takes one
// request frame and returns the answer bytes (empty for silence), so tests run
// it directly and the servers of sim_server.h put it on a line.
//
// What each station holds:
//   host RAM    - 64 KiB addressed page × 256 + offset (functions 73 read, 67 write);
//   settings    - blocks by block identifier, 128-byte pages addressed
//                 page × 256 + identifier (74 read, 68 write); a written block is
//                 stored only when its checksum word is right;
//   DSP memory  - 64 K words addressed by word (70 read, 64 write);
//   the journal - front panel only, read packet by packet (75).
// A write is acknowledged by an answer with data length 0. A write that is
// refused (wrong checksum word, a clock that is no date, a malformed command)
// gets no answer at all, so the master repeats it and finally reports the
// failure; the reason goes to the log.
#include "exchange/catalogue.h"
#include "model/clock.h"
#include "sim_analysis.h"
#include "sim_bmk.h"
#include "sim_hostile.h"
#include "sim_rack.h"
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

struct TSimRequest;

// A request as the fault settings name it.
struct TSimRequestKey {
    uint8_t STATION = 0;
    uint8_t FUNC = 0;
    uint16_t START = 0;
    friend bool operator==(const TSimRequestKey&, const TSimRequestKey&) = default;
};

// Faults the simulator injects on purpose; 0 switches one off. The model
// applies the silences, checksums, oversize answers and stray bytes; the line
// servers apply the pieces, their pauses and the dropped connection.
struct TSimFaults {
    int SILENCE_EVERY = 0;                       // every Nth request gets no answer
    int LOSE_BURST = 0;                          // after every LOSE_PERIOD answered requests,
    int LOSE_PERIOD = 0;                         //   this many in a row get no answer
    std::optional<TSimRequestKey> SILENCE_REQ{}; // this request never gets an answer
    int BAD_CRC_EVERY = 0;                       // every Nth answer carries a wrong checksum
    int OVERSIZE_EVERY = 0;                      // every Nth answer announces and sends more data
    int OVERSIZE_EXTRA = 16;                     //   this many bytes more than asked
    int STRAY_BYTES = 0;                         // junk bytes sent before every answer
    int CHUNK_SIZE = 0;                          // answers written in pieces of this many bytes
    int CHUNK_DELAY_MS = 0;                      //   with this pause between pieces
    int DROP_AFTER = 0;                          // close the connection after N requests
    TSimRackFaults RACK{};                       // faults of the rack's interface blocks (sim_rack.h)
    TSimHostile HOSTILE{};                       // spoilt answers drawn from a seed (sim_hostile.h)
};

// One entry of the terminal's journal, before encoding.
struct TSimEvent {
    qint64 TIME_MS = 0; // terminal time, milliseconds since 1970 (wall clock, no zone)
    uint8_t SOURCE = 0;
    uint8_t TIP = 0;
    uint8_t CODE = 0;
    uint8_t DATA = 0;
    QByteArray EXTRA; // additional data bytes (at most 10)
};

class TSimTerminal {
public:
    // Milliseconds since 1970; the simulator's only notion of passing time.
    using TTimeSource = std::function<qint64()>;

    // now: the time source (the system clock when empty). terminalStartMs: the
    // terminal's own clock at creation, as wall-clock milliseconds since 1970
    // (taken from the time source when 0).
    explicit TSimTerminal(TTimeSource now = {}, qint64 terminalStartMs = 0);

    // One request frame in, the answer bytes out (empty: the terminal stays silent).
    QByteArray handleFrame(const QByteArray& frame);

    // The faults to inject; "every Nth" counts from this call on.
    void setFaults(const TSimFaults& faults);
    const TSimFaults& faults() const { return faults_; }
    // Every fault off from now on; the next answer is logged with the time
    // since, which tells how soon a client is served again.
    void stopFaults();
    // Where the model reports what it refuses or injects (stderr in the program).
    void setLog(std::function<void(const QString&)> log) { log_ = std::move(log); }
    // A line of the servers' own (a dropped connection, a client back).
    void note(const QString& text) const { log(text); }

    // The auxiliary module: its firmware, the kinds fitted in and configured
    // for its slots, and each block's software (rebuilds the module's contents).
    void setBmk(const TSimBmkConfig& config);
    const TSimBmkConfig& bmk() const { return bmk_; }

    // Fits a block of the given kind into a rack slot 0…7 (0 empties it). The
    // terminal's formulars and the configured formulars of its settings follow.
    void setSlot(int slot, uint8_t tip);
    uint8_t slot(int slot) const;

    // Appends a journal entry (the time is the terminal's clock when 0).
    void addEvent(TSimEvent e);
    const std::vector<TSimEvent>& events() const { return events_; }
    // The journal as the terminal sends it.
    const QByteArray& journalBytes() const { return journal_; }
    // Events are generated every this many milliseconds of terminal time (0: never).
    void setEventPeriod(int ms) { eventPeriodMs_ = ms; }

    // The terminal's clock now.
    TClock clock() const;
    qint64 terminalTimeMs() const;
    // Mode byte of each service (TContext MODE order: ПА ПРД, ПА ПРМ, РЗ, КД, control).
    std::array<uint8_t, 5> modes(uint8_t station = STATION_BU) const;
    // Stored bytes, for tests and the dump: a whole settings block, or RAM.
    QByteArray block(uint8_t station, uint8_t blockId) const;
    QByteArray ram(uint8_t station, uint16_t start, int count) const;
    bool hasStation(uint8_t station) const { return stations_.count(station) != 0; }
    // Requests received since creation.
    int requests() const { return requests_; }
    // Since the faults were set: answers sent (spoilt or not) and faults
    // injected (silences, wrong checksums, oversize and spoilt answers).
    int answers() const { return faultAnswers_; }
    int faultsInjected() const { return injected_; }
    const TSimHostileLine& hostile() const { return hostile_; }
    // Older voice-channel firmware: the receiver block is answered with 109
    // bytes and the transmitter block with 144 (no commands 33…64). Also the
    // state file's "older_channel_firmware".
    void setOlderChannelFirmware(bool on) { olderChannelFirmware_ = on; }
    bool olderChannelFirmware() const { return olderChannelFirmware_; }

    // The signal processors' recorder, detector levels, test registers and
    // link counters (sim_analysis.h): readiness delays and the stripe fault.
    TSimAnalysis& analysis() { return analysis_; }

    // State files: the memories, the rack and the journal.
    QJsonObject saveState() const;
    bool loadState(const QJsonObject& state, QString* error);

private:
    struct TBlock {
        QByteArray DATA;
        int KS_AT = -1; // offset of the checksum word; -1: the block has none
    };
    struct TStation {
        QByteArray RAM; // 65536 bytes
        std::map<uint8_t, TBlock> EEPROM;
        QByteArray DSP;                     // 131072 bytes (65536 words); empty when the unit has no DSP
        std::map<uint8_t, QByteArray> COEF; // amplifier coefficients by read function
        QByteArray CONTROL_REG;             // last control register written
        uint8_t TIP = 0;                    // kind of interface block (0: a unit)
        TSimRackLive RACK;                  // what a rack block remembers between requests
    };
    // A paged block being written: pages gather here until the block is whole.
    struct TPagedWrite {
        QByteArray DATA;
        int RECEIVED = 0;
    };

    void buildTerminal();
    void buildRackStation(int slot, uint8_t tip);
    void buildBmk();
    void buildBmkStation(int slot);
    void writeFormulars();
    void setBlock(TStation& st, uint8_t id, QByteArray data, int ksAt);

    std::optional<QByteArray> serve(const TSimRequest& r);
    std::optional<QByteArray> readRam(TStation& st, const TSimRequest& r);
    std::optional<QByteArray> writeRam(TStation& st, const TSimRequest& r);
    std::optional<QByteArray> readEeprom(TStation& st, const TSimRequest& r);
    std::optional<QByteArray> writeEeprom(TStation& st, const TSimRequest& r);
    std::optional<QByteArray> readBoiPart(TStation& st, const TSimRequest& r);
    std::optional<QByteArray> writeBoiPart(TStation& st, const TSimRequest& r);
    std::optional<QByteArray> writePaged(TStation& st, uint8_t id, int page, const QByteArray& data);
    std::optional<QByteArray> readDsp(TStation& st, const TSimRequest& r);
    std::optional<QByteArray> writeDsp(TStation& st, const TSimRequest& r);
    std::optional<QByteArray> setModes(TStation& st, const TSimRequest& r);
    std::optional<QByteArray> readEvents(const TSimRequest& r);
    std::optional<QByteArray> writeEventTail(const TSimRequest& r);
    void refreshRam(uint8_t station, TStation& st);
    void makeEvent(qint64 t);
    void generateEvents();
    void setClock(qint64 terminalMs);
    void log(const QString& text) const;

    TTimeSource now_;
    qint64 clockBaseMs_ = 0; // terminal time at sourceAtBase_
    qint64 sourceAtBase_ = 0;
    qint64 startSourceMs_ = 0; // time source at creation (operating hours)
    std::map<uint8_t, TStation> stations_;
    std::array<uint8_t, 8> slots_{};
    TSimBmkConfig bmk_;
    std::map<uint8_t, TPagedWrite> paged_;
    TSimFaults faults_;
    std::function<void(const QString&)> log_;

    // Journal: the entries, their encoded bytes, and the reader's position.
    std::vector<TSimEvent> events_;
    QByteArray journal_;
    qint64 lastEventMs_ = 0;
    int cursor_ = 0;                  // first byte not yet confirmed read
    std::optional<uint16_t> lastSeq_; // sequence number of the packet last sent
    int lastPacket_ = 0;              // its length
    int eventPeriodMs_ = 3000;
    qint64 nextEventMs_ = 0;
    int eventCycle_ = 0;
    int eventNumber_ = 0;
    TSimAnalysis analysis_;

    bool olderChannelFirmware_ = false;
    uint8_t rackFirmware_ = 15;             // the rack blocks' firmware in tenths (1.5)
    int requests_ = 0;                      // since creation
    int faultRequests_ = 0;                 // requests and answers since the faults were set
    std::optional<qint64> faultsStoppedMs_; // when stopFaults() was called, until the next answer
    bool hostileStopped_ = false;           // stopFaults(): no more spoilt answers
    int faultAnswers_ = 0;
    int injected_ = 0;
    TSimHostileLine hostile_;
};
