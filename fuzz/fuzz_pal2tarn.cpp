// fuzz_pal2tarn.cpp - arbitrary bytes as a PAL program, through the whole
// run: the source read from a scratch file, converted, and the tarn source
// written beside it. Nothing may crash, and a run either succeeds with the
// output in place or fails with none, never a temporary left.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pal2tarn.h"
#include "scratch_file.h"

static std::string &ScratchDir()
{
    static std::string dir;
    return dir;
}

static void RemoveScratchDir()
{
    unlink((ScratchDir() + "/prog.pal").c_str());
    unlink((ScratchDir() + "/prog.trn").c_str());
    rmdir(ScratchDir().c_str());
}

// How many names the scratch folder holds besides . and ..
static int CountNames()
{
    DIR *pDir = opendir(ScratchDir().c_str());
    if (pDir == nullptr) {
        abort();
    }
    int n = 0;
    for (struct dirent *p; (p = readdir(pDir)) != nullptr;) {
        std::string name = p->d_name;
        n += (name != "." && name != "..") ? 1 : 0;
    }
    closedir(pDir);
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    std::string &dir = ScratchDir();
    if (dir.empty()) {
        std::string pattern = ScratchTemplate("fuzz_pal2tarn_XXXXXX");
        if (mkdtemp(&pattern[0]) == nullptr) {
            abort();
        }
        dir = pattern;
        atexit(RemoveScratchDir);
    }
    std::string source = dir + "/prog.pal";
    std::string output = dir + "/prog.trn";
    FILE *f = fopen(source.c_str(), "wb");
    if (f == nullptr) {
        abort();
    }
    fwrite(pData, 1, nSize, f);
    fclose(f);
    unlink(output.c_str());

    char *argv[] = {const_cast<char *>("pal2tarn"), const_cast<char *>("-o"), &output[0], &source[0], nullptr};
    int nStatus = RunPal2Tarn(4, argv);
    struct stat st;
    bool fOutput = stat(output.c_str(), &st) == 0;
    if (fOutput != (nStatus == 0) || CountNames() != (fOutput ? 2 : 1)) {
        abort();
    }
    return 0;
}
