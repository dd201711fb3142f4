// fuzz_taperom.cpp - the whole ROM build on an arbitrary tape: the first
// bytes choose the window (-o, -s), the field checksum (-c), the bit and
// address transforms (-r, -p) and the images (a HEX or raw pair, or one
// -w image of each format); the rest is the tape. The images go to a
// scratch folder, which must hold nothing but them after each run.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scratch_file.h"
#include "taperom.h"

constexpr size_t SETTINGS = 7;      // bytes of the input that choose the options
constexpr unsigned long MEMORY = 0100000;

static std::string &ScratchDir()
{
    static std::string dir;
    return dir;
}

static const char *const aImageNames[] = {"tape.bin", "lo.hex", "hi.hex", "lo.bin", "hi.bin",
                                          "w.mem", "w.mif", "w.coe", "w.bin"};

static void RemoveScratchDir()
{
    for (const char *pName : aImageNames) {
        unlink((ScratchDir() + "/" + pName).c_str());
    }
    rmdir(ScratchDir().c_str());
}

// The names in the scratch folder other than the tape: the images only,
// never a temporary left behind.
static bool OnlyImages()
{
    DIR *pDir = opendir(ScratchDir().c_str());
    if (pDir == nullptr) {
        return false;
    }
    bool fOnly = true;
    for (struct dirent *p; (p = readdir(pDir)) != nullptr;) {
        std::string name = p->d_name;
        fOnly = fOnly && (name[0] != '.' || name == "." || name == "..");
    }
    closedir(pDir);
    return fOnly;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cbData)
{
    if (cbData < SETTINGS) {
        return 0;
    }
    std::string &dir = ScratchDir();
    if (dir.empty()) {
        std::string pattern = ScratchTemplate("fuzz_taperom_XXXXXX");
        if (mkdtemp(&pattern[0]) == nullptr) {
            abort();
        }
        dir = pattern;
        atexit(RemoveScratchDir);
    }
    std::string tape = dir + "/tape.bin";
    FILE *f = fopen(tape.c_str(), "wb");
    if (f == nullptr) {
        abort();
    }
    fwrite(pData + SETTINGS, 1, cbData - SETTINGS, f);
    fclose(f);

    // Only options taperom accepts: a refused one ends the process.
    unsigned long nOffset = ((pData[0] << 8) | pData[1]) % MEMORY;
    unsigned long nSize = 1 + ((pData[2] << 8) | pData[3]) % (MEMORY - nOffset);
    unsigned nFormat = pData[4] % 6;
    std::vector<std::string> args = {"taperom", "-q"};
    char sz[32];
    snprintf(sz, sizeof sz, "-o%lo", nOffset);
    args.push_back(sz);
    snprintf(sz, sizeof sz, "-s%lo", nSize);
    args.push_back(sz);
    if ((pData[5] & 1) != 0) {
        snprintf(sz, sizeof sz, "-c%o", 1 + (pData[6] * 16u + (pData[5] >> 4)) % 07777);
        args.push_back(sz);
    }
    if (nFormat < 2) {
        if ((pData[5] & 2) != 0) {
            args.push_back("-r");
        }
        if ((pData[5] & 4) != 0) {
            args.push_back("-p");
        }
        args.push_back(tape);
        const char *pType = (nFormat == 0) ? ".hex" : ".bin";
        args.push_back(dir + "/lo" + pType);
        args.push_back(dir + "/hi" + pType);
    } else {
        static const char *const aTypes[] = {".mem", ".mif", ".coe", ".bin"};
        args.push_back("-w");
        args.push_back(tape);
        args.push_back(dir + "/w" + aTypes[nFormat - 2]);
    }
    std::vector<const char *> argv;
    for (const std::string &arg : args) {
        argv.push_back(arg.c_str());
    }
    argv.push_back(nullptr);
    RunTaperom(static_cast<int>(argv.size() - 1), argv.data());
    if (!OnlyImages()) {
        abort();    // a temporary outlived the run
    }
    return 0;
}
