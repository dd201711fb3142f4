// main.cpp - entry point of the ROM image builder.
// The run itself lives in the driver, where the tests can reach it.
#include "taperom.h"

int main(int argc, char *argv[]) { return RunTaperom(argc, argv); }
