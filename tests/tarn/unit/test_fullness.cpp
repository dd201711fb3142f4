// test_fullness.cpp - the console lines of -m, from the memory usage bits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fullness.h"
#include "listing.h"

static std::string Fullness()
{
    char *pText = nullptr;
    size_t nText = 0;
    FILE *pOut = open_memstream(&pText, &nText);
    PrintFullness(pOut);
    fclose(pOut);
    std::string s(pText, nText);
    free(pText);
    return s;
}

static void MarkRun(WORD nField, WORD nFirst, WORD nLast)
{
    for (unsigned a = nFirst; a <= nLast; a++) {
        MarkBitMap(nField, static_cast<WORD>(a));
    }
}

TEST(Fullness, OneLinePerFieldUsedWithItsLongestFreeRun)
{
    ClearBitMap();
    EXPECT_EQ(Fullness(), "");

    // Field 0: free runs 0000-0177 (128), 0400-0777 (256) and 1000-7777
    // after one word at 1000: the longest is 1001-7777.
    MarkRun(0, 0200, 0377);
    MarkRun(0, 01000, 01000);
    // Field 2: two free runs of 2047 words; the lower one is named.
    MarkRun(2, 0, 0);
    MarkRun(2, 04000, 04000);
    // Field 5: one free word at its very end; field 7 full.
    MarkRun(5, 0, 07776);
    MarkRun(7, 0, 07777);
    // A pool word counts as used.
    MarkPoolWord(0, 07777);
    EXPECT_EQ(Fullness(),
              "field 0: 130 of 4,096 words used, largest free run 01001-07776\n"
              "field 2: 2 of 4,096 words used, largest free run 20001-23777\n"
              "field 5: 4,095 of 4,096 words used, largest free run 57777-57777\n"
              "field 7: 4,096 of 4,096 words used, no free word\n");
}
