// main.cpp - pal2tarn's entry point.
#include "pal2tarn.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    int nStatus = RunPal2Tarn(argc, argv);
#if !defined(__SANITIZE_ADDRESS__)
    // A finished conversion has written and committed its output: the
    // process ends without freeing its tables piece by piece (the system
    // takes the memory back whole). A failed run takes the ordinary exit,
    // whose handlers remove what it left. The sanitized build also ends
    // the ordinary way, so that its leak check still sees the tables.
    if (nStatus == 0) {
        fflush(stdout);
        fflush(stderr);
        std::_Exit(nStatus);
    }
#endif
    return nStatus;
}
