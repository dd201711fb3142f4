// fuzz_hex.cpp - reads arbitrary text as an Intel HEX image.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scratch_file.h"

#include "romtools.h"

constexpr LONG IMAGE_BYTES = 4096;   // small, so out-of-range records are common

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cbData)
{
    const std::string &name = WriteScratch("fuzz_hex_XXXXXX.hex", 4, pData, cbData);

    std::vector<BYTE> image(IMAGE_BYTES + 1, 0xA5);
    LONG n = LoadHex(name.c_str(), image.data(), 0, IMAGE_BYTES);
    if (n < -1 || image[IMAGE_BYTES] != 0xA5) {
        abort();   // a result out of range, or a byte stored past the image
    }
    return 0;
}
