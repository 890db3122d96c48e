// Named text variables and their expansion: "<<name>>" in a text is replaced by
// the variable's text (names match without regard to ASCII case). The level's
// time of day and the node-name numbering use it.
#pragma once

#include "foundation/VoskRC.h"
#include "foundation/VoskSortedArray.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskIniVariable : public CVoskRC {
public:
    // The name is kept in lower case.
    CVoskIniVariable(const VoskString& name, const VoskString& text);
    ~CVoskIniVariable() override;

    const VoskString& GetName() const { return m_name; }
    const VoskString& GetText() const { return m_text; }

private:
    VoskString m_text;
    VoskString m_name;
};

class CVoskIniVariableDefinition : public CVoskRC {
public:
    CVoskIniVariableDefinition();
    ~CVoskIniVariableDefinition() override;

    // Adds the variable unless one of that name exists (the first one stays; a
    // variable that nobody else holds is then destroyed).
    void AddVariable(CVoskIniVariable* variable);
    // Removes the variable of the same name, if any.
    void RemoveVariable(CVoskIniVariable* variable);

    std::uint32_t GetVariableCount() const { return m_variables.GetSize(); }

    // Replaces each "<<name>>" of a known variable by its text, left to right;
    // inserted texts are not expanded again. References without a closing marker,
    // with an empty name or of an unknown variable stay and are counted in
    // unresolved (when given). Returns the number of replacements.
    int Expand(VoskString& text, int* unresolved);

private:
    void RebuildTables();

    CVoskSortedArray<CVoskRCPtr<CVoskIniVariable>> m_variables; // by name, unique
    VoskString m_open;
    VoskString m_close;
    // By a name's first character: the first and last index of the variables whose
    // names begin with it (kNone: none).
    static constexpr std::uint16_t kNone = 0xFFFF;
    std::uint16_t m_ausFirst[256];
    std::uint16_t m_ausLast[256];
    bool m_bDirty = true;
};
