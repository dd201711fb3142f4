// fixture.h - a known assembler state for unit tests: fresh symbol table,
// pass 2 at 0200 of field 0, listing and tape written to scratch files.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "driver.h"
#include "expressions.h"
#include "inputs.h"
#include "listing.h"
#include "location.h"
#include "messages.h"
#include "pseudo_ops.h"
#include "source.h"
#include "symbols.h"
#include "tape.h"

// A data word read back from the tape, with its full address.
struct TapeWord {
    unsigned address;   // field * 010000 + address
    WORD word;
    bool operator==(const TapeWord &o) const { return address == o.address && word == o.word; }
};

inline std::ostream &operator<<(std::ostream &os, const TapeWord &w)
{
    char text[24];
    snprintf(text, sizeof text, "%05o:%04o", w.address, static_cast<unsigned>(w.word));
    return os << text;
}

// The data words a tape loads, in tape order: field settings and origins
// followed as the loader follows them.
inline std::vector<TapeWord> TapeWords(const std::string &tape)
{
    std::vector<TapeWord> words;
    unsigned field = 0, address = 0;
    for (size_t i = 0; i < tape.size();) {
        unsigned b = static_cast<unsigned char>(tape[i]);
        if (b & 0200) {                     // leader or field setting
            if ((b & 0300) == 0300) field = (b >> 3) & 7;
            i++;
            continue;
        }
        if (i + 1 >= tape.size()) break;
        unsigned value = ((b & 077) << 6) | (static_cast<unsigned char>(tape[i + 1]) & 077);
        if (b & 0100) {
            address = value;
        } else {
            words.push_back({field * 010000 + address, static_cast<WORD>(value)});
            address = (address + 1) & 07777;
        }
        i += 2;
    }
    return words;
}

class TarnTest : public ::testing::Test {
protected:
    char szTapeName[64] = "/tmp/tarn_unit_tape_XXXXXX";

    void SetUp() override {
        ResetRun();
        pListFile = tmpfile();
        ASSERT_NE(pListFile, nullptr);
        int fd = mkstemp(szTapeName);
        ASSERT_GE(fd, 0);
        fdBinaryFile = static_cast<int16_t>(fd);
        StartPass(2);
    }

    void TearDown() override {
        if (pListFile) fclose(pListFile);
        pListFile = nullptr;
        close(fdBinaryFile);
        unlink(szTapeName);
    }

    // The run's per-pass reset; line 1 is current afterwards, on a page
    // already begun.
    void StartPass(int pass) {
        SetPass(static_cast<uint16_t>(pass));
        ResetPass();
        nSourceLine = 1;
        fNewPage = FALSE;
    }

    // Makes text the current source line (a line feed is appended) and
    // returns a cursor to its start.
    char *SetLine(const char *text) {
        snprintf(szSourceText, sizeof szSourceText, "%s\n", text);
        return szSourceText;
    }

    // Both passes over the source opened, as the run makes them; returns
    // what they printed on the console, and pass 1's trace in *pFirst.
    std::string AssembleBothPasses(PASS_TRACE *pFirst = nullptr) {
        testing::internal::CaptureStderr();
        SetPass(1);
        Assemble();
        if (pFirst != nullptr) {
            *pFirst = passTrace;
        }
        RewindSource();
        SetPass(2);
        Assemble();
        std::string console = testing::internal::GetCapturedStderr();
        CloseSource();
        return console;
    }

    // Everything written to the listing so far.
    std::string ListingText() {
        FlushListing();
        fflush(pListFile);
        long end = ftell(pListFile);
        std::string out(static_cast<size_t>(end), '\0');
        rewind(pListFile);
        size_t got = fread(&out[0], 1, out.size(), pListFile);
        out.resize(got);
        fseek(pListFile, 0, SEEK_END);
        return out;
    }

    // The tape frames written so far, buffer included.
    std::string TapeBytes() {
        std::string out;
        off_t end = lseek(fdBinaryFile, 0, SEEK_END);
        out.resize(static_cast<size_t>(end));
        if (end > 0) {
            pread(fdBinaryFile, &out[0], out.size(), 0);
        }
        out.append(reinterpret_cast<const char *>(abBinaryData), cbBinaryData);
        return out;
    }
};
