// Ini variables and their expansion (see VoskIniVariable.h).
#include "foundation/VoskIniVariable.h"

#include "foundation/VoskCompare.h"

#include <cstring>

namespace {

std::int32_t CompareNames(const CVoskRCPtr<CVoskIniVariable>& element,
                          const CVoskRCPtr<CVoskIniVariable>& key)
{
    const VoskString& a = element->GetName();
    const VoskString& b = key->GetName();
    return VoskCompareCounted(a.GetChars(), a.GetLength(), b.GetChars(), b.GetLength(), 0);
}

} // namespace

CVoskIniVariable::CVoskIniVariable(const VoskString& name, const VoskString& text)
    : m_text(text), m_name(name)
{
    // Expand folds only the characters of the text it scans, so a stored name with capitals would
    // never match there.
    m_name.MakeLower();
}

CVoskIniVariable::~CVoskIniVariable() = default;

CVoskIniVariableDefinition::CVoskIniVariableDefinition()
    : m_variables(&CompareNames, false, true), m_open("<<"), m_close(">>")
{
    // Filling with 0xFF bytes makes each 16-bit slot 0xFFFF, which is kNone.
    std::memset(m_ausFirst, 0xFF, sizeof m_ausFirst);
    std::memset(m_ausLast, 0xFF, sizeof m_ausLast);
}

CVoskIniVariableDefinition::~CVoskIniVariableDefinition() = default;

void CVoskIniVariableDefinition::AddVariable(CVoskIniVariable* variable)
{
    if (!variable)
        return;
    CVoskRCPtr<CVoskIniVariable> held(variable);
    m_variables.Add(held);
    // Set even when a duplicate was refused; that costs one needless rebuild at the next Expand.
    m_bDirty = true;
}

void CVoskIniVariableDefinition::RemoveVariable(CVoskIniVariable* variable)
{
    if (!variable)
        return;
    // The match is by name, so the stored variable may be another object. The key also holds a
    // reference until the return: a variable nobody else holds is destroyed then.
    CVoskRCPtr<CVoskIniVariable> key(variable);
    const std::uint32_t count = m_variables.GetSize();
    std::int32_t index = -1;
    // Large sets test their ends before the search.
    if (count > 8 && CompareNames(m_variables[0], key) == 0)
        index = 0;
    else if (count > 8 && CompareNames(m_variables[count - 1], key) == 0)
        index = static_cast<std::int32_t>(count - 1);
    else {
        bool found = false;
        const std::int32_t at = m_variables.Find(key, &found);
        if (found)
            index = at;
    }
    if (index >= 0) {
        m_variables.RemoveAt(static_cast<std::uint32_t>(index));
        // The variables behind the removed one move down an index, so both tables are stale until
        // rebuilt.
        m_bDirty = true;
    }
}

void CVoskIniVariableDefinition::RebuildTables()
{
    std::memset(m_ausFirst, 0xFF, sizeof m_ausFirst);
    std::memset(m_ausLast, 0xFF, sizeof m_ausLast);
    // Relies on the array being sorted by name: "day", "dusk", "hour" give 'd' the range 0 to 1
    // and 'h' the range 2 to 2. An empty name gets no range, and Expand never looks one up.
    for (std::uint32_t i = 0; i < m_variables.GetSize(); ++i) {
        const VoskString& name = m_variables[i]->GetName();
        if (name.IsEmpty())
            continue;
        const unsigned char c = static_cast<unsigned char>(name[0]);
        if (m_ausFirst[c] == kNone)
            m_ausFirst[c] = static_cast<std::uint16_t>(i);
        m_ausLast[c] = static_cast<std::uint16_t>(i);
    }
    m_bDirty = false;
}

int CVoskIniVariableDefinition::Expand(VoskString& text, int* unresolved)
{
    // Set before the early return, so the caller never reads an old count.
    if (unresolved)
        *unresolved = 0;
    if (m_variables.IsEmpty())
        return 0;
    if (m_bDirty)
        RebuildTables();
    int replaced = 0;
    int misses = 0;
    const int openLength = m_open.GetLength();
    const int closeLength = m_close.GetLength();
    int p = text.Find(m_open, 0);
    while (p >= 0) {
        const int close = text.Find(m_close, p);
        // No later reference can be closed either; the loop goes on only to count each remaining
        // opening marker.
        if (close < 0) {
            ++misses;
            p = text.Find(m_open, p + openLength);
            continue;
        }
        const int nameStart = p + openLength;
        const int nameLength = close - nameStart;
        if (nameLength <= 0) {
            ++misses;
            p = text.Find(m_open, close + closeLength);
            continue;
        }
        // Points into the text's own buffer, so it is used only before Replace changes that text.
        const char* name = text.GetChars() + nameStart;
        const unsigned char first = VoskFoldLower(name[0]);
        const CVoskIniVariable* match = nullptr;
        if (m_ausFirst[first] != kNone) {
            // The range merely narrows the search; length and then every folded character must
            // still agree.
            for (std::uint32_t i = m_ausFirst[first]; i <= m_ausLast[first] && !match; ++i) {
                const VoskString& candidate = m_variables[i]->GetName();
                if (candidate.GetLength() != nameLength)
                    continue;
                int k = 0;
                while (k < nameLength && candidate[k] == static_cast<char>(VoskFoldLower(name[k])))
                    ++k;
                if (k == nameLength)
                    match = m_variables[i].Get();
            }
        }
        // A replacement that would pass the string's limit is left as it is.
        if (!match || !text.Replace(p, close + closeLength - p, match->GetText())) {
            ++misses;
            // Resumes just behind the opening marker, not the closing one, so a reference inside
            // the failed stretch is still found: in "<<x <<day>>" the name "x <<day" misses, then
            // "<<day>>" at 4 is tried.
            p = text.Find(m_open, p + openLength);
            continue;
        }
        ++replaced;
        // Skipping the inserted text keeps a variable that contains its own reference from looping
        // forever. In "at <<day>> now" with the text "Mon", p is 3, seven characters are replaced
        // and the search goes on at 6.
        p = text.Find(m_open, p + match->GetText().GetLength());
    }
    if (unresolved)
        *unresolved = misses;
    return replaced;
}
