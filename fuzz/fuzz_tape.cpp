// fuzz_tape.cpp - loads an arbitrary tape image into the 32K-word memory.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scratch_file.h"

#include "pdpfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cbData)
{
    const std::string &name = WriteScratch("fuzz_tape_XXXXXX", 0, pData, cbData);

    std::vector<WORD> memory(MEMORY_WORDS);
    LoadPDP(name.c_str(), memory.data(), MEMORY_WORDS);
    for (WORD w : memory) {
        if (w > 07777) {
            abort();   // the loader stores 12-bit words only
        }
    }
    return 0;
}
