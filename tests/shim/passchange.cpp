// passchange.cpp - a preloaded stand-in for fseek(3) that rewrites a file
// in place the first time the source is rewound, as an editor saving
// during a build would between an assembler's passes:
//   PASSCHANGE_FILE  the file rewritten (the same file, its inode kept)
//   PASSCHANGE_FROM  the file whose bytes it gets
// Every seek then goes on to the real fseek.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

typedef int (*FSEEK_FUNCTION)(FILE *, long, int);

bool fChanged;

void Rewrite()
{
    const char *pFile = getenv("PASSCHANGE_FILE");
    const char *pFrom = getenv("PASSCHANGE_FROM");
    if (pFile == nullptr || pFrom == nullptr) {
        return;
    }
    int fdFrom = open(pFrom, O_RDONLY);
    int fdTo = open(pFile, O_WRONLY | O_TRUNC);
    if (fdFrom < 0 || fdTo < 0) {
        abort();
    }
    char ab[4096];
    for (ssize_t cb; (cb = read(fdFrom, ab, sizeof ab)) > 0;) {
        if (write(fdTo, ab, static_cast<size_t>(cb)) != cb) {
            abort();
        }
    }
    close(fdFrom);
    close(fdTo);
}

}  // namespace

extern "C" int fseek(FILE *pFile, long nOffset, int nWhence)
{
    static FSEEK_FUNCTION pRealFseek = reinterpret_cast<FSEEK_FUNCTION>(dlsym(RTLD_NEXT, "fseek"));
    if (!fChanged) {
        fChanged = true;
        Rewrite();
    }
    return pRealFseek(pFile, nOffset, nWhence);
}
