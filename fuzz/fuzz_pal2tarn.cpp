// fuzz_pal2tarn.cpp - arbitrary bytes as a PAL program: the conversion and
// the tarn source it writes must never crash, whatever the input.
#include "palasm.h"
#include "tarnwriter.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    std::string sSource(reinterpret_cast<const char *>(pData), nSize);
    ConvertPal(sSource);
    if (palReader.vecErrors.empty()) {
        std::string sTarn = WriteTarnSource("fuzz.pal");
        (void)sTarn;
    }
    return 0;
}
