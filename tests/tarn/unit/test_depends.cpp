// test_depends.cpp - names in a dependency file as make reads them.
#include <gtest/gtest.h>

#include <string>

#include "depends.h"

TEST(Depends, NamesEscapedAsMakeReadsThem)
{
    const struct {
        const char *pName;
        const char *pWritten;
    } aCases[] = {
        {"board.inc", "board.inc"},
        {"my inc/a.inc", "my\\ inc/a.inc"},
        {"tab\there", "tab\\\there"},
        {"cost$5.inc", "cost$$5.inc"},
        {"#1.inc", "\\#1.inc"},
        // A backslash before a blank or "#" is doubled, so that make still
        // reads it; one elsewhere stays as it is.
        {"a\\ b", "a\\\\\\ b"},
        {"a\\\\#b", "a\\\\\\\\\\#b"},
        {"dir\\x.inc", "dir\\x.inc"},
        {"end\\", "end\\"},
        {"", ""},
    };
    for (const auto &c : aCases) {
        char szOut[64];
        size_t n = EscapeMakeName(c.pName, szOut, sizeof szOut);
        EXPECT_EQ(std::string(szOut), c.pWritten) << c.pName;
        EXPECT_EQ(n, strlen(c.pWritten)) << c.pName;
    }
}

TEST(Depends, EscapingNeverLeavesItsBuffer)
{
    // Every character of this name doubles: the text needs 12, and only 4
    // of them and the terminator may be written.
    char szOut[8] = "???????";
    EXPECT_EQ(EscapeMakeName("$$$   ", szOut, 5), 12u);
    EXPECT_STREQ(szOut, "$$$$");
    EXPECT_EQ(szOut[5], '?');
}
