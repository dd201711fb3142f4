// tape.cpp - placeholder until the tape writer lands.
#include "tape.h"
uint8_t abBinaryData[TAPE_BLOCK];
uint16_t cbBinaryData;
int16_t fdBinaryFile = -1;
uint16_t nLastBinaryAddress, nBinaryChecksum;
void PunchLeader() {}
void PunchField(unsigned) {}
void Punch(WORD, WORD) {}
void PunchChecksum() {}
void PutBinary(uint8_t) {}
void FlushBinary() {}
