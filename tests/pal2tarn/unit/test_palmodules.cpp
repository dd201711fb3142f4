// test_palmodules.cpp - the converter's modules one by one: the reader's
// tabs, expressions with their tarn text (read back by tarn's own
// evaluator), the pools and their names, the names tarn gets, and the table
// of what pal2tarn knows of tarn against tarn's own symbol table.
#include <gtest/gtest.h>

#include "../../tarn/unit/fixture.h"

#include "palasm.h"
#include "palcond.h"
#include "paldirectives.h"
#include "palexpr.h"
#include "palplace.h"
#include "palreader.h"
#include "palsymbols.h"
#include "paltarn.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// A converter in pass 2 at 0200 of field 0, nothing read yet.
void StartConverter()
{
    PalResetReader();
    InitializePalSymbols(aPalDirectives, nPalDirectives);
    PalReadSource("");
    PalLearnSpellings();
    PalResetExprRun();
    PalStartPass(2);
    PalResetPlace();
    PalResetExprPass();
    PalResetCondPass();
    PalResetDirectivesPass();
    PalNewVisit();
}

PalValue Evaluate(const std::string &text)
{
    static std::string sText;
    static std::string_view svText;
    sText = text;
    svText = sText;
    PalSetText(&svText);
    PalStartStatement();
    return PalEvaluateWord('\0');
}

}  // namespace

TEST(PalReader, TabsExpandToEightColumnsWithinTheLine)
{
    struct Case {
        std::string sIn, sOut;
    };
    const std::string s129(129, 'X');
    const std::string s140(140, 'X');
    const Case aCases[] = {
        {"\tX", std::string(8, ' ') + "X"},
        {"AB\tC", "AB      C"},
        {"1234567\tZ", "1234567 Z"},
        {"12345678\tZ", "12345678        Z"},
        {"A\t\tB", "A" + std::string(15, ' ') + "B"},
        // palbart keeps 130 columns: a tab that reaches past them adds blanks only up to the last
        {s129 + "\tY", s129 + " "},
        {std::string(124, 'X') + "\tYZ", std::string(124, 'X') + "    YZ"},
        {s140, s140.substr(0, 130)},
    };
    for (const Case &c : aCases) {
        EXPECT_EQ(PalExpandTabs(c.sIn), c.sOut) << "input of " << c.sIn.size() << " characters";
    }
}

TEST(PalReader, LinesEndAtLfOrCrLfAndSourceAtCtrlZ)
{
    PalResetReader();
    PalReadSource("A\r\nB\n\tC\032D\n");
    ASSERT_EQ(palSource.nSourceLines, 3);
    ASSERT_EQ(palSource.vecPieces.size(), 3u);
    EXPECT_EQ(palSource.vecPieces[0].second, "A");
    EXPECT_EQ(palSource.vecPieces[1].second, "B");
    EXPECT_EQ(palSource.vecPieces[2].second, "        C");
    // palbart deletes a carriage return wherever it stands.
    PalReadSource("\t1\r2\r\n");
    ASSERT_EQ(palSource.vecPieces.size(), 1u);
    EXPECT_EQ(palSource.vecPieces[0].second, "        12");
    // A long line is two pieces of one line number.
    PalReadSource(std::string(200, 'Q') + "\n");
    ASSERT_EQ(palSource.vecPieces.size(), 2u);
    EXPECT_EQ(palSource.vecPieces[1].first, 1);
    EXPECT_EQ(palSource.vecPieces[1].second.size(), 70u);
}

// Lines of tabs grow eightfold: the block of the pieces' texts outgrows
// the room first made for it, and every piece still reads its own text,
// the terminating NUL after it.
TEST(PalReader, PiecesReadTheirTextsAfterTheBlockGrows)
{
    PalResetReader();
    std::string src;
    for (int n = 0; n < 400; n++) {
        src += "\t\t\t" + std::to_string(n % 10) + "\n";
    }
    PalReadSource(src);
    ASSERT_EQ(palSource.vecPieces.size(), 400u);
    for (int n = 0; n < 400; n++) {
        const std::string_view &piece = palSource.vecPieces[static_cast<size_t>(n)].second;
        EXPECT_EQ(piece, std::string(24, ' ') + std::to_string(n % 10)) << "line " << n + 1;
        EXPECT_EQ(piece.data()[piece.size()], '\0') << "line " << n + 1;
    }
}

// Every expression: palbart's word, the tarn text written, and tarn's own
// evaluator reading that text gives the value pal2tarn expects of it.
class PalExpressions : public TarnTest {};

TEST_F(PalExpressions, TarnTextGivesPalbartsValue)
{
    struct Case {
        const char *pPal;
        PWORD nWord;          // palbart's word
        const char *pTarn;    // the tarn text, or null where it cannot be written
    };
    const Case aCases[] = {
        {"1+2", 03, "1+2"},
        {"7777+2", 01, "7777+2"},
        {"-1", 07777, "-1"},
        {"-3!4", 07775, "-3|4"},
        {"6&3", 02, "6&3"},
        {"3 4", 07, "3|4"},
        {"\"A", 0301, "\"A\"|200"},
        {"\" ", 0240, "\" \"|200"},
        {"CLA CLL", 07300, "CLA CLL"},
        {"CDF 10", 06211, "CDF 1"},
        {"TAD 5", 01005, "TAD 5"},
        {"JMP I 20", 05420, "JMP @20"},
        {"5^3", 017, nullptr},      // tarn has no product
        {"10%3", 02, nullptr},      // nor a quotient
        {"CLA CLL OSR", 07704, nullptr},   // tarn's groups refuse the mix
    };
    for (const Case &c : aCases) {
        StartConverter();
        PalValue v = Evaluate(c.pPal);
        EXPECT_EQ(static_cast<PWORD>(v.nWide & P_WORD_MASK), c.nWord) << c.pPal;
        EXPECT_TRUE(palReader.vecErrors.empty()) << c.pPal;
        if (c.pTarn == nullptr) {
            EXPECT_FALSE(v.fOK) << c.pPal;
            continue;
        }
        ASSERT_TRUE(v.fOK) << c.pPal;
        EXPECT_EQ(v.sTarn, c.pTarn) << c.pPal;
        EXPECT_EQ(v.nTarn, c.nWord) << c.pPal;
        // What tarn makes of the text: a statement's word.
        char *p = SetLine(c.pTarn);
        WORD nValue = 0;
        ASSERT_TRUE(EvaluateExpression(&p, &nValue)) << c.pTarn;
        EXPECT_EQ(nValue, v.nTarn) << c.pTarn;
    }
}

TEST(PalExpressionErrors, ReportedOncePerStatementInPass2)
{
    const char *const aBad[] = {"9", "1+", "TAD&X", "(3) 4", "10%0"};
    for (const char *pBad : aBad) {
        StartConverter();
        Evaluate(pBad);
        EXPECT_FALSE(palReader.vecErrors.empty()) << pBad;
    }
    // Pass 1 keeps none: pass 2 reports them at their line.
    StartConverter();
    PalStartPass(1);
    Evaluate("9");
    EXPECT_TRUE(palReader.vecErrors.empty());
}

TEST(PalPlace, PoolWordsFillThePageTopDownOncePerValue)
{
    StartConverter();
    int n5 = PalEnterPool(1, 5, false);
    int n6 = PalEnterPool(1, 6, true);
    EXPECT_EQ(palPlace.vecPoolWords[static_cast<size_t>(n5)].nAddress, 0377);
    EXPECT_EQ(palPlace.vecPoolWords[static_cast<size_t>(n6)].nAddress, 0376);
    EXPECT_EQ(PalEnterPool(1, 5, true), n5);   // a link to 0005 is the literal 5
    EXPECT_EQ(palPlace.vecPoolWords[static_cast<size_t>(n5)].sName, "LP0_0377");
    // 127 words at most: the page keeps one for code.
    for (PWORD n = 0; n < 125; n++) {
        EXPECT_GE(PalEnterPool(1, static_cast<PWORD>(01000 + n), false), 0);
    }
    EXPECT_TRUE(palReader.vecErrors.empty());
    EXPECT_EQ(palPlace.aPool[1].size(), 127u);
    EXPECT_EQ(PalEnterPool(1, 02000, false), -1);
    ASSERT_EQ(palReader.vecErrors.size(), 1u);
    EXPECT_EQ(palReader.vecErrors[0].sText, "the literal pool of the page at 00200 is full");
}

// palbart places a page's pool when it leaves the page: the words entered
// since the last placement, punched only if punching is on then; the tape
// then goes on after the highest of them.
TEST(PalPlace, PoolPunchedOnlyIfPunchingWhenPlaced)
{
    StartConverter();
    int n5 = PalEnterPool(1, 5, false);
    PalSetNoPunch(true);
    PalSetLocation(0400);                    // placed under NOPUNCH
    PalSetNoPunch(false);
    PalSetLocation(0200);                    // the page again: its pool goes on
    int n6 = PalEnterPool(1, 6, false);
    PalSetLocation(0600);                    // placed while punching
    const PoolWord &w5 = palPlace.vecPoolWords[static_cast<size_t>(n5)];
    const PoolWord &w6 = palPlace.vecPoolWords[static_cast<size_t>(n6)];
    EXPECT_TRUE(w5.fPlaced && w5.fUnpunched);
    EXPECT_TRUE(w6.fPlaced && !w6.fUnpunched);
    EXPECT_EQ(w6.nAddress, 0376);
    EXPECT_EQ(palPlace.nTapeAddress, 0377);   // after 0376, the one word punched
}

// After ENPUNCH without an origin the tape loads where it stood: the words
// become a phased block (tarn's .ORG there, .PHASE to the counter) until
// an origin is punched.
TEST(PalPlace, HiddenOriginIsAPhasedBlockUntilAnOrigin)
{
    StartConverter();
    PalEmitWord(07200);                      // 0200, the tape goes on at 0201
    PalSetNoPunch(true);
    PalSetLocation(07600);
    PalSetNoPunch(false);
    PalStartStatementRefs();
    PalNoteTape();
    EXPECT_TRUE(palPlace.fPhased);
    EXPECT_EQ(palPlace.nPhaseShift, 0201 - 07600);
    ASSERT_GE(palOutput.vecItems.size(), 2u);
    EXPECT_EQ(PalItemText(palOutput.vecItems[palOutput.vecItems.size() - 2]), ".ORG 201");
    EXPECT_EQ(PalItemText(palOutput.vecItems.back()), ".PHASE 7600");
    PalEmitWord(07001);
    EXPECT_EQ(palPlace.nTapeAddress, 0202);
    PalAddItem(IK_STATEMENT, ".ORG 1000", "");
    PalSetLocation(01000);
    PalPunchOrigin();
    EXPECT_FALSE(palPlace.fPhased);
    ASSERT_GE(palOutput.vecItems.size(), 2u);
    EXPECT_EQ(PalItemText(palOutput.vecItems[palOutput.vecItems.size() - 2]), ".ENDPHASE");
    EXPECT_EQ(palPlace.nTapeAddress, 01000);
    EXPECT_TRUE(palReader.vecErrors.empty());
}

TEST(PalPlace, PageZeroWordsAreNamedAfterWhatTheyHold)
{
    StartConverter();
    struct Case {
        PWORD nValue;
        const char *pInner, *pName;
    };
    const Case aCases[] = {
        {077, "77]", "PZ.77"},
        {0400, "CLEAR]", "PZ.CLEAR"},
        {07777, "-1]", "PZ.7777"},
        {0401, "CLEAR+1]", "PZ0_174"},     // its value would not follow CLEAR: its address
        {0402, "CLEARING]", "PZ.CLEARI"},   // the six characters palbart keeps
    };
    for (const Case &c : aCases) {
        int n = PalEnterPool(0, c.nValue, false);
        PalNamePoolWord(n, c.pInner);
        EXPECT_EQ(palPlace.vecPoolWords[static_cast<size_t>(n)].sName, c.pName) << c.pInner;
    }
    // A name taken already: the word keeps the name of its address.
    PalSetField(1);
    PalSetField(0);
    int n = PalEnterPool(0, 077, false);
    PalNamePoolWord(n, "77]");
    EXPECT_EQ(palPlace.vecPoolWords[static_cast<size_t>(n)].sName, "PZ0_177");
}

TEST(PalSymbols, FullSpellingKeptUnlessTwoSpellingsMeet)
{
    ConvertPal("*200\nCOUNTER, 0\nQINPACK, TAD COUNTER\nLONGERNAMEHERE, 0\nPMCHAIN1, 0\n"
               "/ PMCHAIN2 IS ANOTHER SPELLING OF PMCHAI\nCamel, 0\n$\n");
    ASSERT_TRUE(palReader.vecErrors.empty());
    EXPECT_EQ(PalFindSymbol("COUNTE")->sTarn, "COUNTER");
    EXPECT_EQ(PalFindSymbol("QINPAC")->sTarn, "QINPACK");
    EXPECT_EQ(PalFindSymbol("LONGER")->sTarn, "LONGERNAME");   // tarn's ten characters
    EXPECT_EQ(PalFindSymbol("PMCHAI")->sTarn, "PMCHAI");
    EXPECT_EQ(PalFindSymbol("CAMEL")->sTarn, "CAMEL");
    EXPECT_EQ(PalTarnBaseName("NOSUCH"), "NOSUCH");
}

// More names than the tables of names and of spellings first hold (both
// grow at half full), each found again with its value and spelling; then
// EXPUNGE makes the table anew without the permanent symbols.
TEST(PalSymbols, EveryNameFoundAgainAfterTheTablesGrowAndAfterExpunge)
{
    const int nNames = 1500;
    auto name = [](int n) {
        char sz[16];
        snprintf(sz, sizeof sz, "N%05dXYZ", n);
        return std::string(sz);
    };
    std::string src = "*200\n";
    for (int n = 0; n < nNames; n++) {
        src += name(n) + ", " + name((n + 1) % nNames) + "\n";
    }
    // another spelling of one key, and one of exactly its six characters
    src += "/ N00007ABC AND N00009\nEXPUNGE\n$\n";
    ConvertPal(src);
    ASSERT_TRUE(palReader.vecErrors.empty()) << palReader.vecErrors[0].sText;
    for (int n = 0; n < nNames; n++) {
        std::string sKey = name(n).substr(0, 6);
        const PalSymbol *pSym = PalFindSymbol(sKey);
        ASSERT_NE(pSym, nullptr) << sKey;
        EXPECT_EQ(pSym->nValue, 0200 + n) << sKey;
        EXPECT_EQ(pSym->sTarn, (n == 7 || n == 9) ? sKey : name(n)) << sKey;
    }
    EXPECT_EQ(PalFindSymbol("TAD"), nullptr);   // expunged
    EXPECT_EQ(PalFindSymbol("N0000"), nullptr);
}

TEST(PalTarn, CommentsTarnWouldTakeForNumbers)
{
    struct Case {
        const char *pComment;
        bool fWarns;
    };
    const Case aCases[] = {
        {"12 ENTRIES", true}, {"-5", true}, {"+ 3", true}, {"  7", true},
        {"A 12", false}, {"-", false}, {"", false}, {"- X", false},
    };
    for (const Case &c : aCases) {
        EXPECT_EQ(PalTarnWarnsOfComment(c.pComment), c.fWarns) << '"' << c.pComment << '"';
    }
}

// The table of tarn's names pal2tarn keeps is tarn's own: every entry is a
// predefined symbol of tarn with that kind and value, and tarn predefines
// no instruction the table lacks.
class PalTarnTable : public TarnTest {};

TEST_F(PalTarnTable, IsTarnsBaseSet)
{
    std::set<std::string> setTable;
    for (size_t n = 0; n < nPalTarnNames; n++) {
        const PalTarnName &t = aPalTarnNames[n];
        setTable.insert(t.pName);
        _SYMBOL *pSym = LookupSymbol(t.pName, FALSE);
        ASSERT_NE(pSym, nullptr) << t.pName;
        SYMBOL_TYPE nType = t.nKind == TK_MRI ? SYMBOL_MRI : t.nKind == TK_OPR ? SYMBOL_OPR
                          : t.nKind == TK_FIELD ? SYMBOL_FIELD : SYMBOL_IOT;
        EXPECT_EQ(pSym->Type, nType) << t.pName;
        EXPECT_EQ(pSym->Value, t.nValue) << t.pName;
    }
    size_t nTarn = 0;
    for (uint32_t n = 0; n < nSymbolSlots; n++) {
        const _SYMBOL *pSym = Symbols[n];
        if (pSym == nullptr || pSym->Type == SYMBOL_PSEUDO) {
            continue;
        }
        nTarn++;
        EXPECT_EQ(setTable.count(pSym->Name), 1u) << pSym->Name << " is predefined by tarn";
    }
    EXPECT_EQ(nTarn, setTable.size());
}
