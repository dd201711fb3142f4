// Owns the test tool that reads a binary loader tape into a 32K-word image
// and prints every loaded word, so that two tapes can be compared.
//
//   tapedump TAPE
//
// Prints "FADDR WORD" (five and four octal digits, field and address, then
// the word) for each location the tape loaded, in address order. A word
// loaded twice keeps the later value, as on a real load. Exit status 1
// (with a line on standard error) for a checksum that does not match, a
// stray frame, a broken two-frame item, a tape cut before its trailer or a
// file that cannot be read.
#include <cstdint>
#include <cstdio>

namespace {

const int kFieldWords = 010000;
const int kMemoryWords = 8 * kFieldWords;

uint16_t awMemory[kMemoryWords];
bool afLoaded[kMemoryWords];

// The last two-frame item of a segment is its checksum, so a data word is
// only stored once the next two-frame item shows it was not the last one.
struct Reader {
    const char *lpszName;
    unsigned nField = 0;
    unsigned nAddress = 0;
    unsigned nSum = 0;        // frames counted so far, held word excluded
    unsigned nSumHeld = 0;    // the sum before the held word's frames
    bool fHeld = false;
    unsigned nHeldAt = 0;
    unsigned wHeld = 0;
    bool fBody = false;       // inside a segment: a two-frame item was read
    int nSegments = 0;
    int nErrors = 0;
};

void StoreHeld(Reader &r)
{
    if (!r.fHeld)
        return;
    awMemory[r.nHeldAt] = (uint16_t)r.wHeld;
    afLoaded[r.nHeldAt] = true;
    r.fHeld = false;
}

// A leader or trailer frame after a body closes the segment: the held
// word is its checksum. The next segment starts again at field 0.
void EndSegment(Reader &r)
{
    if (!r.fHeld) {
        fprintf(stderr, "%s: segment without checksum\n", r.lpszName);
        r.nErrors++;
    } else if ((r.nSumHeld & 07777) != r.wHeld) {
        fprintf(stderr, "%s: checksum %04o, tape says %04o\n", r.lpszName,
                r.nSumHeld & 07777, r.wHeld);
        r.nErrors++;
    }
    r.nSegments++;
    r.fBody = r.fHeld = false;
    r.nSum = 0;
    r.nField = 0;
    r.nAddress = 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: tapedump TAPE\n");
        return 1;
    }
    Reader r;
    r.lpszName = argv[1];
    FILE *pIn = fopen(r.lpszName, "rb");
    if (pIn == nullptr) {
        fprintf(stderr, "%s: cannot open\n", r.lpszName);
        return 1;
    }
    int ch;
    while ((ch = fgetc(pIn)) != EOF) {
        if (ch & 0200) {
            if (ch == 0200) {
                if (r.fBody)
                    EndSegment(r);
            } else if ((ch & 0300) == 0300) {
                r.nField = (unsigned)(ch >> 3) & 7;
            } else {
                fprintf(stderr, "%s: stray frame %03o\n", r.lpszName, (unsigned)ch);
                r.nErrors++;
            }
            continue;
        }
        int ch2 = fgetc(pIn);
        if (ch2 == EOF || (ch2 & 0300) != 0) {
            fprintf(stderr, "%s: broken two-frame item\n", r.lpszName);
            r.nErrors++;
            break;
        }
        r.fBody = true;
        StoreHeld(r);
        r.nSumHeld = r.nSum;
        r.nSum += (unsigned)ch + (unsigned)ch2;
        unsigned nValue = ((unsigned)(ch & 077) << 6) | (unsigned)ch2;
        if (ch & 0100) {
            r.nAddress = nValue;
        } else {
            r.fHeld = true;
            r.wHeld = nValue;
            r.nHeldAt = r.nField * kFieldWords + r.nAddress;
            r.nAddress = (r.nAddress + 1) & 07777;
        }
    }
    bool fReadError = ferror(pIn) != 0;
    fclose(pIn);
    if (fReadError) {
        fprintf(stderr, "%s: read error\n", r.lpszName);
        return 1;
    }
    if (r.fBody) {
        fprintf(stderr, "%s: tape ends without trailer\n", r.lpszName);
        r.nErrors++;
    }
    if (r.nErrors != 0)
        return 1;
    for (int i = 0; i < kMemoryWords; i++)
        if (afLoaded[i])
            printf("%05o %04o\n", (unsigned)i, (unsigned)awMemory[i]);
    return 0;
}
