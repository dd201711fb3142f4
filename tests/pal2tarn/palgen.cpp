// Owns the generator of random PAL programs for the converter's tests.
//
//   palgen --seed N [--no-conditionals] [--no-inline] [--no-dubl-fltg]
//          [--no-cross-field] [--no-reloc-nopunch] [--fields N] [--mutate]
//
// Writes one program to standard output, the same for the same seed and
// options on every host (its own random numbers, no library
// distributions). The programs are ones palbart assembles without error:
// every field is visited once, no page twice, and each page keeps its code
// and its literal pool (literals and the links palbart makes) within 128
// words, counted on the safe side. They use labels (several on a line,
// forward ones, names longer than six characters and names tarn reads as
// its own), equates with forward references and redefinitions, literals of
// both kinds, pages filled to the last word, off-page references, pointers
// into other fields, TEXT and the other data directives, radix changes,
// operate and IOT combinations, and conditionals within a line and
// (unless --no-conditionals) around whole lines. Also what palbart reads
// in its own way: words and ZBLOCKs counted under NOPUNCH and the origin
// after them through "." or an equate of it, a page left under NOPUNCH
// (its pool is not punched), RELOC blocks with literals, links and an
// origin, code that runs into the next page and needs a literal there,
// one auto-index tag at the same address in every field, literals nested
// up to 30 deep, a tag's field bits in a quotient, DUBL and FLTG runs
// ended by a tag, an origin or an equate, TEXT delimited by "=" or ",",
// "[ and "( as characters, tags named like directives the program does
// not use, carriage returns inside lines, and no "$" at the end. With
// --mutate one line is damaged at random afterwards (or the "$" dropped),
// for a program palbart may reject.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Random numbers: splitmix64, the same sequence everywhere.

uint64_t qwState;

uint64_t Next()
{
    uint64_t z = (qwState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Below(int n) { return n <= 1 ? 0 : (int)(Next() % (uint64_t)n); }
int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
bool Chance(int percent) { return Below(100) < percent; }

template <class T> const T &Pick(const std::vector<T> &v) { return v[(size_t)Below((int)v.size())]; }

// ---------------------------------------------------------------------------
// Options and output.

bool fWholeLineConditionals = true;
bool fInlineConditionals = true;
bool fDoubleAndFloat = true;
bool fCrossField = true;      // pointers to labels of other fields
bool fMutate = false;         // one line of the program damaged at random
int nMaxFields = 3;

std::string sOut;

bool fCrLf = false;   // this program's lines end in CR LF

// PAL reads names and mnemonics in either case: now and then a line is
// written in lower case, where that changes no word (no character
// constants, strings or names packed as six-bit codes).
bool fStrayCr = false;   // this program has carriage returns inside its lines

void Line(const std::string &s)
{
    size_t nOut = sOut.size();
    bool fFold = s.find('"') == std::string::npos && s.find("TEXT") == std::string::npos &&
                 s.find("DEVICE") == std::string::npos && s.find("FILENAME") == std::string::npos;
    if (fFold && Below(100) < 4) {
        for (char c : s)
            sOut += (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    } else {
        sOut += s;
    }
    // palbart deletes every carriage return: one inside a short line
    // changes nothing
    if (fStrayCr && s.size() < 100 && Chance(10))
        sOut.insert(nOut + (size_t)Below((int)s.size() + 1), 1, '\r');
    sOut += fCrLf ? "\r\n" : "\n";
}

const int kPageWords = 0200;
const int kPageBudget = 124;     // code plus pool kept below a full page
const int kZeroCodeEnd = 0100;   // page-zero code and data stay below this
const int kZeroPoolMax = 60;     // page-zero literals and links per field

// ---------------------------------------------------------------------------
// Names. PAL keeps six characters; a name here is unique in its first six.

std::set<std::string> setKeys;   // six-character keys in use

const char *const kReserved[] = {
    "AND", "TAD", "ISZ", "DCA", "JMS", "JMP", "I", "Z", "FADD", "FDIV", "FGET",
    "FMPY", "FPUT", "FSUB", "FEXT", "FNOR", "SQROOT", "SQUARE", "PAGE", "FIELD",
    "TEXT", "ZBLOCK", "DEVICE", "FILENAME", "DUBL", "FLTG", "EJECT", "XLIST",
    "NOPUNCH", "ENPUNCH", "FIXMRI", "FIXTAB", "EXPUNGE", "RELOC", "IFDEF",
    "IFNDEF", "IFZERO", "IFNZRO", "DECIMAL", "OCTAL", "PAUSE", "BANK", "TITLE",
    "LIST", "LGM", "RIMPUN", "BINPUN",
};

bool Free(const std::string &name)
{
    std::string key = name.substr(0, 6);
    if (setKeys.count(key))
        return false;
    for (const char *r : kReserved)
        if (key == std::string(r).substr(0, 6))
            return false;
    return true;
}

// Names that tarn reads as its own mnemonics or directives, PAL ordinary.
const std::vector<std::string> kTarnNames = {
    "ORG", "DATA", "END", "CAM", "CXF", "BLOCK", "STACK", "VECTOR", "WSR", "R3L",
    "PR0", "LEAR", "READ1", "SKIP1", "ASCIZ", "SIXBIT", "NOWARN", "IF", "ELSE",
    "ENDIF", "PUSH", "POP", "POPJ", "PUSHJ", "OPDEF", "IM6100", "HM6120", "GCF",
};
const std::vector<std::string> kPrefixes = {
    "LP", "BUF", "CNT", "PTR", "TMP", "VAL", "SUB", "MSG", "TAB", "X", "Y", "K",
    "NEXT", "LOOP", "SAVE", "WORD",
};
const std::vector<std::string> kLongNames = {
    "COUNTER", "POINTER", "BUFFERS", "ROUTINE", "MESSAGE", "CHARACTER", "ADDRESS",
};

int nNameSerial = 0;

std::string NewName()
{
    for (;;) {
        std::string name;
        int kind = Below(20);
        if (kind == 0)
            name = Pick(kTarnNames);
        else if (kind == 1)
            name = Pick(kLongNames).substr(0, 5) + (char)('A' + Below(26)) + (Chance(50) ? "XY" : "LONGERTAIL");
        else
            name = Pick(kPrefixes) + std::to_string(++nNameSerial);
        if (Free(name)) {
            setKeys.insert(name.substr(0, 6));
            return name;
        }
    }
}

// A tag's name: now and then a directive's that the program never uses
// as a directive (the tag takes the name over).
std::string LabelName()
{
    static const std::vector<std::string> kDirectiveNames = {"PAUSE", "FIXTAB", "RIMPUN", "BINPUN"};
    if (Chance(1)) {
        const std::string &name = Pick(kDirectiveNames);
        if (!setKeys.count(name)) {
            setKeys.insert(name);
            return name;
        }
    }
    return NewName();
}

// A reference to NAME: a name longer than six characters is sometimes
// written with another tail, which PAL reads as the same name.
std::string Ref(const std::string &name)
{
    if (name.size() > 6 && Chance(50))
        return name.substr(0, 6) + (char)('A' + Below(26)) + (Chance(50) ? "" : "ANOTHERTAIL");
    return name;
}

// ---------------------------------------------------------------------------
// Numbers in the current radix.

bool fDecimal = false;

std::string Num(int v)
{
    char buf[32];
    snprintf(buf, sizeof buf, fDecimal ? "%d" : "%o", v);
    return buf;
}

// ---------------------------------------------------------------------------
// The program's layout: fields, their pages, labels and their places.

struct Label {
    std::string name;
    int field;
    int address;   // -1 while not placed yet
    int page;      // the page it will lie on (known ahead for entry labels)
};

std::vector<Label> aLabels;
std::map<std::string, int> mapLabel;   // name to index in aLabels

int AddLabel(const std::string &name, int field, int page)
{
    aLabels.push_back({name, field, -1, page});
    mapLabel[name] = (int)aLabels.size() - 1;
    return (int)aLabels.size() - 1;
}

struct Equate {
    std::string name;
    int value;
};
std::vector<Equate> aEquates;          // defined so far (usable)
std::vector<std::string> aPageZeroVars;   // data words on page zero of this field
std::vector<std::string> aPageZeroPtrs;   // pointers on page zero of this field
std::set<int> setRunOnPages;              // pages of this field that code runs out of
std::vector<std::string> aAutoPtrs;       // this field's auto-index register, if it has one
std::string sAutoName;                    // its name, the same in every field
int nAutoAddress = 010;

int nField = 0;
int nLoc = 0;          // 12-bit location within the field
int nPage = 0;         // page being filled
std::set<std::string> setPool;       // what may take a word of this page's pool
std::set<std::string> setZeroPool;   // the same for page zero of this field
int nCodeWords = 0;                  // words of code on this page

bool OnPageZero() { return nPage == 0; }

int PoolWords() { return OnPageZero() ? (int)(setPool.size() + setZeroPool.size()) : (int)setPool.size(); }
int Room() { return OnPageZero() ? kZeroCodeEnd - (nLoc & 0177) : kPageBudget - nCodeWords - PoolWords(); }

// Takes a pool word for KEY on the current page (or page zero's pool) when
// there is room; false when there is none, so the caller writes something
// else.
bool TakePool(const std::string &key, bool fPageZero)
{
    std::set<std::string> &pool = (fPageZero || OnPageZero()) ? setZeroPool : setPool;
    if (pool.count(key))
        return true;
    if (fPageZero || OnPageZero()) {
        if ((int)setZeroPool.size() + (OnPageZero() ? (int)setPool.size() : 0) >= kZeroPoolMax)
            return false;
    } else if (Room() < 2) {
        return false;
    }
    pool.insert(key);
    return true;
}

// ---------------------------------------------------------------------------
// Operands and words.

bool fInConditional = false;   // writing the body of a whole-line conditional

// Skipped text is read for its brackets only: no "$, "; or "/ there.
std::string CharConst()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz0123456789 !#%&*+-.:=?@([$;/";
    int n = (int)sizeof kChars - 1 - (fInConditional ? 3 : 0);
    return std::string("\"") + kChars[Below(n)];
}

// A constant expression whose value palbart and the generator agree on;
// only numbers, so it may stand anywhere.
std::string ConstExpr()
{
    switch (Below(12)) {
    case 0: return Num(Between(0, 07777));
    case 1: return "-" + Num(Between(1, 0100));
    case 2: return CharConst();
    case 3: return Num(Between(0, 0777)) + "+" + Num(Between(0, 0777));
    case 4: return Num(Between(0100, 07777)) + "-" + Num(Between(0, 0100));
    case 5: return Num(Between(0, 07777)) + "&" + Num(Between(0, 07777));
    case 6: return Num(Between(0, 07777)) + "!" + Num(Between(0, 07777));
    case 7: return Num(Between(0, 077)) + "^" + Num(Between(0, 077));
    case 8: return Num(Between(0, 07777)) + "%" + Num(Between(1, 077));
    case 9: return CharConst() + "-" + CharConst();
    case 10: return Num(Between(0, 07)) + " " + Num(Between(0, 07)) + "^" + Num(Between(1, 3));
    default: return Num(Between(0, 017));
    }
}

std::string EquateOrConst()
{
    if (!aEquates.empty() && Chance(40)) {
        const Equate &e = Pick(aEquates);
        if (Chance(30))
            return e.name + "+" + Num(Between(0, 7));
        return e.name;
    }
    return ConstExpr();
}

// A label of any field, defined or planned, for a data word or a literal.
std::string AnyLabel()
{
    for (;;) {
        const Label &l = aLabels[(size_t)Below((int)aLabels.size())];
        if (fCrossField || l.field == nField)
            return Ref(l.name);
    }
}

// A label of this field that lies on another page than the current one
// (its page is known ahead), for a memory reference that needs a link.
bool FarLabel(std::string &name)
{
    for (int tries = 0; tries < 20; tries++) {
        const Label &l = aLabels[(size_t)Below((int)aLabels.size())];
        if (l.field == nField && l.page != nPage && l.page != 0) {
            name = l.name;
            return true;
        }
    }
    return false;
}

// A label defined further down (a page not reached yet): PAL's IFDEF
// takes it as undefined in both passes. NOTDEF when there is none.
std::string LaterLabel()
{
    for (int tries = 0; tries < 20; tries++) {
        const Label &l = aLabels[(size_t)Below((int)aLabels.size())];
        if (l.address < 0)
            return l.name;
    }
    return "NOTDEF";
}

// A label already placed on this page, with its address.
bool HereLabel(std::string &name)
{
    for (int tries = 0; tries < 20; tries++) {
        const Label &l = aLabels[(size_t)Below((int)aLabels.size())];
        if (l.field == nField && l.address >= 0 && (l.address >> 7) == nPage) {
            name = l.name;
            return true;
        }
    }
    return false;
}

// The memory-reference mnemonics in use; a program may add one of its own
// with FIXMRI.
std::vector<std::string> kMri = {"TAD", "DCA", "ISZ", "AND", "TAD", "TAD"};

std::string Operate()
{
    static const std::vector<std::string> kOne = {
        "CLA", "CLL", "CMA", "CML", "IAC", "RAL", "RAR", "RTL", "RTR", "BSW", "CIA",
        "STL", "GLK", "STA", "NOP", "CLA CLL", "CLA IAC", "CLL RAL", "CLA CMA",
        "CLA CLL CMA", "CML RAR", "CLL CML IAC RTL", "CIA CLL"};
    static const std::vector<std::string> kTwo = {
        "SMA", "SZA", "SNL", "SPA", "SNA", "SZL", "SKP", "SMA SZA", "SNA CLA",
        "SZA SNL", "SPA SNA", "HLT", "OSR", "LAS", "SMA CLA", "SKP CLA", "CLA OSR"};
    static const std::vector<std::string> kOdd = {
        "CLA CLL OSR", "SZL CLL", "CLA CLL IAC OSR", "SMA CLL", "SNA IAC", "RAL SZA",
        "MQA MQL", "SWP", "ACL", "MQL", "MQA", "CLA MQA", "ION KCF", "KSF KCC",
        "TSF TCF", "KSF CLA", "TSF CLA IAC", "CDF CIF 10", "CIF CDF 0", "CDI 20", "7000", "OPR", "IOT"};
    static const std::vector<std::string> kIot = {
        "KSF", "KCC", "KRS", "KRB", "KCF", "KIE", "TSF", "TCF", "TPC", "TLS", "TFL",
        "TSK", "RSF", "RRB", "RFC", "RPE", "RCC", "PSF", "PCF", "PPC", "PLS", "PCE",
        "ION", "IOF", "SKON", "SRQ", "GTF", "RTF", "SGT", "CAF", "RDF", "RIF", "RIB",
        "RMF", "DTSF", "DTRA", "DTLB", "KCLR", "TTINCR", "TTSKP", "CEP", "DMAR",
        "DCMA", "DISK", "SMP", "CNP", "SPO", "DPI", "EPI"};
    switch (Below(4)) {
    case 0: return Pick(kOne);
    case 1: return Pick(kTwo);
    case 2: return Pick(kOdd);
    default: return Pick(kIot);
    }
}

// One statement of code, one word (an inline conditional may take none);
// what it needs of the pool is taken here, or another kind is tried.
std::string Statement()
{
    for (;;) {
        int kind = Below(27);
        std::string target;
        switch (kind) {
        case 0: case 1: case 2:
            return Operate();
        case 3: case 4: {           // a page-zero variable, perhaps indirect
            if (!aAutoPtrs.empty() && Chance(20))
                return std::string(Chance(50) ? "TAD I " : "DCA I ") + aAutoPtrs[0];
            if (aPageZeroVars.empty())
                continue;
            if (!aPageZeroPtrs.empty() && Chance(30))
                return Pick(kMri) + (Chance(80) ? " I " : " I\t") + Pick(aPageZeroPtrs);
            return Pick(kMri) + (Chance(20) ? " Z " : " ") + Pick(aPageZeroVars);
        }
        case 5: case 6:             // a label on this page
            if (!HereLabel(target) || OnPageZero())
                continue;
            return Pick(kMri) + " " + Ref(target);
        case 7: case 8: {           // a label of another page: a link
            if (!FarLabel(target) || !TakePool("L:" + target, false))
                continue;
            static const std::vector<std::string> kFar = {"JMP", "JMS", "TAD", "ISZ", "DCA", "TAD"};
            return Pick(kFar) + (Chance(10) ? " Z " : " ") + Ref(target);
        }
        case 9: case 10: {          // a current-page literal
            std::string v = Chance(25) ? AnyLabel() : EquateOrConst();
            if (!TakePool("V:" + v, false))
                continue;
            return Pick(kMri) + " (" + v + ")";
        }
        case 11: case 12: {         // a page-zero literal
            std::string v = Chance(25) ? AnyLabel() : EquateOrConst();
            if (!TakePool("V:" + v, true))
                continue;
            // the closing bracket is optional, and then the rest of the line
            // belongs to the literal: only when nothing follows.
            return Pick(kMri) + " [" + v + (Chance(15) ? "" : "]");
        }
        case 13: {                  // through a literal pointer
            std::string v = AnyLabel();
            if (!TakePool("V:" + v, false))
                continue;
            return std::string(Chance(50) ? "JMP" : "JMS") + " I (" + v + ")";
        }
        case 14: {                  // a jump within the page
            int off = nLoc & 0177;
            int n = Between(1, 3);
            if (Chance(50) && off >= n)
                return "JMP .-" + Num(n);
            if (off + n >= 0100)
                continue;
            return "JMP .+" + Num(n);
        }
        case 15: case 16:           // a data word
            return Chance(30) ? AnyLabel() : EquateOrConst();
        case 17:
            return Chance(50) ? "." : ".+" + Num(Between(0, 5));
        case 18: {                  // an address given by an equate: a link unless page zero
            if (aEquates.empty())
                continue;
            const Equate &e = Pick(aEquates);
            if (e.value < 0200) {
                return Pick(kMri) + " " + e.name;
            }
            if (((e.value >> 7) != nPage && !TakePool("A:" + std::to_string(e.value), false)) ||
                OnPageZero())
                continue;
            return Pick(kMri) + " " + e.name;
        }
        case 19:                    // a field instruction
            return std::string(Pick(std::vector<std::string>{"CDF", "CIF", "CDF CIF", "CIF CDF"})) + " " +
                   Num(Between(0, 7) * 010);
        case 20:
            if (!fInlineConditionals || aEquates.empty())
                continue;
            else {
                const Equate &e = Pick(aEquates);
                static const std::vector<std::string> kIf = {"IFZERO", "IFNZRO", "IFDEF", "IFNDEF"};
                std::string c = Pick(kIf);
                std::string subject = e.name;
                if ((c == "IFDEF" || c == "IFNDEF") && Chance(40))
                    subject = Chance(50) ? LaterLabel() : "NOSUCH";
                // counted as one word, whichever way it goes
                bool fWas = fInConditional;
                fInConditional = true;
                std::string body = ConstExpr();
                fInConditional = fWas;
                return c + " " + subject + " <" + body + ">";
            }
        case 22: {                  // a literal standing alone: the word is its address
            std::string v = EquateOrConst();
            bool fZero = Chance(40);
            if (!TakePool("V:" + v, fZero))
                continue;
            return fZero ? "[" + v + "]" : "(" + v + ")";
        }
        case 23: {                  // a literal of the location: one per word
            if (!TakePool("D:" + std::to_string(nLoc), false))
                continue;
            return Pick(kMri) + (Chance(50) ? " (.)" : " (.+" + Num(Between(1, 5)) + ")");
        }
        case 24: {                  // a literal of a literal: two pool words
            std::string v = ConstExpr();
            if (Chance(30) && !OnPageZero()) {
                // deeper: a word of the pool per level, each one new
                int depth = Chance(30) ? Between(17, 30) : Between(3, 16);
                if (Room() < depth + 4)
                    continue;
                for (int k = 0; k < depth; k++)
                    setPool.insert("Deep:" + std::to_string(nLoc) + ":" + std::to_string(k));
                return "TAD " + std::string((size_t)depth, '(') + Num(Between(0, 07777)) +
                       std::string((size_t)depth, ')');
            }
            if (Room() < 4 || !TakePool("V:" + v, false) || !TakePool("P:" + v, false))
                continue;
            return "TAD ((" + v + "))";
        }
        case 25: {                  // I after the address: ORed into it, a link
            if (aPageZeroVars.empty() || OnPageZero())
                continue;
            std::string var = Pick(aPageZeroVars);
            if (!TakePool("I:" + var, false))
                continue;
            return "TAD " + var + " I";
        }
        case 26: {                  // arithmetic on labels
            std::string a = AnyLabel(), b = AnyLabel();
            switch (Below(4)) {
            case 3:                 // a later label operand brings its field bits into a quotient
                return "0+" + b + "%" + Num(Between(1, 7));
            case 0: return a + "-" + b;
            case 1: return a + "+" + b + "&" + Num(077);
            default: return a + "+" + Num(Between(1, 7));
            }
        }
        default:
            return "ISZ " + (aPageZeroVars.empty() ? std::string("20") : Pick(aPageZeroVars));
        }
    }
}

void Advance(int n);

// Writes one line of statements, perhaps with a comment.
void Emit(const std::string &labels, std::string stmt)
{
    // an open page-zero literal takes the rest of its line: close those
    // that are followed by another statement, and add no comment after one
    bool fOpen = false;
    for (size_t i = 0; i < stmt.size(); i++) {
        if (i > 0 && stmt[i - 1] == '"')
            continue;
        if (stmt[i] == '[')
            fOpen = true;
        else if (stmt[i] == ']')
            fOpen = false;
        else if (stmt[i] == ';' && fOpen && i > 0 && stmt[i - 1] != '"') {
            stmt.insert(i, "]");
            fOpen = false;
        }
    }
    // palbart refuses a blank after the brackets of a nested literal
    bool fNested = stmt.find("))") != std::string::npos;
    std::string comment = !fOpen && !fNested && Chance(15) ? "\t/ " + std::string(Chance(50) ? "step" : "a remark; with / inside") : "";
    std::string line = labels + "\t" + stmt;
    // palbart reads a line past its 130th character as two: now and then
    // a line is padded to that length, and the rest is a comment or a
    // word of its own
    if (!fOpen && !fNested && stmt.find('<') == std::string::npos && line.size() < 120 && Chance(2)) {
        line.append(130 - line.size(), ' ');
        if (Chance(50) && Room() >= 3) {
            line += Chance(50) ? "CLA" : "NOP";
            Advance(1);
        } else {
            line += "/ the end of a long line";
        }
        comment.clear();
    }
    Line(line + comment);
}

void PlaceLabel(const std::string &name)
{
    Label &l = aLabels[(size_t)mapLabel[name]];
    l.address = nLoc;
    l.page = nPage;
}

void Advance(int n)
{
    nLoc += n;
    nCodeWords += n;
}

// ---------------------------------------------------------------------------
// Directives.

std::string TextString(bool fInBody)
{
    static const char kSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ abc0123456789,.-+*";
    int n = Between(0, 9);
    std::string s;
    for (int i = 0; i < n; i++)
        s += kSafe[Below((int)sizeof kSafe - 1)];
    if (!fInBody && Chance(20))
        s += ";$";
    return s;
}

void EquateLine();

// A data directive that fits in the room left; returns false if none fits.
bool DataDirective(const std::string &labels, bool fInBody)
{
    int room = Room() - 1;
    switch (Below(7)) {
    case 0: {
        std::string s = TextString(fInBody);
        int words = (int)s.size() / 2 + 1;
        if (words > room)
            return false;
        static const std::vector<std::string> kDelims = {"/", "\"", "'", "|", "Q", "=", ","};
        std::string d = Pick(kDelims);
        if (s.find(d[0]) != std::string::npos || (d == "Q" && s.find('q') != std::string::npos))
            return false;
        Line(labels + "\tTEXT " + d + s + d);
        Advance(words);
        return true;
    }
    case 1: {
        int n = Between(0, 6);
        if (n > room)
            return false;
        Line(labels + "\tZBLOCK " + Num(n));
        Advance(n);
        return true;
    }
    case 2: {
        if (room < 2)
            return false;
        static const std::vector<std::string> kDev = {"DSK", "RKA0", "SYS", "DTA1", "LPT", "A"};
        Line(labels + "\tDEVICE " + Pick(kDev));
        Advance(2);
        return true;
    }
    case 3: {
        if (room < 4)
            return false;
        static const std::vector<std::string> kFiles = {"FOO.PA", "PIP.SV", "X", "ABCDEF.GH", "BUILD.BN", "A.B"};
        Line(labels + "\tFILENAME " + Pick(kFiles));
        Advance(4);
        return true;
    }
    case 4: case 5: {
        if (!fDoubleAndFloat)
            return false;
        // DUBL and FLTG go on over the following lines of numbers: some
        // continuation lines, then a line that is not a number ends it
        bool fDubl = Below(2) == 0;
        int per = fDubl ? 2 : 3;
        int lines = Between(1, 3);
        if (room < per * lines + 1)
            return false;
        for (int k = 0; k < lines; k++) {
            std::string value;
            if (fDubl) {
                value = (Chance(25) ? "-" : "") + std::to_string(Between(0, 8388607));
            } else {
                // palbart loops on a zero and on exponents: none here;
                // only numbers with an exact binary value of few bits,
                // whose words do not depend on palbart's own rounding
                static const std::vector<std::string> kFractions = {
                    "", ".0", ".5", ".25", ".75", ".125", ".375", ".875"};
                value = (Chance(30) ? "-" : "") + std::to_string(Between(1, 5000)) + Pick(kFractions);
            }
            Line((k == 0 ? labels + (fDubl ? "\tDUBL " : "\tFLTG ") : std::string("\t")) + value);
            if (Chance(10))
                Line(Chance(50) ? "" : "/ more of them");   // neither ends the run
        }
        Advance(per * lines);
        // Any statement that is no number ends the run; the next number
        // is one word again. A tag (perhaps alone on its line), an origin
        // and an equate end it too.
        int end = fInBody ? 0 : Below(4);
        std::string number = "\t" + Num(Between(0, 07777));
        if (end == 0) {
            static const std::vector<std::string> kEnd = {"CLA", "NOP", "HLT", "CLL", "CMA"};
            Line("\t" + Pick(kEnd));
        } else if (end == 1) {
            std::string name = LabelName();
            AddLabel(name, nField, nPage);
            PlaceLabel(name);
            if (Chance(50)) {
                Line(name + "," + number);
            } else {
                Line(name + ",");
                Line(number);
            }
        } else {
            if (end == 2)
                Line("*.");
            else
                EquateLine();
            Line(number);
        }
        Advance(1);
        return true;
    }
    default: {
        if (room < 2)
            return false;
        Line(labels + "\t" + EquateOrConst() + "; " + EquateOrConst());
        Advance(2);
        return true;
    }
    }
}


// An equate: a new name, a redefinition, or one whose value needs a label
// further down (then only used as a data word, not before its line).
void EquateLine()
{
    if (!aEquates.empty() && Chance(25)) {
        Equate &e = aEquates[(size_t)Below((int)aEquates.size())];
        int add = Between(1, 020);
        Line(e.name + "=" + e.name + "+" + Num(add) + "\t/ redefined");
        e.value = (e.value + add) & 07777;
        return;
    }
    std::string name = NewName();
    int v;
    if (Chance(50)) {
        v = Between(0, 0177);
    } else {
        v = Between(0, 07777);
    }
    Line(name + (Chance(50) ? "=" : "= ") + Num(v));
    aEquates.push_back({name, v});
}

void ForwardEquate(std::vector<std::string> &later)
{
    std::string label = AnyLabel();
    std::string name = NewName();
    if (Chance(30))
        Line(name + "=" + label + "-" + AnyLabel() + "\t/ a distance between labels");
    else
        Line(name + "=" + label + "+" + Num(Between(0, 7)) + "\t/ a label, perhaps further down");
    later.push_back(name);
}

void RadixChange()
{
    fDecimal = !fDecimal;
    Line(fDecimal ? "DECIMAL" : "OCTAL");
}

// ---------------------------------------------------------------------------
// Pages and fields.

std::vector<std::string> aForwardEquates;   // usable as data words from now on

void StartPage()
{
    setPool.clear();
    nCodeWords = nLoc & 0177;   // words below the start count as used
}

void CodeLines(int nLines, bool fInBody);

void WholeLineConditional()
{
    static const std::vector<std::string> kIf = {"IFZERO", "IFNZRO", "IFDEF", "IFNDEF"};
    std::string c = Pick(kIf);
    std::string subject;
    if (c == "IFDEF" || c == "IFNDEF")
        subject = !aEquates.empty() && Chance(50) ? Pick(aEquates).name : Chance(50) ? LaterLabel() : "NOTDEF";
    else
        subject = aEquates.empty() ? Num(Below(2)) : Pick(aEquates).name + (Chance(50) ? "-" + Num(Below(3)) : "");
    Line(c + " " + subject + " <");
    fInConditional = true;
    CodeLines(Between(1, 3), true);
    fInConditional = false;
    Line(">");
}

// A label in the middle of a line, after a ";" (none in conditional bodies).
std::string InnerLabel(bool fInBody)
{
    if (fInBody || !Chance(20))
        return "";
    std::string name = NewName();
    AddLabel(name, nField, nPage);
    PlaceLabel(name);
    return name + (Chance(50) ? ", " : ",");
}

bool fInXlist = false;
bool fOtherDirectives = true;   // RELOC, NOPUNCH and ENPUNCH, FIXMRI

// Code assembled for another address while it loads here: its labels are
// used only inside the block. Its literals and links go to the pool of the
// page it loads in; an origin inside moves both counters.
void RelocBlock()
{
    int base = Between(1, 037) * kPageWords + Between(0, 0100);
    Line("\tRELOC " + Num(base));
    std::string a = NewName(), b = NewName();
    int words = 0;
    // (an origin only before the page's first literal: palbart does not
    // always place the pool there)
    if (Chance(40) && setPool.empty() && (!OnPageZero() || setZeroPool.empty())) {
        int skip = Between(1, 3);
        Line("*.+" + Num(skip));
        words += skip;
    }
    Line(a + ",\tTAD " + b);
    std::string v = ConstExpr();
    if (Chance(50) && TakePool("V:" + v, false)) {
        Line("\tTAD (" + v + ")");
        words++;
    }
    Line("\tISZ " + b);
    Line("\tJMP " + a);
    words += 3;
    Line(b + ",\t" + a);
    Line("\t.");
    words += 2;
    std::string target;
    if (Chance(40) && FarLabel(target) && TakePool("L:" + target, false)) {
        Line("\tJMP " + Ref(target));
        words++;
    }
    Line("\tRELOC");
    Advance(words);
}

// Lines of code on the current page, within its room. Labels are placed
// outside conditional bodies only, so that every label is defined.
void CodeLines(int nLines, bool fInBody)
{
    for (int i = 0; i < nLines && Room() >= 4; i++) {
        std::string labels;
        if (!fInBody && Chance(25)) {
            int n = Chance(15) ? 2 : 1;
            for (int k = 0; k < n; k++) {
                std::string name = LabelName();
                AddLabel(name, nField, nPage);
                PlaceLabel(name);
                labels += name + (Chance(50) ? ", " : ",");
            }
        }
        int what = Below(20);
        if (what == 0 && !fInBody) {
            if (!labels.empty())
                Line(labels);
            EquateLine();
            continue;
        }
        if (what == 1 && !fInBody) {
            if (!labels.empty())
                Line(labels);
            RadixChange();
            continue;
        }
        if (what == 2 && !fInBody && fWholeLineConditionals) {
            if (!labels.empty()) {
                Line(labels + "\t0");
                Advance(1);
            }
            WholeLineConditional();
            continue;
        }
        if (what == 3 && DataDirective(labels, fInBody))
            continue;
        if (what == 6 && labels.empty() && !fInBody && Chance(30)) {
            Line("EJECT");
            continue;
        }
        if (what == 8 && labels.empty() && !fInBody && fOtherDirectives && Room() >= 16 && Chance(30)) {
            RelocBlock();
            continue;
        }
        // XLIST hides lines from palbart's listing, which must show the
        // links made on page zero: never there
        if (what == 7 && labels.empty() && !fInBody && !fInXlist && !OnPageZero() && Chance(30)) {
            Line("XLIST");
            fInXlist = true;
            CodeLines(Between(1, 4), false);
            fInXlist = false;
            Line("XLIST");
            continue;
        }
        if (what == 4 && !aForwardEquates.empty()) {
            Line(labels + "\t" + Pick(aForwardEquates));
            Advance(1);
            continue;
        }
        if (what == 5 && Room() >= 6) {
            // several statements on one line
            std::string s = Statement();
            Advance(1);
            s += "; " + InnerLabel(fInBody) + Statement();
            Advance(1);
            if (Chance(50)) {
                s += ";" + InnerLabel(fInBody) + Statement();
                Advance(1);
            }
            Emit(labels, s);
            continue;
        }
        Emit(labels, Statement());
        Advance(1);
    }
}

// A page filled to its last word: code and distinct literals, 64 each.
void FullPage(const std::string &entry)
{
    std::set<int> used;
    bool fZero = Chance(30);
    std::string first = entry + ",";
    for (int i = 0; i < 64; i++) {
        int v;
        do
            v = Between(0, 07777);
        while (used.count(v));
        used.insert(v);
        if (fZero) {
            // page-zero literals: the page itself holds code only
            if ((int)setZeroPool.size() >= kZeroPoolMax) {
                Line(first + "\t" + Num(v));
            } else {
                setZeroPool.insert("N:" + std::to_string(v));   // a distinct value
                Line(first + "\tTAD [" + Num(v) + "]");
            }
        } else {
            Line(first + "\tTAD (" + Num(v) + ")");
        }
        first.clear();
    }
    if (fZero) {
        // the rest of the page: plain code
        for (int i = 64; i < 128; i++)
            Line(std::string("\t") + Operate());
    }
}

struct PagePlan {
    int page;
    std::string entry;
    bool full;
};

void PageZero()
{
    // variables and pointers from 0020 (and an auto-index register)
    // (the same tag at the same address in each field that has one)
    aAutoPtrs.clear();
    if (Chance(40)) {
        if (sAutoName.empty()) {
            sAutoName = NewName();
            nAutoAddress = 010 + Below(8);
        }
        Line("*" + Num(nAutoAddress));
        Line(sAutoName + ",\t0\t/ auto-index");
        aAutoPtrs.push_back(sAutoName);
    }
    Line("*" + Num(020));
    nLoc = 020;
    nPage = 0;
    StartPage();
    int nVars = Between(2, 8);
    for (int i = 0; i < nVars; i++) {
        std::string name = NewName();
        AddLabel(name, nField, 0);
        PlaceLabel(name);
        if (Chance(40)) {
            Line(name + ",\t" + AnyLabel());
            aPageZeroPtrs.push_back(name);
        } else {
            Line(name + ",\t" + EquateOrConst());
        }
        aPageZeroVars.push_back(name);
        Advance(1);
    }
    // a little code on page zero: links made here use the current-page bit
    if (Chance(60))
        CodeLines(Between(2, 10), false);
}

void Field(int f, std::vector<std::vector<PagePlan>> &plans)
{
    nField = f;
    if (f != 0 || Chance(10))
        Line("FIELD " + Num(f));
    aPageZeroVars.clear();
    aPageZeroPtrs.clear();
    setRunOnPages.clear();
    setZeroPool.clear();
    PageZero();
    std::vector<PagePlan> &pages = plans[(size_t)f];
    int nPrevPage = 0;
    std::set<int> planned;
    for (const PagePlan &p : pages)
        planned.insert(p.page);
    bool fPunchOff = false;   // NOPUNCH written at the end of the page before
    int nPrevRoom = 0;        // the room left on the page before for an origin hidden under NOPUNCH
    for (const PagePlan &p : pages) {
        // An origin hidden under NOPUNCH: the page's code is assembled for
        // it but loaded after the last word punched, the end of the page
        // before: it must fit in the room left there.
        int hiddenRoom = nPrevRoom - 2;
        bool fHidden = fOtherDirectives && !p.full && !fPunchOff && hiddenRoom >= 12 && Chance(10);
        nPrevRoom = 0;
        if (fHidden)
            Line("NOPUNCH");
        // to the page: PAGE n, PAGE (the next one), or an origin, perhaps
        // written with the field in its high bits, perhaps mid-page
        int start = p.page * kPageWords;
        int choice = Below(6);
        bool fRunOn = false;
        if (choice == 5 && !p.full && !fPunchOff && p.page >= 2 && !planned.count(p.page - 1) &&
            !setRunOnPages.count(p.page - 1)) {
            // code that runs into the page from the end of the one below,
            // whose first word there needs a literal of the new page
            setRunOnPages.insert(p.page - 1);
            int k = Between(1, 3);
            Line("*" + Num(start - k));
            for (int i = 0; i < k; i++)
                Line("\t" + Operate());
            fRunOn = true;
        } else if (choice == 0 && p.page == nPrevPage + 1 && nPrevPage != 0) {
            Line("PAGE");
        } else if (choice == 1) {
            Line("PAGE " + Num(p.page));
        } else if (choice == 2 && !p.full) {
            start += Between(1, 020);
            Line("*" + Num(start));
        } else if (choice == 3) {
            Line("*" + Num(f * 010000 + start));
        } else {
            Line("*" + Num(start));
        }
        if (fPunchOff) {
            // the page left under NOPUNCH: its pool is not punched
            Line("ENPUNCH");
            Line("*.");
            fPunchOff = false;
        }
        if (fHidden)
            Line("ENPUNCH");
        nLoc = start;
        nPage = p.page;
        nPrevPage = p.page;
        StartPage();
        if (fHidden)
            nCodeWords += kPageBudget - (nLoc & 0177) - hiddenRoom;   // (the room where it loads)
        if (fRunOn) {
            std::string v = Num(Between(0, 07777));
            TakePool("V:" + v, false);
            PlaceLabel(p.entry);
            Line(p.entry + ",\tTAD (" + v + ")");
            Advance(1);
        }
        if (p.full) {
            PlaceLabel(p.entry);
            FullPage(p.entry);
            nLoc = (p.page + 1) * kPageWords;
            continue;
        }
        if (fOtherDirectives && !fHidden && Chance(8)) {
            // words counted but not punched, before the page's own code:
            // no literals under NOPUNCH, and an origin after ENPUNCH
            // (a tag there, which the code may use; the origin after
            // ENPUNCH perhaps through "." or an equate of it)
            Line("NOPUNCH");
            int n = Between(1, 6);
            std::string hole = NewName();
            AddLabel(hole, nField, nPage);
            PlaceLabel(hole);
            Line(hole + ",\tZBLOCK " + Num(n));
            Line("\t" + EquateOrConst());
            Line("ENPUNCH");
            nLoc += n + 1;
            nCodeWords += n + 1;
            int how = Below(3);
            if (how == 0) {
                Line("*" + Num(nLoc));
            } else if (how == 1) {
                Line("*.");
            } else {
                std::string name = NewName();
                Line(name + "=.");
                Line("*" + name);
                aEquates.push_back({name, nLoc});
            }
        }
        if (!fRunOn) {
            std::string entry = p.entry + ",";
            PlaceLabel(p.entry);
            Emit(entry, Statement());
            Advance(1);
        }
        CodeLines(Between(5, 40), false);
        if (Chance(30))
            ForwardEquate(aForwardEquates);
        if (Chance(40) && Room() > 3) {
            // a jump to another page's entry: always a link
            std::string target;
            if (FarLabel(target) && TakePool("L:" + target, false)) {
                Emit("", "JMP " + Ref(target));
                Advance(1);
            }
        }
        if (fOtherDirectives && &p != &pages.back() && Chance(6)) {
            // the pool of this page is placed under NOPUNCH, by the move
            // to the next page: palbart punches none of it
            Line("NOPUNCH");
            fPunchOff = true;
        } else if (!fHidden && !fRunOn) {
            nPrevRoom = Room();
        }
    }
}

// Damages one line between the first and the "$": a character dropped
// (a carriage return among them), one or two inserted, or the line
// written twice; or drops the "$". The result may be a
// program palbart rejects; the test then wants pal2tarn to refuse it too.
void Mutate()
{
    std::vector<std::string> lines;
    size_t nStart = 0;
    for (size_t i = 0; i < sOut.size(); i++) {
        if (sOut[i] == '\n') {
            lines.push_back(sOut.substr(nStart, i + 1 - nStart));
            nStart = i + 1;
        }
    }
    if (lines.size() < 4)
        return;
    static const char kChars[] = "ABCXYZ0123456789 ,;/()[]<>\"'+-!&^%.*=$IZ\t\r";
    size_t n = (size_t)Between(1, (int)lines.size() - 2);
    std::string &line = lines[n];
    size_t nBody = line.size() - (line.size() >= 2 && line[line.size() - 2] == '\r' ? 2 : 1);
    size_t at = (size_t)Below((int)nBody + 1);
    switch (Below(5)) {
    case 4:
        // the "$" line, if the program has one, goes
        if (lines.back().compare(0, 1, "$") == 0)
            lines.pop_back();
        break;
    case 0:
        if (nBody > 0)
            line.erase(at < nBody ? at : nBody - 1, 1);
        break;
    case 1:
        line.insert(at, 1, kChars[Below((int)sizeof kChars - 1)]);
        break;
    case 2:
        line.insert(at, 1, kChars[Below((int)sizeof kChars - 1)]);
        line.insert(at, 1, kChars[Below((int)sizeof kChars - 1)]);
        break;
    default:
        lines.insert(lines.begin() + (long)n, line);
        break;
    }
    sOut.clear();
    for (const std::string &l : lines)
        sOut += l;
}

const char kUsage[] =
    "usage: palgen --seed N [--no-conditionals] [--no-inline] [--no-dubl-fltg]\n"
    "              [--no-cross-field] [--no-reloc-nopunch] [--fields N] [--mutate]\n";

}  // namespace

int main(int argc, char **argv)
{
    long seed = -1;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = strtol(argv[++i], nullptr, 10);
        else if (!strcmp(argv[i], "--no-conditionals"))
            fWholeLineConditionals = false;
        else if (!strcmp(argv[i], "--no-inline"))
            fInlineConditionals = false;
        else if (!strcmp(argv[i], "--mutate"))
            fMutate = true;
        else if (!strcmp(argv[i], "--no-reloc-nopunch"))
            fOtherDirectives = false;
        else if (!strcmp(argv[i], "--no-cross-field"))
            fCrossField = false;
        else if (!strcmp(argv[i], "--no-dubl-fltg"))
            fDoubleAndFloat = false;
        else if (!strcmp(argv[i], "--fields") && i + 1 < argc)
            nMaxFields = (int)strtol(argv[++i], nullptr, 10);
        else {
            fputs(kUsage, stderr);
            return 2;
        }
    }
    if (seed < 0 || nMaxFields < 1 || nMaxFields > 8) {
        fputs(kUsage, stderr);
        return 2;
    }
    qwState = (uint64_t)seed * 0x2545F4914F6CDD1Dull + 1;
    fCrLf = Chance(10);
    fStrayCr = Chance(5);

    // Plan the fields and their pages first, with an entry label each, so
    // that code can refer to pages further down and to other fields.
    std::vector<int> fields = {0};
    int nFields = Between(1, nMaxFields);
    while ((int)fields.size() < nFields) {
        int f = Between(1, 7);
        bool fSeen = false;
        for (int g : fields)
            fSeen = fSeen || g == f;
        if (!fSeen)
            fields.push_back(f);
    }
    std::vector<std::vector<PagePlan>> plans(8);
    for (int f : fields) {
        std::set<int> pages;
        int n = Between(1, 5);
        while ((int)pages.size() < n)
            pages.insert(Between(1, 31));
        for (int p : pages) {
            PagePlan plan{p, NewName(), Chance(12)};
            AddLabel(plan.entry, f, p);
            plans[(size_t)f].push_back(plan);
        }
        if (Chance(30)) {   // pages out of order
            std::vector<PagePlan> &v = plans[(size_t)f];
            for (size_t i = v.size(); i > 1; i--)
                std::swap(v[i - 1], v[(size_t)Below((int)i)]);
        }
    }

    std::string options;
    for (int i = 1; i < argc; i++)
        options += std::string(" ") + argv[i];
    Line("/ palgen" + options);
    if (fOtherDirectives && Chance(30)) {
        static const std::vector<std::string> kOwn = {"LDA", "ADDM", "DEP", "SUM"};
        std::string name = Pick(kOwn);
        setKeys.insert(name);
        Line("FIXMRI " + name + "=" + Num(Chance(50) ? 01000 : 02000));
        kMri.push_back(name);
    }
    int nTop = Between(0, 4);
    for (int i = 0; i < nTop; i++)
        EquateLine();
    for (int f : fields)
        Field(f, plans);
    if (fDecimal && Chance(50))
        Line("OCTAL");
    // palbart writes the same tape without the "$" (it warns of it)
    if (!Chance(5))
        Line("$");
    if (fMutate)
        Mutate();
    fwrite(sOut.data(), 1, sOut.size(), stdout);
    return 0;
}
