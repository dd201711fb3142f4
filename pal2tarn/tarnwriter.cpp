// tarnwriter.cpp - lays out the tarn source: labels, statements and
// comments a line each, literal references in tarn's [x] form where tarn's
// own pool gives palbart's words, by name where it does not.
#include "tarnwriter.h"

#include "palexpr.h"
#include "palplace.h"
#include "palsymbols.h"
#include "paltarn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int nStatementsWritten;

constexpr size_t TEXT_COLUMN    = 16;   // statements start here
constexpr size_t COMMENT_COLUMN = 40;   // and comments here, when the text leaves room
constexpr size_t OUTPUT_BLOCK   = 65536;   // text handed on once this much is formed

static std::string Octal(unsigned n)
{
    char sz[16];
    snprintf(sz, sizeof sz, "%o", n);
    return sz;
}

// The text with each literal reference replaced by its form.
static std::string Resolve(std::string_view text, int nDepth)
{
    std::string out;
    for (size_t n = 0; n < text.size(); n++) {
        if (text[n] != REF_OPEN) {
            // up to the next reference in one piece
            size_t nNext = text.find(REF_OPEN, n);
            if (nNext == std::string::npos) {
                nNext = text.size();
            }
            out.append(text, n, nNext - n);
            n = nNext - 1;
            continue;
        }
        size_t nEnd = text.find(REF_CLOSE, n);
        size_t nRef = static_cast<size_t>(std::stoul(std::string(text.substr(n + 1, nEnd - n - 1))));
        n = nEnd;
        const PoolRef &r = palPlace.vecPoolRefs[nRef];
        const PoolWord &w = palPlace.vecPoolWords[static_cast<size_t>(r.nWord)];
        if (palPlace.vecVisitTarnPool[static_cast<size_t>(r.nVisit)] && nDepth < TARN_LITERAL_DEPTH) {
            out += "[" + Resolve(r.sInner, nDepth + 1) + "]";
        } else {
            out += w.sName;
        }
    }
    return out;
}

// The room a line may take beyond its three texts: the padding to the
// two columns, the comment's mark and the line end.
constexpr size_t LINE_SLACK = TEXT_COLUMN + COMMENT_COLUMN + 8;

// Formed straight at the end of out, in room made for it at once: the
// writer comes here for every line.
static void AddLine(std::string &out, std::string_view labels, std::string_view textMarked,
                    std::string_view comment)
{
    // A label of another field is used deliberately here: tarn's F is
    // silenced for this line alone.
    size_t nMarks = static_cast<size_t>(std::count(textMarked.begin(), textMarked.end(), OTHER_FIELD_MARK));
    bool fOtherField = nMarks != 0;
    if (fOtherField) {
        out.append(TEXT_COLUMN, ' ');
        out += ".NOWARN F\n";
        nStatementsWritten++;
    }
    size_t nLineStart = out.size();
    out.resize(nLineStart + labels.size() + textMarked.size() + comment.size() + LINE_SLACK);
    char *pLine = &out[nLineStart];
    size_t n = labels.size();
    while (n > 0 && labels[n - 1] == ' ') {
        n--;
    }
    memcpy(pLine, labels.data(), n);
    // padded to the column, or one blank where the line has passed it
    auto padTo = [&](size_t nColumn) {
        if (n < nColumn) {
            memset(pLine + n, ' ', nColumn - n);
            n = nColumn;
        } else {
            pLine[n++] = ' ';
        }
    };
    if (textMarked.size() > nMarks) {
        padTo(TEXT_COLUMN);
        if (fOtherField) {
            for (char c : textMarked) {
                if (c != OTHER_FIELD_MARK) {
                    pLine[n++] = c;
                }
            }
        } else {
            memcpy(pLine + n, textMarked.data(), textMarked.size());
            n += textMarked.size();
        }
    }
    if (!comment.empty()) {
        if (n > 0) {
            padTo(COMMENT_COLUMN);
        }
        // tarn warns of a comment that begins with a number (a PAL habit
        // it cannot tell from this): a second ";" keeps it a plain comment.
        if (PalTarnWarnsOfComment(comment)) {
            pLine[n++] = ';';
        }
        pLine[n++] = ';';
        pLine[n++] = ' ';
        memcpy(pLine + n, comment.data(), comment.size());
        n += comment.size();
    }
    while (n > 0 && pLine[n - 1] == ' ') {
        n--;
    }
    pLine[n++] = '\n';
    out.resize(nLineStart + n);
    if (fOtherField) {
        out.append(TEXT_COLUMN, ' ');
        out += ".NOWARN\n";
        nStatementsWritten++;
    }
}

// The text is handed on when a block is full: a source of several
// megabytes held whole would cost its pages once more.
struct SINK {
    TARN_SINK pSink;
    bool      fOK;
};

static void Spill(std::string &out, SINK &sink, bool fAll)
{
    if (out.size() >= OUTPUT_BLOCK || (fAll && !out.empty())) {
        sink.fOK = sink.fOK && sink.pSink(out.data(), out.size());
        out.clear();
    }
}

bool WriteTarnSource(const std::string &sourceName, TARN_SINK pSink)
{
    nStatementsWritten = 0;
    SINK sink{pSink, true};
    std::string out;
    out.reserve(OUTPUT_BLOCK + OUTPUT_BLOCK / 4);
    AddLine(out, "", "", "converted from the PAL source " + sourceName + " by pal2tarn");
    if (!palNames.mapHeaderNames.empty()) {
        AddLine(out, "", "", "PAL's permanent symbols that tarn does not define");
        for (const auto &entry : palNames.mapHeaderNames) {
            if (entry.second.first) {
                AddLine(out, "", ".OPDEF " + entry.first + " " + Octal(entry.second.second), "");
            } else {
                AddLine(out, entry.first, "= " + Octal(entry.second.second), "");
            }
            nStatementsWritten++;
        }
        out += "\n";
    }
    for (const OutItem &item : palOutput.vecItems) {
        Spill(out, sink, false);
        if (item.nKind == IK_COMMENT && item.fBare) {
            out += ";\n";
            continue;
        }
        std::string_view sText = PalItemText(item);
        std::string_view sComment = PalItemComment(item);
        if (item.nKind == IK_COMMENT) {
            AddLine(out, "", "", sComment);
            continue;
        }
        if (item.nKind == IK_EQUATE) {
            size_t nEq = sText.find(" = ");
            AddLine(out, sText.substr(0, nEq), "= " + std::string(sText.substr(nEq + 3)), sComment);
        } else {
            if (sText.find(REF_OPEN) == std::string::npos) {
                AddLine(out, PalItemLabels(item), sText, sComment);   // no reference: written as it is
            } else {
                AddLine(out, PalItemLabels(item), Resolve(sText, 0), sComment);
            }
        }
        if (!sText.empty()) {
            nStatementsWritten++;
        }
    }
    // Equates of names defined below their PAL line. Their value needs no
    // field: a label of another field in one is deliberate.
    if (!palOutput.vecLateEquates.empty()) {
        out += "\n";
        AddLine(out, "", "", "equates that use names defined below their PAL line");
        AddLine(out, "", ".NOWARN F", "");
        for (const std::string &e : palOutput.vecLateEquates) {
            Spill(out, sink, false);
            size_t nEq = e.find(" = ");
            std::string sText = e.substr(nEq + 3);
            sText.erase(std::remove(sText.begin(), sText.end(), OTHER_FIELD_MARK), sText.end());
            AddLine(out, e.substr(0, nEq), "= " + sText, "");
        }
        AddLine(out, "", ".NOWARN", "");
        nStatementsWritten += static_cast<int>(palOutput.vecLateEquates.size()) + 2;
    }
    // Pool words written by name, where palbart placed them.
    std::vector<const PoolWord *> words;
    for (const PoolWord &w : palPlace.vecPoolWords) {
        if (w.fExplicit) {
            words.push_back(&w);
        }
    }
    std::stable_sort(words.begin(), words.end(), [](const PoolWord *a, const PoolWord *b) {
        return a->nField != b->nField ? a->nField < b->nField : a->nAddress < b->nAddress;
    });
    if (!words.empty()) {
        out += "\n";
        AddLine(out, "", "", "literals and links, at the addresses PAL gave them");
    }
    int nField = -1;
    int nNext = -1;
    for (size_t n = 0; n < words.size(); n++) {
        Spill(out, sink, false);
        const PoolWord &w = *words[n];
        if (n > 0 && w.nField == words[n - 1]->nField && w.nAddress == words[n - 1]->nAddress) {
            continue;
        }
        if (w.fUnpunched) {
            // placed under NOPUNCH: palbart's tape loads nothing there
            AddLine(out, w.sName, "= " + Octal(w.nAddress),
                    (w.sText.empty() ? std::string("link") : "PAL: " + w.sText) + ", not punched");
            nStatementsWritten++;
            continue;
        }
        if (w.nField != nField) {
            AddLine(out, "", ".FIELD " + Octal(static_cast<unsigned>(w.nField)), "");
            nField = w.nField;
            nNext = -1;
            nStatementsWritten++;
        }
        if (w.nAddress != nNext) {
            AddLine(out, "", ".ORG " + Octal(w.nAddress), "");
            nStatementsWritten++;
        }
        char sz[16];
        snprintf(sz, sizeof sz, "%04o", w.nValue);
        AddLine(out, w.sName + ":", w.sValueText.empty() ? std::string(sz) : w.sValueText,
                w.sText.empty() ? "link" : "PAL: " + w.sText);
        nStatementsWritten++;
        nNext = w.nAddress + 1;
    }
    Spill(out, sink, true);
    return sink.fOK;
}
