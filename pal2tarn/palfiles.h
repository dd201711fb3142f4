// palfiles.h - the converter's files, on the host library: reading the PAL
// source (bounded), naming, creating and writing the tarn source, and the
// checks that the output is not the input.
#pragma once

#include <cstddef>
#include <string>

// A PAL program for a 32K-word machine is far below this; anything longer
// (an endless device, a runaway generator) is refused, not read whole.
constexpr size_t MAX_SOURCE_BYTES = 16777216;

// ---- Code --------------------------------------------------------------
void HoldStandardDescriptors();
// Opens /dev/null on any of descriptors 0-2 that is closed, so that no file opened later takes its place.
enum READ_RESULT { RD_OK, RD_FAILED, RD_TOO_LONG };
READ_RESULT ReadSourceFile(const std::string &name, std::string &text);
// The file's bytes, at most MAX_SOURCE_BYTES; RD_FAILED when it cannot be opened or a read fails (not
// at its end). The source stays open, for OpenOutputFile's check, until the run ends.
std::string DefaultOutputName(const std::string &source);
// The source's name with ".trn" in place of its extension, beside it.
bool IsSameFile(const std::string &a, const std::string &b);
// True when both names reach one existing file, also through links.
enum WRITE_RESULT { WR_OK, WR_FAILED, WR_CLASH, WR_CLOSED };
WRITE_RESULT OpenOutputFile(const std::string &name);
// Creates the output ("-" is standard output) after the source was read: WR_CLASH when the file opened
// is the source after all (by descriptor, standard output too), WR_CLOSED when "-" names a standard
// output that was closed when the run began. A named output is written under a temporary name: a run
// that does not succeed from here on leaves no file under the name.
bool WriteOutputText(const char *pText, size_t cbText);
// Writes the next block of the text to the output opened; false on failure.
WRITE_RESULT FinishOutputFile(bool fWritten);
// Closes the output and, when every block was written (fWritten), puts it in place.
