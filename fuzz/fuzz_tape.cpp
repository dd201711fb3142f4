// fuzz_tape.cpp - loads an arbitrary tape image into the 32K-word memory.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pdpfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cbData)
{
    static std::string name;
    if (name.empty()) {
        char szTemplate[] = "/tmp/fuzz_tape_XXXXXX";
        int fd = mkstemp(szTemplate);
        if (fd < 0) {
            abort();
        }
        close(fd);
        name = szTemplate;
    }
    FILE *f = fopen(name.c_str(), "wb");
    if (f == nullptr) {
        abort();
    }
    fwrite(pData, 1, cbData, f);
    fclose(f);

    std::vector<WORD> memory(MEMORY_WORDS);
    LoadPDP(name.c_str(), memory.data(), MEMORY_WORDS);
    for (WORD w : memory) {
        if (w > 07777) {
            abort();   // the loader stores 12-bit words only
        }
    }
    return 0;
}
