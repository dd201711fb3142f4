// fixture.h - a known assembler state for unit tests: fresh symbol table,
// pass 2 at 0200 of field 0, listing and tape written to scratch files.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <string>

#include "driver.h"
#include "expressions.h"
#include "listing.h"
#include "location.h"
#include "messages.h"
#include "pseudo_ops.h"
#include "source.h"
#include "symbols.h"
#include "tape.h"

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
