// fuzz_tarn.cpp - assembles an arbitrary source: both passes, the listing
// and the tape written to scratch files, every report included.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "listing.h"
#include "messages.h"
#include "symbols.h"

// The assembler keeps its records until it exits; a fuzzer runs it many
// times in one process, so it returns them after each run.
static void FreeRecords()
{
    for (_SYMBOL *&pSym : Symbols) {
        if (pSym == nullptr) {
            continue;
        }
        free(pSym->pFirstRef);
        free(pSym->Name);
        free(pSym);
        pSym = nullptr;
    }
    for (_TOC *pEntry = pFirstTOC; pEntry != nullptr;) {
        _TOC *pNext = pEntry->pNext;
        free(pEntry->pTitle);
        free(pEntry);
        pEntry = pNext;
    }
    pFirstTOC = pLastTOC = nullptr;
}

// A source short enough that it cannot fill the 1039-slot symbol table
// (every name takes at least two characters), whose fatal exit is a
// specified outcome, not a fault.
constexpr size_t MAX_SOURCE = 1500;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cbData)
{
    if (cbData > MAX_SOURCE) {
        return 0;
    }
    // An .INCLUDE of an output ends the run, as specified, and so may one
    // of a large file elsewhere (a full symbol table). Included files stay
    // in the scratch directory, where only the source can be named: the
    // outputs' names hold "lst" and "bin", other directories a slash.
    std::string upper(reinterpret_cast<const char *>(pData), cbData);
    for (char &ch : upper) {
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    }
    if (upper.find("INCLUDE") != std::string::npos &&
        (upper.find("LST") != std::string::npos || upper.find("BIN") != std::string::npos ||
         upper.find('/') != std::string::npos)) {
        return 0;
    }
    static std::string dir;
    if (dir.empty()) {
        char szTemplate[] = "/tmp/fuzz_tarn_XXXXXX";
        const char *p = mkdtemp(szTemplate);
        if (p == nullptr) {
            abort();
        }
        dir = p;
    }
    std::string source = dir + "/input.trn";
    std::string listing = dir + "/input.lst";
    std::string tape = dir + "/input.bin";
    FILE *f = fopen(source.c_str(), "wb");
    if (f == nullptr) {
        abort();
    }
    fwrite(pData, 1, cbData, f);
    fclose(f);

    char *argv[] = {const_cast<char *>("tarn"), const_cast<char *>("-l"), &listing[0],
                    const_cast<char *>("-b"), &tape[0], &source[0], nullptr};
    // An assembly fails exactly when it counted errors.
    int nStatus = RunTarn(6, argv);
    if (nStatus != (nErrorCount > 0 ? 1 : 0)) {
        abort();
    }
    FreeRecords();
    return 0;
}
