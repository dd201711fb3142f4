// fuzz_tarn.cpp - assembles an arbitrary source: both passes, the listing
// and the tape written to scratch files, every report included.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scratch_file.h"
#include "driver.h"
#include "listing.h"
#include "messages.h"
#include "symbols.h"

// The assembler keeps its records until it exits; a fuzzer runs it many
// times in one process, so it returns them after each run.
static void FreeRecords()
{
    for (uint32_t i = 0; i < nSymbolSlots; i++) {
        _SYMBOL *&pSym = Symbols[i];
        if (pSym == nullptr) {
            continue;
        }
        free(pSym->pFirstRef);
        if (pSym->Name != pSym->achKey) {
            free(pSym->Name);       // a name too long for its record
        }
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

// Sources are kept short, so that each run is quick.
constexpr size_t MAX_SOURCE = 1500;

// The scratch folder of the source and its outputs, removed with them when
// the fuzzer ends (its time is up: the exit handlers run).
static std::string &ScratchDir()
{
    static std::string dir;
    return dir;
}

static void RemoveScratchDir()
{
    const std::string &dir = ScratchDir();
    for (const char *pName : {"/input.trn", "/input.lst", "/input.bin"}) {
        unlink((dir + pName).c_str());
    }
    rmdir(dir.c_str());
}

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
    std::string &dir = ScratchDir();
    if (dir.empty()) {
        std::string pattern = ScratchTemplate("fuzz_tarn_XXXXXX");
        const char *p = mkdtemp(&pattern[0]);
        if (p == nullptr) {
            abort();
        }
        dir = p;
        atexit(RemoveScratchDir);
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
    // An assembly fails exactly when it counted errors, and every letter
    // it counted is shown on a row.
    int nStatus = RunTarn(6, argv);
    if (nStatus != (nErrorCount > 0 ? 1 : 0) || nLettersShown != nErrorCount) {
        abort();
    }
    FreeRecords();
    return 0;
}
