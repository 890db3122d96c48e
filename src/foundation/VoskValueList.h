// Separated value lists such as "0,0,-9.81": item counts and items read as float,
// integer, bool or string, from a text or from a CVoskValueList holding one.
#pragma once

#include "foundation/VoskString.h"

// Items are numbered from 0. A missing item (index past the last, or negative), an
// empty item and a non-numeric item read as 0, false or the empty string. Number
// items longer than 99 characters are read from their first 99. Null texts read
// as empty.

// 0 for an empty text, otherwise the number of separators + 1.
int VoskListItemCount(const char* text, char separator = ',');
// Leading decimal number of the item (white space skipped).
double VoskListItemFloat(const char* text, char separator, int index);
// Leading decimal integer of the item, saturated to 32 bits.
int VoskListItemInt(const char* text, char separator, int index);
// VoskClassifyBool of the item gives 1 or 3.
bool VoskListItemBool(const char* text, char separator, int index);
// The item's characters exactly, without trimming.
void VoskListItemString(VoskString& out, const char* text, char separator, int index);

// Comma-separated forms.
inline double VoskListItemFloat(const char* text, int index) { return VoskListItemFloat(text, ',', index); }
inline int VoskListItemInt(const char* text, int index) { return VoskListItemInt(text, ',', index); }
inline bool VoskListItemBool(const char* text, int index) { return VoskListItemBool(text, ',', index); }
inline void VoskListItemString(VoskString& out, const char* text, int index)
{
    VoskListItemString(out, text, ',', index);
}

// A value list held as a whole: the text and its separator (',' unless set).
class CVoskValueList {
public:
    CVoskValueList() : m_separator(',') {}
    explicit CVoskValueList(const VoskString& text, char separator = ',')
        : m_text(text), m_separator(separator)
    {
    }

    const VoskString& GetText() const { return m_text; }
    void SetText(const VoskString& text) { m_text = text; }
    char GetSeparator() const { return m_separator; }
    void SetSeparator(char separator) { m_separator = separator; }

    int GetCount() const { return VoskListItemCount(m_text.GetChars(), m_separator); }
    double GetFloat(int index) const { return VoskListItemFloat(m_text.GetChars(), m_separator, index); }
    int GetInt(int index) const { return VoskListItemInt(m_text.GetChars(), m_separator, index); }
    bool GetBool(int index) const { return VoskListItemBool(m_text.GetChars(), m_separator, index); }
    VoskString GetString(int index) const
    {
        VoskString out;
        VoskListItemString(out, m_text.GetChars(), m_separator, index);
        return out;
    }

private:
    VoskString m_text;
    char m_separator;
};
