// scratch_file.h - the one scratch file a fuzzer hands its input through.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Writes the input to a file named after the template (its last
// cSuffix characters kept, e.g. ".hex"), made once per process.
inline const std::string &WriteScratch(const char *pTemplate, int cSuffix, const uint8_t *pData, size_t cbData)
{
    static std::string name;
    if (name.empty()) {
        std::string pattern = pTemplate;
        int fd = mkstemps(&pattern[0], cSuffix);
        if (fd < 0) {
            abort();
        }
        close(fd);
        name = pattern;
    }
    FILE *f = fopen(name.c_str(), "wb");
    if (f == nullptr) {
        abort();
    }
    fwrite(pData, 1, cbData, f);
    fclose(f);
    return name;
}
