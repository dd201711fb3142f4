// pal2tarn.cpp - the run: options, the source read and converted, problems
// reported one a line as SOURCE:LINE: error: TEXT, the output written only
// when there are none, and one summary line.
#include "pal2tarn.h"

#include "host.h"
#include "palasm.h"
#include "palfiles.h"
#include "paltypes.h"
#include "tarnwriter.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

static const char szUsage[] = "Usage: PAL2TARN [-o output] source\n";

static const char szHelpText[] =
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

static std::string Plural(int n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The run; RunPal2Tarn around it turns a lack of memory into one line.
static int Convert(int argc, char **argv)
{
    std::string sSource, sOutput;
    bool fOutput = false;
    for (int n = 1; n < argc; n++) {
        const char *pArg = argv[n];
        if (strcmp(pArg, "--help") == 0) {
            const char *const apszHelp[] = {szHelpText};
            HostPrintTextAndExit("PAL2TARN - ", apszHelp, 1);
        }
        if (strcmp(pArg, "--version") == 0) {
            const char *const apszVersion[] = {szP2TVersion, "\n"};
            HostPrintTextAndExit("PAL2TARN - ", apszVersion, 2);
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
    READ_RESULT nRead = ReadSourceFile(sSource, sText);
    if (nRead == RD_TOO_LONG) {
        fprintf(stderr, "PAL2TARN - source %s longer than %zu bytes\n", HostEscapedName(sSource.c_str()),
                MAX_SOURCE_BYTES);
        return 1;
    }
    if (nRead != RD_OK) {
        fprintf(stderr, "PAL2TARN - unable to read %s\n", HostEscapedName(sSource.c_str()));
        return 1;
    }
    if (sOutput != "-" && IsSameFile(sOutput, sSource)) {
        fprintf(stderr, "PAL2TARN - output file %s is the source file\n", HostEscapedName(sOutput.c_str()));
        return 1;
    }
    // Created before the conversion, so that a run that fails from here on
    // (problems in the program, no memory) leaves no output of an earlier
    // run under the name.
    WRITE_RESULT nOpened = OpenOutputFile(sOutput);
    if (nOpened == WR_CLASH) {
        fprintf(stderr, "PAL2TARN - output file %s is the source file\n", HostEscapedName(sOutput.c_str()));
        return 1;
    }
    if (nOpened == WR_CLOSED) {
        fprintf(stderr, "PAL2TARN - standard output is closed\n");
        return 1;
    }
    if (nOpened != WR_OK) {
        fprintf(stderr, "PAL2TARN - unable to write %s\n", HostEscapedName(sOutput.c_str()));
        return 1;
    }
    ConvertPal(sText);
    if (!palReader.vecErrors.empty()) {
        for (const PalError &e : palReader.vecErrors) {
            // A NUL quoted from the source is shown as the printer shows
            // every other unreadable byte.
            std::string sShown;
            for (char c : e.sText) {
                sShown += (c == '\0') ? std::string("\\000") : std::string(1, c);
            }
            HostPrintErrorLine(stderr, sSource.c_str(), static_cast<unsigned long>(e.nLine), '\0', sShown.c_str());
        }
        return 1;
    }
    bool fWritten = WriteTarnSource(sSource, WriteOutputText);
    if (FinishOutputFile(fWritten) != WR_OK) {
        fprintf(stderr, "PAL2TARN - unable to write %s\n", HostEscapedName(sOutput.c_str()));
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

int RunPal2Tarn(int argc, char **argv)
{
    HoldStandardDescriptors();
    int nStatus = 1;
    try {
        nStatus = Convert(argc, argv);
    } catch (const std::bad_alloc &) {
        fputs("PAL2TARN - out of memory\n", stderr);
    }
    // A failed run leaves no output under its name (the exit handler would
    // too; a second run in the same process needs it done now).
    if (nStatus != 0) {
        HostDiscardOutputs();
    }
    return nStatus;
}
