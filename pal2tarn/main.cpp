// main.cpp - pal2tarn's entry point.
#include "pal2tarn.h"

int main(int argc, char **argv) { return RunPal2Tarn(argc, argv); }
