// pal2tarn.cpp - the run: options, the source read and converted, problems
// reported one a line as SOURCE:LINE: error: TEXT, the output written only
// when there are none, and one summary line.
#include "pal2tarn.h"

#include "palasm.h"
#include "palfiles.h"
#include "paltypes.h"
#include "tarnwriter.h"

#include <cstdio>
#include <cstring>
#include <string>

static const char szUsage[] = "Usage: PAL2TARN [-o output] source\n";

static const char szHelp[] =
    "Usage: pal2tarn [-o output] source\n"
    "       pal2tarn --help | --version\n"
    "Converts a PAL program (as palbart reads it) into a tarn source that\n"
    "assembles to the same words.\n"
    "  source         the PAL program\n"
    "  -o output      the tarn source to write (default: the source's name with\n"
    "                 .trn in place of its extension; - is standard output)\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n";

static int Usage()
{
    fputs(szUsage, stderr);
    return 1;
}

// Bytes of a message below 32 or above 127 (a stray byte of the source
// quoted in it) as a backslash and three octal digits, as the other
// programs write them: the line stays one line of readable text.
static std::string Escaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 32 || b > 127) {
            char sz[8];
            snprintf(sz, sizeof sz, "\\%03o", b);
            out += sz;
        } else {
            out += c;
        }
    }
    return out;
}

static std::string Plural(int n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int RunPal2Tarn(int argc, char **argv)
{
    HoldStandardDescriptors();
    std::string sSource, sOutput;
    bool fOutput = false;
    for (int n = 1; n < argc; n++) {
        const char *pArg = argv[n];
        if (strcmp(pArg, "--help") == 0) {
            fputs(szHelp, stdout);
            return 0;
        }
        if (strcmp(pArg, "--version") == 0) {
            printf("%s\n", szP2TVersion);
            return 0;
        }
        if (strcmp(pArg, "-o") == 0) {
            if (fOutput || n + 1 >= argc) {
                return Usage();
            }
            sOutput = argv[++n];
            fOutput = true;
        } else if (pArg[0] == '-' && pArg[1] != '\0') {
            return Usage();
        } else if (sSource.empty()) {
            sSource = pArg;
        } else {
            return Usage();
        }
    }
    if (sSource.empty() || (fOutput && sOutput.empty())) {
        return Usage();
    }
    if (!fOutput) {
        sOutput = DefaultOutputName(sSource);
    }
    std::string sText;
    if (!ReadWholeFile(sSource, sText)) {
        fprintf(stderr, "PAL2TARN - unable to read %s\n", sSource.c_str());
        return 1;
    }
    if (sOutput != "-" && IsSameFile(sOutput, sSource)) {
        fprintf(stderr, "PAL2TARN - output file %s is the source file\n", sOutput.c_str());
        return 1;
    }
    ConvertPal(sText);
    if (!palReader.vecErrors.empty()) {
        for (const PalError &e : palReader.vecErrors) {
            fprintf(stderr, "%s:%d: error: %s\n", sSource.c_str(), e.nLine, Escaped(e.sText).c_str());
        }
        return 1;
    }
    std::string sTarn = WriteTarnSource(sSource);
    WRITE_RESULT nWritten = WriteWholeFile(sOutput, sTarn, sSource);
    if (nWritten == WR_CLASH) {
        fprintf(stderr, "PAL2TARN - output file %s is the source file\n", sOutput.c_str());
        return 1;
    }
    if (nWritten != WR_OK) {
        fprintf(stderr, "PAL2TARN - unable to write %s\n", sOutput.c_str());
        return 1;
    }
    std::string sSummary = "PAL2TARN - " + Plural(palCounts.nSourceLines, "line", "lines") + " read, " +
                           Plural(nStatementsWritten, "statement", "statements") + " written, " +
                           Plural(palCounts.nLinksMade, "link", "links") + " made explicit, " +
                           Plural(palCounts.nPageZeroLiterals, "page-zero literal", "page-zero literals") + " placed, " +
                           Plural(palCounts.nRenamed, "name", "names") + " renamed";
    if (palCounts.fNoEndMark) {
        sSummary += ", no $ at the end";
    }
    if (palCounts.nPageZeroBitWords > 0) {
        sSummary += ", " + Plural(palCounts.nPageZeroBitWords, "link reference", "link references") +
                    " on page 0 without PAL's current-page bit";
    }
    fprintf(stderr, "%s\n", sSummary.c_str());
    return 0;
}
