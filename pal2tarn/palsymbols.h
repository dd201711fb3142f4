// palsymbols.h - PAL's symbol table: the permanent symbols palbart knows,
// the program's own names, what each is called in the tarn source, and
// palbart's directives (found here, handled by the directives module).
#pragma once

#include "paltarn.h"
#include "paltypes.h"

#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

enum PAL_KIND { PK_UNDEFINED, PK_VALUE, PK_MRI };

struct PalSymbol {
    std::string sKey;          // the six significant characters, upper case
    std::string sSpelling;     // the spelling of its first definition (or use)
    PAL_KIND    nKind;
    PWORD       nValue;
    bool        fPermanent;    // still the permanent symbol's value
    bool        fLabel;        // last defined as a label
    bool        fTag;          // last defined as a PAL tag (fLabel: and written as a tarn label)
    int         nLabelField;   // the field of that label
    bool        fDefinedPass;  // defined so far in this pass (IFDEF)
    int         nDefsPass;     // definitions met in this pass
    std::string sTarn;         // the tarn name of the definition in force
    PWORD       nTarnValue;    // the value tarn gives that name
    bool        fTarnWritten;  // that tarn name is defined above the line being written
    bool        fBuiltinKnown; // tarn's table was asked of the key:
    TARN_KIND   nBuiltinKind;  // tarn's own meaning of it
    PWORD       nBuiltinValue; // and its value
};

// A directive of palbart's and its handler; the table is the directives
// module's, handed over by the pass driver.
struct PalDirective {
    const char *pName;         // its six significant characters
    void (*pHandler)(const std::string &key, size_t nStart);
};

// The names of the program. The entries themselves are written by the
// modules that define names (through the pointers handed out).
struct PalNames {
    // Every name met, in the order met (the addresses stay), and the index
    // of them by packed key: open addressing over flat arrays, 0 an empty
    // slot, a slot the symbol's place in dqSymbols.
    std::deque<PalSymbol> dqSymbols;
    std::vector<PKEY>     vecSlotKeys;
    std::vector<uint32_t> vecSlotSymbols;
    unsigned nSlotBits = 0;
    size_t   nIndexed = 0;                 // symbols the index holds
    std::map<std::string, std::pair<bool, PWORD>> mapHeaderNames;   // permanent names tarn lacks: .OPDEF?, value
    std::unordered_set<std::string, PalKeyHash> setDuplicates;   // tags defined at two addresses (reported once)
    std::unordered_map<std::string, int, PalKeyHash> mapDirectiveTags;   // directive names a tag took over: the line of the first
    int nRenamed = 0;                      // names tarn gets under another name
    uint32_t nMRILetters = 0;              // first letters of the keys made memory references so far
                                           // (bit n: 'A' + n; bit 26: any other first character)
};

// What the first run of pass 2 learns for the second: the value each tarn
// name gets where it is defined.
struct PalTarnValues {
    std::unordered_map<std::string, PWORD, PalKeyHash> mapTarnFinal;
    bool fRecordTarnValues = false;        // this run fills mapTarnFinal
    // In that run: the value each use above a name's definition read, and
    // whether two of its uses read different ones.
    std::unordered_map<std::string, std::pair<PWORD, bool>, PalKeyHash> mapTarnRead;
};

// ---- Data --------------------------------------------------------------
extern PalNames      palNames;
extern PalTarnValues palTarnValues;

// ---- Code --------------------------------------------------------------
void InitializePalSymbols(const PalDirective *aTable, size_t nTable);
// Empties the table, enters palbart's permanent symbols and takes the directive table.
void PalResetSymbolsPass();
// The start of a pass: no definitions met yet; only permanent names defined.
std::string PalSymbolKey(const std::string &name);
// The name as PAL tells names apart: upper case, six characters.
std::string PalScanKey();
// PalSymbolKey(PalScanName()), without the name itself.
PalSymbol *PalFindSymbol(const std::string &key);
// The symbol of that key, or nullptr.
PalSymbol *PalEnterSymbol(const std::string &key, const std::string &spelling);
// The symbol of that key, entered undefined when new.
PalSymbol *PalFindSymbolKey(PKEY nKey);
// The symbol of that packed key, or nullptr.
PalSymbol *PalEnterSymbolAt(PKEY nKey, size_t nStart, size_t nEnd);
// The symbol of the name from nStart to nEnd of the statement's text (its
// packed key nKey), entered undefined with that spelling when new.
PKEY PalScanPackedKey();
// Moves the cursor past the letters and digits at nPos; their packed key.
const PalDirective *PalFindDirectiveKey(PKEY nKey);
// PalFindDirective of a packed key.
TARN_KIND PalSymbolTarnBuiltin(PalSymbol *pSym, PWORD *pValue);
// PalTarnBuiltin of the symbol's key, asked of tarn's table once per symbol.
const PalDirective *PalFindDirective(const std::string &key);
// The directive of that key, or nullptr (also once a tag took the name over).
bool PalIsDirective(const std::string &key);
// True for the names of PAL's directives.
void PalMakeMRI(PalSymbol *pSym);
// The symbol becomes a memory reference instruction (FIXMRI).
// Whether a key beginning with that (upper-case) character can name a
// memory reference instruction: false means none does, without a lookup.
inline bool PalMayBeMRI(char cFirst)
{
    unsigned n = (cFirst >= 'A' && cFirst <= 'Z') ? static_cast<unsigned>(cFirst - 'A') : 26u;
    return (palNames.nMRILetters >> n) & 1u;
}
void PalExpungePermanent();
// Removes every symbol still holding its permanent value.
std::string PalNewTarnName(PalSymbol *pSym, const std::string &spelling);
// Counts a new definition of the symbol and names it for tarn.
void PalRecordTarnValue(const std::string &name, PWORD nValue);
// In the first run of pass 2: the value the name's definition gives it.
void PalStartTarnValues(bool fRecord);
// Whether this run of pass 2 records those values.
PWORD PalForwardTarnValue(const std::string &name, PWORD nBefore);
// The value tarn gives the name at a use above its definition: the one
// recorded for it, else nBefore (the value it had when this run began).
bool PalTarnValuesSettled();
// After the recording run: every use above a definition read the value
// recorded in the end (or none was recorded for it), so that another run
// from the same start would read the same at every step.
void PalLearnSpellings();
// Reads every word of the source: the spellings of each key.
std::string PalTarnBaseName(const std::string &key);
// The tarn name of a key: the program's own spelling in full (up to tarn's
// ten characters) where every spelling of the source is that one, else
// the six characters palbart tells apart.
void PalNeedHeaderName(const std::string &key, bool fMRI, PWORD nValue);
// A permanent name tarn lacks is defined at the top of the tarn source.
void PalMarkDuplicate(const std::string &key);
// The tag is defined at two addresses: reported once.
