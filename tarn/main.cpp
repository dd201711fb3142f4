// main.cpp - entry of the assembler; the run itself lives in the driver.
#include "driver.h"

int main(int argc, char *argv[]) { return RunTarn(argc, argv); }
