// palfiles.h - the converter's files, on the host library: reading the PAL
// source, naming and writing the tarn source, and the checks that an output
// is not the input.
#pragma once

#include <string>

// ---- Code --------------------------------------------------------------
void HoldStandardDescriptors();
// Opens /dev/null on any of descriptors 0-2 that is closed, so that no file opened later takes its place.
bool ReadWholeFile(const std::string &name, std::string &text);
// The file's bytes; false when it cannot be opened or a read fails (not at its end).
std::string DefaultOutputName(const std::string &source);
// The source's name with ".trn" in place of its extension, beside it.
bool IsSameFile(const std::string &a, const std::string &b);
// True when both names reach one existing file, also through links.
enum WRITE_RESULT { WR_OK, WR_FAILED, WR_CLASH };
WRITE_RESULT WriteWholeFile(const std::string &name, const std::string &text, const std::string &source);
// Writes text to the file ("-" is standard output); WR_CLASH when the file opened is the source after all.
