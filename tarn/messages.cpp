// messages.cpp - the table of error letters, the letters raised for the
// next listing line and their count, and the fatal exit.
#include "messages.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

// Collects the errors and warnings of one listing line as letters with explanatory texts, and
// keeps the running error count. FlagText picks a table entry by its number, RecordLetter decides
// whether the letter counts, and ExpandText writes the details into the slot it hands back; Flag
// leaves the letter's general meaning there. Warn fills a separate list and touches neither
// letters nor count. The raised letters, warnings and long names stay pending until
// ClearErrorFlags, so they must be read before it is called. Suppressions and the error count
// outlive a line and are reset by ResetMessages. FatalError bypasses all this and ends the
// program.
const char *const szProgramName = "TARN";

// A letter must stand in this table before any text may use it: RecordLetter drops an unknown
// letter without counting it. The table also sizes aRaised, so a new row brings its own slot. The
// meaning is what the line shows when the letter is raised through Flag, without a specific text.
const ERROR_LETTER aErrorLetters[] = {
    {'A', "argument out of range"},
    {'D', "value differs between the passes"},
    {'E', "error raised by .ERROR"},
    {'F', "label of another field"},
    {'M', "multiply defined symbol"},
    {'N', "bad number"},
    {'O', "operate instructions of different groups"},
    {'P', "literal pool overrun"},
    {'S', "symbol of the wrong kind"},
    {'U', "undefined symbol"},
    {'W', "address off page"},
    {'X', "syntax error"},
    {'Z', "pseudo-operation unknown or out of place"},
};
const int nErrorLetters = static_cast<int>(sizeof aErrorLetters / sizeof aErrorLetters[0]);

// The explained errors. In a text, {s1} and {s2} stand for the two names,
// {o1} and {o2} for the numbers as five octal digits, {w1} and {w2} as
// four, {d1} and {d2} in decimal.
struct ERROR_TEXT_ENTRY {
    // Repeats the entry's own index. FlagText does not search for it; it is there for the
    // compile-time check of the order.
    ERROR_TEXT  nText;
    char        chLetter;
    const char *pFormat;
};

// FlagText indexes this table directly, so a new entry goes at the position of its enumerator. The
// numbers arrive as plain values and the field picks the notation: ET_BLOCK_CUT raised with 64 and
// 10 reads "the block of 0100 words is cut to 0012". One number may appear in several fields and
// in different notations.
static constexpr ERROR_TEXT_ENTRY aErrorTexts[] = {
    {ET_LOCATION_RANGE, 'A', "location {o1} is above 7777, the last word of a field"},
    {ET_PAST_FIELD, 'A', "word at {o1} is past the end of field {d2}: it is listed, neither punched nor mapped"},
    {ET_FIELD_RANGE, 'A', "field {w1} does not exist: fields are 0 to 7"},
    {ET_FIELD_OPERAND, 'A', "{s1} takes a field number 0 to 7, not {w1}"},
    {ET_FIELD_OPERAND_PAL, 'A', "{s1} takes a field number 0 to 7, not {w1} (PAL's field operand {w1} is written {d2} here)"},
    {ET_FIELD_OPERAND_CXF, 'A', "{s1} takes a field number 0 to 7, not {w1} (PAL's CIF CDF {d2}0 is written CXF {d2} here)"},
    {ET_DEVICE_RANGE, 'A', "{s1} takes a number 1 to {d2}, not {w1}"},
    {ET_LABEL_MOVED, 'D', "label \"{s1}\" is at {o1} in pass 2 but was at {o2} in pass 1: define the names used above it before their use"},
    {ET_VALUE_CHANGED, 'D', "\"{s1}\" is {w1} in pass 2 but was {w2} in pass 1: define the names it depends on above it"},
    {ET_IF_FORWARD, 'D', "the value of .IF is not known where it stands (a name in it is defined further down): the lines after it are not assembled"},
    {ET_OTHER_FIELD, 'F', "label \"{s1}\" is in field {d1}, the current field is {d2}: name its address with an equate, or put .NOWARN F around a deliberate use"},
    {ET_MULTIPLE, 'M', "symbol \"{s1}\" is defined more than once"},
    {ET_OCTAL_DIGIT, 'N', "\"{s1}\" is marked octal by its B but has an 8 or a 9"},
    {ET_NOT_OPERATE, 'O', "\"{s1}\" is no operate instruction and cannot be combined with {s2}"},
    {ET_MIXED_GROUPS, 'O', "{s1} belongs to another operate group than {s2}"},
    {ET_CODE_IN_POOL, 'P', "the word at {o1} runs into the literal pool of its page"},
    {ET_LITERAL_ON_USED, 'P', "literal {w2} is placed at {o1}, a word already used: its page was left and entered again"},
    {ET_LITERAL_ON_CODE, 'P', "literal {w2} is placed at {o1}, over the word the code put there when it ran into the literal pool"},
    {ET_POOL_FULL, 'P', "no room for the literal {w1}: the literal pool has reached the code at {o2}"},
    {ET_BLOCK_CUT, 'P', "the block of {w1} words is cut to {w2} where the literal pool begins"},
    {ET_VECTOR_POOL, 'P', "the last page already holds literals, which the start vector overwrites"},
    {ET_KIND_CHANGED, 'S', "\"{s1}\" cannot be defined here: it is {s2}"},
    {ET_NOT_A_VALUE, 'S', "\"{s1}\" is a directive, not a value or an instruction"},
    {ET_UNDEFINED, 'U', "undefined symbol \"{s1}\""},
    {ET_UNDEFINED_PAL_I, 'U', "undefined symbol \"{s1}\" (PAL's indirect I is written @ here: TAD @X)"},
    {ET_UNDEFINED_PAL_TAG, 'U', "undefined symbol \"{s1}\" (a PAL label {s1}, is written {s1}: here)"},
    {ET_UNDEFINED_PAL_DIRECTIVE, 'U', "undefined symbol \"{s1}\" (PAL's directive {s1}: {s2})"},
    {ET_OFF_PAGE, 'W', "address {o1} is neither on page zero nor on the current page {o2}: use @[{s1}]"},
    {ET_OFF_PAGE_INDIRECT, 'W', "pointer address {o1} is neither on page zero nor on the current page {o2}: move the pointer {s1} to page zero or to this page"},
    {ET_LINE_TOO_LONG, 'X', "the line is longer than 255 characters: the rest of it is not assembled"},
    {ET_MISSING_OPERAND, 'X', "an operand is missing"},
    {ET_BAD_OPERAND, 'X', "the operand of {s1} is not understood from {s2}"},
    {ET_NO_OPERAND, 'X', "{s1} takes no operand: {s2}"},
    {ET_UNEXPECTED, 'X', "unexpected character \"{s1}\""},
    {ET_UNEXPECTED_PAL_LITERAL, 'X', "unexpected character \"{s1}\" (PAL's literal (x) is written [x] here)"},
    {ET_UNEXPECTED_PAL_COMMENT, 'X', "unexpected character \"{s1}\" (PAL's comment / is written ; here)"},
    {ET_AFTER_STATEMENT, 'X', "unexpected {s1} after the statement"},
    {ET_LITERAL, 'X', "a literal is an expression between [ and ]"},
    {ET_CHARACTER, 'X', "a character constant is one character between double quotes"},
    {ET_CHARACTER_PAL, 'X', "a character constant is one character between double quotes: PAL's \"{s1} is {w1} (bit 7 set), \"{s1}\" here is {w2}, so \"{s1}\"+200 gives PAL's value"},
    {ET_NO_STRING, 'X', "a string between two delimiters is missing"},
    {ET_OPEN_STRING, 'X', "the string has no closing {s1}"},
    {ET_LONG_STRING, 'X', "the string is too long"},
    {ET_ESCAPE, 'X', "unknown escape \"\\{s1}\": the escapes are \\d \\h \\n \\r \\t"},
    {ET_LONG_EXPANSION, 'X', "the string is too long once its escapes are expanded"},
    {ET_NO_TITLE, 'X', ".TITLE needs a text"},
    {ET_STACK_COMMA, 'X', ".STACK takes four words separated by commas; not understood from {s1}"},
    {ET_NOWARN_LETTER, 'X', "\"{s1}\" is no error letter"},
    {ET_NO_OPDEF_NAME, 'X', ".OPDEF needs a name and a value"},
    {ET_DATA_COMMA, 'X', "expressions of .DATA are separated by commas; not understood from {s1}"},
    {ET_NO_DIRECTIVE_NAME, 'Z', "a directive name must follow the period"},
    {ET_UNKNOWN_DIRECTIVE, 'Z', "unknown directive \"{s1}\""},
    {ET_NO_CPU, 'Z', ".VECTOR needs a CPU directive (.IM6100 or .HM6120) first"},
    {ET_NO_STACK, 'Z', "{s1} before .STACK has declared its word"},
    {ET_NO_IF, 'Z', "{s1} without .IF, .IFDEF or .IFNDEF in this file"},
    {ET_SECOND_ELSE, 'Z', "a second .ELSE for the {s1} of line {d1}"},
    {ET_OPEN_CONDITION, 'Z', "the {s1} of line {d1} has no .ENDIF in this file"},
    {ET_CONDITION_DEPTH, 'Z', "conditionals nested more than {d1} deep: the lines up to its .ENDIF are not assembled"},
    {ET_LABEL_BEFORE, 'Z', "{s1} must begin its line: no label may stand before it"},
    {ET_INCLUDE_UNREADABLE, 'Z', "unable to read \"{s1}\" (looked for beside this file and in each -I directory)"},
    {ET_INCLUDE_CYCLE, 'Z', "a file that includes itself: {s1}"},
    {ET_INCLUDE_DEPTH, 'Z', "\"{s1}\" is not read: included files nest at most {d1} deep"},
    {ET_INCLUDE_TOO_MANY, 'Z', "more than {d1} different files included"},
    {ET_NO_CONDITION_NAME, 'X', "{s1} needs a name"},
    {ET_NOPAL_KIND, 'X', "\"{s1}\" is no warning: the warnings are SIDE, ORIGIN and COMMENT"},
    {ET_PHASE_DIRECTIVE, 'Z', "{s1} inside the phased block of line {d1}: end it with .ENDPHASE first"},
    {ET_NO_PHASE, 'Z', ".ENDPHASE without .PHASE"},
    {ET_OPEN_PHASE, 'Z', "the .PHASE of line {d1} has no .ENDPHASE"},
    {ET_PHASE_MOVE, 'A', "location {o1} would load the phased block outside its field"},
    {ET_LOAD_PAST_FIELD, 'A', "the word that runs at {o1} would be loaded at {o2}, past the end of its field: it is listed, neither punched nor mapped"},
    {ET_PHASE_OVERLAP, 'P', "the word loaded at {o1} lands on a word already loaded there, and one of the two belongs to a phased block"},
    {ET_PHASE_OUTSIDE, 'W', "address {o1} is no word of this phased block: code that runs away from where it is loaded reaches only its own words through its page"},
    {ET_PHASE_INSIDE, 'W', "address {o1} is a word of a phased block, which runs away from where it is loaded: only the block itself reaches it through its page"},
    {ET_PROGRAM_ERROR, 'E', "{s1}"},
};
// The warnings, indexed by their WARNING_TEXT; the same fields as above.
static constexpr const char *aWarningTexts[] = {
    /* WT_NOT_ASSEMBLED */ "{s1} after the statement is not assembled: one statement makes one word here (PAL ORs words written side by side: write A|B, or one statement a line)",
    /* WT_PAL_ORIGIN */ "PAL's origin *{s1} is written .ORG {s1} here: this line makes one word, the location counter, and {s1} is not assembled",
    /* WT_NUMBER_COMMENT */ "the comment begins with a number, which is not assembled: \";\" starts a comment here, not a new statement as in PAL (several words: .DATA A, B, C)",
    /* WT_PROGRAM_WARNING */ "{s1}",
};
// Only the number of texts is checked here, not their order as for the errors, so an entry moved
// or inserted must be matched with WARNING_TEXT by hand.
static_assert(sizeof aWarningTexts / sizeof aWarningTexts[0] == WT_PROGRAM_WARNING + 1, "every warning has its text");
// The names .NOPAL takes, indexed by WARNING_TEXT.
static constexpr const char *aWarningKinds[] = {
    /* WT_NOT_ASSEMBLED */ "SIDE",      // words side by side
    /* WT_PAL_ORIGIN */ "ORIGIN",
    /* WT_NUMBER_COMMENT */ "COMMENT",
};
// One name fewer than there are texts: WT_PROGRAM_WARNING has none, so FindWarningKind cannot
// return it and IgnoreWarning refuses its index.
static_assert(sizeof aWarningKinds / sizeof aWarningKinds[0] == WARNING_KINDS, "every warning has its name");

// The table is indexed by its ERROR_TEXT, and each text's letter is one
// of the table of letters.
constexpr bool TextsInOrder()
{
    // Runs in the compiler, through the static_assert below. An enumerator inserted without its
    // entry at the same place stops the build instead of shifting each later error onto its
    // neighbour's text.
    for (size_t i = 0; i < sizeof aErrorTexts / sizeof aErrorTexts[0]; i++) {
        if (aErrorTexts[i].nText != i) {
            return false;
        }
    }
    return true;
}
// Together with the order check this ties ET_PROGRAM_ERROR to the last place: an error added
// behind it would fail here.
static_assert(sizeof aErrorTexts / sizeof aErrorTexts[0] == ET_PROGRAM_ERROR + 1, "every error text has its entry");
static_assert(TextsInOrder(), "the error texts stand in the order of ERROR_TEXT");

// The letters of the next listing line with their texts, in the order
// raised; a letter is recorded once per line.
static struct {
    char chLetter;
    char szText[ERROR_TEXT_SIZE];
} aRaised[sizeof aErrorLetters / sizeof aErrorLetters[0]];
// Slots from this index on hold leftovers of earlier lines, which is why the accessors below
// compare against it.
static int nRaised;
// The warnings of the next listing line.
static char aszWarnings[LINE_WARNINGS][ERROR_TEXT_SIZE];
static int nWarnings;
// The names of the current line that were longer than a symbol's
// significant characters, each with its cut form: a text names the name as
// written and says what it was cut to.
constexpr int LINE_LONG_NAMES = 4;     // kept for one line; later ones replace the last
static struct {
    // Matched by strcmp against the name fields of a text, so it must be exactly the cut form that
    // callers later pass to FlagText or Warn.
    IDENTIFIER szCut;
    char szWritten[LONG_NAME_SIZE];
} aLongNames[LINE_LONG_NAMES];
static int nLongNames;

// The warnings .NOPAL suppresses, one bit per WARNING_TEXT.
static uint32_t nIgnoredWarnings;
static_assert(WARNING_KINDS <= 32, "one bit per warning");

// The pending letters as a terminated string, in the order raised; an empty string means the line
// has no recorded error.
STRING   szErrorFlags;
// Not touched by ClearErrorFlags: a suppressed letter stays suppressed from line to line until
// ClearIgnoredErrors or ResetMessages.
STRING   szIgnoredErrors;
// Counts recorded letters, not calls: two 'P' errors on one line add 1, a suppressed one adds
// nothing.
uint32_t nErrorCount;
BOOLEAN  fQuiet;

// Leaves room for the terminator.
constexpr size_t MAX_FLAGS = STRING_SIZE - 1;

static const ERROR_LETTER *FindLetter(char ch)
{
    for (int i = 0; i < nErrorLetters; i++) {
        if (aErrorLetters[i].chLetter == ch) {
            return &aErrorLetters[i];
        }
    }
    return nullptr;
}

BOOLEAN IsErrorLetter(char ch)
{
    return (FindLetter(ch) != nullptr) ? TRUE : FALSE;
}

// Records a letter unless it is suppressed or already on the line; the
// slot for its text, or null when the letter is not recorded.
static char *RecordLetter(char ch)
{
    // Only letters of the table; a terminator would be found by strchr in
    // every string.
    const ERROR_LETTER *pLetter = FindLetter(ch);
    if (pLetter == nullptr) {
        return nullptr;
    }
    // The first error of a letter keeps the line. When OutputOtherCode raises ET_CODE_IN_POOL and
    // then ET_PHASE_OVERLAP for the same word, both are 'P': the second is neither counted nor
    // explained.
    if (strchr(szIgnoredErrors, ch) != nullptr || strchr(szErrorFlags, ch) != nullptr) {
        return nullptr;
    }
    size_t nFlags = strnlen(szErrorFlags, sizeof szErrorFlags);
    if (nFlags < MAX_FLAGS) {
        szErrorFlags[nFlags] = ch;
        szErrorFlags[nFlags + 1] = '\0';
    }
    // Counted before the slot is looked for, so the total does not depend on there being room for
    // a text.
    nErrorCount++;
    // Each letter at most once a line: there is a slot for every letter.
    if (nRaised >= static_cast<int>(sizeof aRaised / sizeof aRaised[0])) {
        return nullptr;
    }
    aRaised[nRaised].chLetter = ch;
    // The general meaning goes in first as a default; FlagText overwrites it through the returned
    // pointer, Flag leaves it.
    snprintf(aRaised[nRaised].szText, sizeof aRaised[nRaised].szText, "%s", pLetter->pMeaning);
    return aRaised[nRaised++].szText;
}

// The result is 0 whether or not the letter was recorded, so it tells the caller nothing about
// suppression.
int Flag(char ch)
{
    RecordLetter(ch);
    return 0;
}

// Appends a string to a text of ERROR_TEXT_SIZE, cut where it is full.
static void AppendText(char *pText, size_t *pnLength, const char *pAdd)
{
    // The length never passes ERROR_TEXT_SIZE - 1, so the terminator below has its place even in a
    // full text; further calls then add nothing. A null string counts as empty.
    for (const char *p = (pAdd != nullptr) ? pAdd : ""; *p != '\0' && *pnLength < ERROR_TEXT_SIZE - 1; p++) {
        pText[(*pnLength)++] = *p;
    }
    pText[*pnLength] = '\0';
}

// The line's long name whose cut form a text field holds, or null.
static const char *WrittenName(const char *pField)
{
    if (pField == nullptr) {
        return nullptr;
    }
    // Searched from the newest, so of two long names with the same cut form the one noted last is
    // shown.
    for (int i = nLongNames - 1; i >= 0; i--) {
        if (strcmp(aLongNames[i].szCut, pField) == 0) {
            return aLongNames[i].szWritten;
        }
    }
    return nullptr;
}

// Expands a text's fields into pText, ERROR_TEXT_SIZE long. A name field
// that holds the cut form of a long name of the line shows the name as
// written, and the text ends by saying what it was cut to.
static void ExpandText(char *pText, const char *pFormat, const char *pText1, const char *pText2,
                       uint32_t n1, uint32_t n2)
{
    size_t nLength = 0;
    pText[0] = '\0';
    // Holds the last cut name met: when both name fields were cut, the closing note gives only the
    // second.
    const char *pCutName = nullptr;
    for (const char *p = pFormat; *p != '\0'; p++) {
        char szNumber[16];
        const char *pAdd = nullptr;
        // The tests run left to right and stop at a terminator, so a brace near the end of the
        // format is not read past. Any digit other than 1 selects the second value.
        if (p[0] == '{' && p[1] != '\0' && p[2] != '\0' && p[3] == '}') {
            uint32_t n = (p[2] == '1') ? n1 : n2;
            switch (p[1]) {
            case 's':
                pAdd = (p[2] == '1') ? pText1 : pText2;
                if (const char *pWritten = WrittenName(pAdd)) {
                    pCutName = pAdd;
                    pAdd = pWritten;
                }
                break;
            // The width is a minimum: 0200 prints as 00200, and address 0200 of field 2 as 20200,
            // the field digit in front. Sixteen characters hold any 32-bit value, which takes at
            // most 11 octal digits.
            case 'o': snprintf(szNumber, sizeof szNumber, "%05o", static_cast<unsigned>(n)); pAdd = szNumber; break;
            case 'w': snprintf(szNumber, sizeof szNumber, "%04o", static_cast<unsigned>(n)); pAdd = szNumber; break;
            case 'd': snprintf(szNumber, sizeof szNumber, "%u", static_cast<unsigned>(n)); pAdd = szNumber; break;
            default: break;
            }
        }
        // A name field with a null name is still consumed and prints nothing. Any other unknown
        // field falls through, and its brace is copied as ordinary text.
        if (pAdd != nullptr || (p[0] == '{' && p[1] == 's')) {
            AppendText(pText, &nLength, pAdd);
            // Three here and one from the loop skip the four characters of the field.
            p += 3;
            continue;
        }
        char szChar[2] = {*p, '\0'};
        AppendText(pText, &nLength, szChar);
    }
    // Added after the whole format, so it closes the message; in a text that is nearly full it is
    // cut like anything else.
    if (pCutName != nullptr) {
        char szNote[64];
        snprintf(szNote, sizeof szNote, " (names are cut to %d characters: %s)", IDENTIFIER_SIZE - 1, pCutName);
        AppendText(pText, &nLength, szNote);
    }
}

void NoteLongName(const char *pCut, const char *pWritten, size_t nLength)
{
    // With four names held, the fifth overwrites the fourth and the first three stay.
    int i = (nLongNames < LINE_LONG_NAMES) ? nLongNames++ : LINE_LONG_NAMES - 1;
    snprintf(aLongNames[i].szCut, sizeof aLongNames[i].szCut, "%s", pCut);
    // The precision ends the name: pWritten may point into a longer line with no terminator after
    // the name. A name too long for the slot is cut.
    snprintf(aLongNames[i].szWritten, sizeof aLongNames[i].szWritten, "%.*s", static_cast<int>(nLength), pWritten);
}

int FlagText(ERROR_TEXT nText, const char *pText1, const char *pText2, uint32_t n1, uint32_t n2)
{
    // There is no range check, so nText must be a real ERROR_TEXT.
    const ERROR_TEXT_ENTRY *pEntry = &aErrorTexts[nText];
    char *pText = RecordLetter(pEntry->chLetter);
    // Null means suppressed or already on the line; the text stored earlier is then left as it is.
    // The arguments are only read during this call, so callers may pass temporary buffers.
    if (pText != nullptr) {
        ExpandText(pText, pEntry->pFormat, pText1, pText2, n1, n2);
    }
    return 0;
}

int Warn(WARNING_TEXT nText, const char *pText1)
{
    // Only .NOPAL's bits silence a warning; the letters in szIgnoredErrors have no effect on it.
    if ((nIgnoredWarnings & (1u << nText)) != 0) {
        return 0;
    }
    // Warnings beyond LINE_WARNINGS are dropped. Unlike letters, equal warnings on a line are not
    // merged.
    if (nWarnings < LINE_WARNINGS) {
        ExpandText(aszWarnings[nWarnings++], aWarningTexts[nText], pText1, nullptr, 0, 0);
    }
    return 0;
}

int CountWarnings()
{
    return nWarnings;
}

const char *WarningText(int i)
{
    // An index out of range gives an empty string, not null, so the result can be printed
    // unchecked.
    return (i >= 0 && i < nWarnings) ? aszWarnings[i] : "";
}

const char *Excerpt(const char *pText)
{
    constexpr size_t EXCERPT_CHARS = 24;          // longer statements are cut, with "..."
    // One buffer serves all calls, so an excerpt must be used before the next is taken, and two
    // cannot go into the same message. The 8 extra characters cover two quotes, three dots and the
    // terminator.
    static char szExcerpt[EXCERPT_CHARS + 8];
    size_t nLength = 0;
    while (pText[nLength] != '\0' && pText[nLength] != '\n' && pText[nLength] != ';') {
        nLength++;
    }
    // Blanks before a comment or line end go first, so they neither show nor count towards the
    // limit; '\r' covers lines that end in CR LF.
    while (nLength > 0 && (pText[nLength - 1] == ' ' || pText[nLength - 1] == '\t' || pText[nLength - 1] == '\r')) {
        nLength--;
    }
    if (nLength == 0) {
        // Given without quotes, so that "not understood from the end of the line" reads as a
        // sentence.
        return "the end of the line";
    }
    bool fCut = nLength > EXCERPT_CHARS;
    // A statement of 24 characters is shown whole; one of 30 shows its first 24 and "...".
    snprintf(szExcerpt, sizeof szExcerpt, "\"%.*s%s\"", static_cast<int>(fCut ? EXCERPT_CHARS : nLength),
             pText, fCut ? "..." : "");
    return szExcerpt;
}

int CountRaised()
{
    return nRaised;
}

char RaisedLetter(int i)
{
    return (i >= 0 && i < nRaised) ? aRaised[i].chLetter : '\0';
}

const char *RaisedText(int i)
{
    return (i >= 0 && i < nRaised) ? aRaised[i].szText : "";
}

void ClearErrorFlags()
{
    // The long names belong to the line as well: kept longer, they would put an old spelling into
    // a later line's message.
    nLongNames = 0;
    szErrorFlags[0] = '\0';
    nRaised = 0;
    nWarnings = 0;
}

void ClearIgnoredErrors()
{
    szIgnoredErrors[0] = '\0';
}

void IgnoreError(char ch)
{
    size_t nStored = strnlen(szIgnoredErrors, sizeof szIgnoredErrors);
    // A letter that finds the string full is not stored and so stays active.
    if (ch != '\0' && nStored < sizeof szIgnoredErrors - 1) {
        szIgnoredErrors[nStored] = ch;
        szIgnoredErrors[nStored + 1] = '\0';
    }
}

int FindWarningKind(const char *pName)
{
    // The comparison is exact, case included. The index found is the bit number IgnoreWarning
    // expects: "ORIGIN" gives 1, which sets mask 2.
    for (int i = 0; i < WARNING_KINDS; i++) {
        if (strcmp(pName, aWarningKinds[i]) == 0) {
            return i;
        }
    }
    return -1;
}

void ClearIgnoredWarnings()
{
    nIgnoredWarnings = 0;
}

void IgnoreWarning(int nKind)
{
    // Takes the -1 of an unknown name without effect, and keeps the shift within the named kinds.
    if (nKind >= 0 && nKind < WARNING_KINDS) {
        nIgnoredWarnings |= 1u << nKind;
    }
}

// Unlike ClearErrorFlags this also drops both kinds of suppression and sets the error count to
// zero, so a total still needed must be read first. fQuiet keeps its value.
void ResetMessages()
{
    nLongNames = 0;
    nIgnoredWarnings = 0;
    nRaised = 0;
    nWarnings = 0;
    szErrorFlags[0] = '\0';
    szIgnoredErrors[0] = '\0';
    nErrorCount = 0;
}

void SetQuiet(BOOLEAN fOn)
{
    fQuiet = fOn;
}

// Does not return: exit status is 1, and pending line errors are not printed here. No newline is
// added, so the format must bring its own, with arguments that match it as for printf.
void FatalError(const char *pFormat, ...)
{
    va_list args;
    va_start(args, pFormat);
    vfprintf(stderr, pFormat, args);
    va_end(args);
    exit(1);
}

void OutOfMemory()
{
    FatalError("%s - Unable to allocate memory.  Assembly aborted.\n", szProgramName);
}
