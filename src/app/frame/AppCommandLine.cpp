// Command line and run modes (see AppCommandLine.h).
#include "app/frame/AppCommandLine.h"

#include "foundation/VoskCompare.h"

#include <cctype>

namespace {

// Splits a command line into words and looks among them for run-mode words. Text, words and the
// last report live in one function-local state, which the getters hand out by reference. A parse
// replaces the text and the report but adds to the word list, so only ClearCommandLine empties
// that list. The table is indexed by the RUNMODE_ values, so its order must match that enum.
const char* const kRunModes[RUNMODE_COUNT] = {"PROVIEW", "CD_ROM", "TOOL", "TOOL_CD", "PC", "NONE"};

// Built on first use and released at the end of the program.
struct CommandLineState {
    VoskString text;
    CVoskStringList tokens;
    VoskString report;
};

CommandLineState& State()
{
    static CommandLineState state;
    return state;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

} // namespace

std::int32_t ParseCommandLine(const char* text)
{
    CommandLineState& state = State();
    state.text = text;
    state.report = VoskString();
    std::int32_t reports = 0;

    // Split into words; this line's words start at `first` in the list.
    const std::uint32_t first = state.tokens.GetSize();
    // Points into the kept text, so state.text must not change while the words are being cut.
    const char* s = state.text.GetChars();
    const int length = state.text.GetLength();
    int i = 0;
    while (i < length) {
        if (IsSpace(s[i])) {
            ++i;
            continue;
        }
        if (s[i] == '\'' || s[i] == '"') {
            const char quote = s[i];
            int end = i + 1;
            while (end < length && s[end] != quote)
                ++end;
            if (end >= length) {
                state.report = VoskString::Format("Missing quote on commandline '%s'", s);
                ++reports;
                break;
            }
            // An empty pair of marks adds no word. For 'a b' at i = 0 the closing mark is at 4, so
            // three characters from 1 are taken.
            if (end > i + 1)
                CommandLineStringsAdd(state.tokens, VoskString(s, i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // A mark groups words only where a word starts: a"b c" splits into a"b and c".
        int end = i;
        while (end < length && !IsSpace(s[end]))
            ++end;
        CommandLineStringsAdd(state.tokens, VoskString(s, i, end - i));
        i = end;
    }

    // At most one run mode; "NONE" neither counts as one nor as a second one.
    bool found = false;
    for (std::uint32_t t = first; t < state.tokens.GetSize(); ++t) {
        for (std::int32_t mode = 0; mode < RUNMODE_COUNT; ++mode) {
            if (VoskCompareText(state.tokens[t].GetChars(), kRunModes[mode], 0) != 0)
                continue;
            if (mode != RUNMODE_NONE) {
                // The same mode given twice counts too. TOOL NONE PC makes one report, at PC;
                // three modes make two reports, of which only the last text is kept.
                if (found) {
                    state.report = VoskString::Format("Multipe runmodes specified on commandline '%s'", s);
                    ++reports;
                }
                found = true;
            }
            break;
        }
    }
    return reports;
}

const VoskString& GetCommandLineText() { return State().text; }

const CVoskStringList& GetCommandLineTokens() { return State().tokens; }

const VoskString& GetCommandLineReport() { return State().report; }

void ClearCommandLine()
{
    CommandLineState& state = State();
    state.text = VoskString();
    state.tokens.RemoveAll(true);
    state.report = VoskString();
}

void GetRunModeName(VoskString& out, std::int32_t index)
{
    out = index >= 0 && index < RUNMODE_COUNT ? kRunModes[index] : kRunModes[RUNMODE_NONE];
}

bool CommandLineStringsAdd(CVoskStringList& list, const VoskString& text)
{
    return list.Add(text) != nullptr;
}
