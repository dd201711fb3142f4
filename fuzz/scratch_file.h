// scratch_file.h - the one scratch file a fuzzer hands its input through,
// removed when the fuzzer ends.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A scratch path of the given base name ("fuzz_tape_XXXXXX") in TMPDIR,
// or in /tmp.
inline std::string ScratchTemplate(const char *pBase)
{
    const char *pDir = getenv("TMPDIR");
    return std::string((pDir != nullptr && pDir[0] != '\0') ? pDir : "/tmp") + "/" + pBase;
}

inline std::string &ScratchName()
{
    static std::string name;
    return name;
}

// The fuzzer's normal end (its time is up) runs the exit handlers.
inline void RemoveScratch()
{
    unlink(ScratchName().c_str());
}

// Writes the input to a file named after the template (its last
// cSuffix characters kept, e.g. ".hex") in the scratch directory, made
// once per process and removed when the process ends.
inline const std::string &WriteScratch(const char *pTemplate, int cSuffix, const uint8_t *pData, size_t cbData)
{
    std::string &name = ScratchName();
    if (name.empty()) {
        std::string pattern = ScratchTemplate(pTemplate);
        int fd = mkstemps(&pattern[0], cSuffix);
        if (fd < 0) {
            abort();
        }
        close(fd);
        name = pattern;
        atexit(RemoveScratch);
    }
    FILE *f = fopen(name.c_str(), "wb");
    if (f == nullptr) {
        abort();
    }
    fwrite(pData, 1, cbData, f);
    fclose(f);
    return name;
}
