/*
 * Fills a TFraming for the link; modes other than IOSTANDART keep the struct's defaults and just
 * get the word-table checksum step.
 */
#include "link/framing.h"

#include "link/crc16.h"

TFraming FRAMING_FOR(TMode_io mode, uint8_t addressBytes, uint8_t countBytes)
{
    TFraming f;
    f.ADDRESS_BYTES = addressBytes;
    f.COUNT_BYTES = countBytes;
    if (mode == IOSTANDART) {
        f.CRC_STEP = CRC16_SPLIT_UPDATE;
        f.ECHO_CODES = true;
        f.KS_LOW_FIRST = true;
        f.KS_COMPLEMENTED = false;
    } else {
        f.CRC_STEP = CRC16_UPDATE;
    }
    return f;
}
