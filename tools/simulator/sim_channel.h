#pragma once
// What the simulated control unit holds for its channel modules: the
// settings blocks of the voice, optical and digital channels, the input
// module and the communication service, and the live records of the voice
// channel and the low-frequency link. Every value is one a window can show:
// valid coding variants with their frequency plans, thresholds of −3/0/+6 dB,
// delays within range and masks.
//
// Older firmware of the voice channel answers its blocks without the long
// commands 33…64: 109 bytes of the receiver block, 144 of the transmitter's.
#include "model/records_channel.h"
#include <QByteArray>
#include <cstdint>

TParamTchPrm simParamTchPrm(); // variant 1 (code 0), commands 1…16
TParamTchPrd simParamTchPrd(); // variant 1 (code 0) with its plan
TParamOKPrm simParamOKPrm();
TParamOKPrd simParamOKPrd();
TParamSerPrd simParamOkSerPrd(); // serial transmission
TParamSerPrd simParamDsSerPrd(); // parallel transmission
TParamDSPrm simParamDSPrm();
TParamDSPrd simParamDSPrd();
TParamVh simParamVh();
TParamKd simParamKd();
TContextPRM simContextPrm();
TContextPRD simContextPrd();
// The link counters of the control unit, or of the auxiliary module (which
// has no counters of the control unit's own).
TContext_nchs simNchs(bool auxiliaryModule);

// The answer of older firmware to a read of the control unit's settings
// block `id`, page `page`: the voice blocks end where their KS word ends.
QByteArray simOlderFirmwareAnswer(uint8_t id, int page, const QByteArray& answer);
