// Ini model: entries, sections, the file with its section index, the parser
// and the writer (see VoskIniFile.h).
#include "foundation/VoskIniFile.h"

#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFileReader.h"
#include "foundation/VoskMem.h"
#include "foundation/VoskNumberText.h"
#include "foundation/VoskValueList.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Only space and tab count as blank. Parse trims lines, keys, values and section names with this
// test, so other control characters stay part of the text.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline bool IsAsciiAlnum(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61), so one range test covers both cases.
    // Bytes from 0x80 up keep their high bit and land above 'z', which is why the char is made
    // unsigned first.
    return (u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z');
}

// Reads exactly n bytes from both sides, so callers compare the lengths first. The plain
// comparison comes before the folding, which spares identical bytes the two calls.
bool EqualNoCase(const char* a, const char* b, std::uint32_t n)
{
    for (std::uint32_t i = 0; i < n; ++i) {
        if (a[i] != b[i] && VoskFoldLower(a[i]) != VoskFoldLower(b[i]))
            return false;
    }
    return true;
}

// FNV-1a over the lower-cased bytes.
std::uint32_t HashNoCase(const char* text, std::uint32_t n)
{
    // The folding must stay the same as in EqualNoCase: names that differ only in case have to
    // give one hash, or the section index would miss them.
    std::uint32_t h = 2166136261u;
    for (std::uint32_t i = 0; i < n; ++i) {
        h ^= VoskFoldLower(text[i]);
        h *= 16777619u;
    }
    return h;
}

// The first c in [p, end), or end. Lines are short: a plain loop beats a call.
inline const char* Find(const char* p, const char* end, char c)
{
    while (p < end && *p != c)
        ++p;
    return p;
}

// A null pointer counts as empty text, so the lookups and AddEntry can pass their arguments on
// without a check of their own.
std::uint32_t Length(const char* text) { return text ? static_cast<std::uint32_t>(std::strlen(text)) : 0; }

// key '=' value as one counted string, built with a single buffer.
VoskString JoinEntry(const char* key, std::uint32_t keyLength, const char* value, std::uint32_t valueLength)
{
    // Summed in 64 bits so that two long parts cannot wrap round. For "Width" and "800" the total
    // is 5 + 1 + 3 = 9, which fits the stack buffer; the heap is used only above 256.
    const std::uint64_t total = std::uint64_t(keyLength) + 1 + valueLength;
    char local[256];
    CVoskIniTextBuffer heap;
    char* out = local;
    if (total > sizeof(local)) {
        const std::uint32_t n =
            total > VoskString::kMaxLength ? VoskString::kMaxLength : std::uint32_t(total);
        // When memory runs out the result is an empty string, so the entry built from it has an
        // empty key and an empty value.
        if (!heap.Reserve(n))
            return VoskString();
        out = heap.GetData();
        // A key that alone fills the maximum length leaves no room for '=', so only its first n
        // characters are kept and the text has no value part.
        if (keyLength >= n) {
            std::memcpy(out, key, n);
            return VoskString(out, 0, int(n));
        }
        // The key and '=' are kept whole and the value takes what is left, so an overlong setting
        // loses the end of its value first. rest is 0 when the key is one character shorter than
        // n.
        const std::uint32_t rest = n - keyLength - 1;
        std::memcpy(out, key, keyLength);
        out[keyLength] = '=';
        std::memcpy(out + keyLength + 1, value, rest < valueLength ? rest : valueLength);
        return VoskString(out, 0, int(n));
    }
    if (keyLength)
        std::memcpy(out, key, keyLength);
    out[keyLength] = '=';
    if (valueLength)
        std::memcpy(out + keyLength + 1, value, valueLength);
    return VoskString(out, 0, int(total));
}

// Files with fewer sections are searched in order.
constexpr std::uint32_t kIndexThreshold = 12;

} // namespace

// ---------------------------------------------------------------- entry

CVoskIniEntry::CVoskIniEntry(const char* key, std::uint32_t keyLength, const char* value,
                             std::uint32_t valueLength)
    : m_text(JoinEntry(key ? key : "", key ? keyLength : 0, value ? value : "", value ? valueLength : 0))
{
    FindKeyLength();
}

CVoskIniEntry::CVoskIniEntry(const VoskString& text) : m_text(text) { FindKeyLength(); }

// The first '=' splits the text, so a value may contain further '=' characters. Text without one
// is all key. This must run after m_text changes, since the other accessors rely on the stored
// length.
void CVoskIniEntry::FindKeyLength()
{
    const char* chars = m_text.GetChars();
    const std::uint32_t length = static_cast<std::uint32_t>(m_text.GetLength());
    const void* eq = std::memchr(chars, '=', length);
    m_usKeyLength = static_cast<std::uint16_t>(eq ? static_cast<const char*>(eq) - chars : length);
}

const char* CVoskIniEntry::GetValueChars() const
{
    // The key covers the whole text when there is no '='; stepping past it would then leave the
    // string. A literal empty string is returned instead, so callers never get null.
    if (m_usKeyLength >= m_text.GetLength())
        return "";
    return m_text.GetChars() + m_usKeyLength + 1;
}

std::uint32_t CVoskIniEntry::GetValueLength() const
{
    const std::uint32_t length = static_cast<std::uint32_t>(m_text.GetLength());
    // The '=' belongs to neither part: "Width=800" has length 9 and key length 5, which leaves 9 -
    // 5 - 1 = 3 for the value.
    return m_usKeyLength >= length ? 0 : length - m_usKeyLength - 1;
}

bool CVoskIniEntry::HasKey(const char* key, std::uint32_t length) const
{
    // The length test must come first, as it keeps EqualNoCase within both texts and stops a key
    // from matching a longer one that starts the same way.
    return length == m_usKeyLength && EqualNoCase(m_text.GetChars(), key, length);
}

void CVoskIniEntry::SetValue(const char* text)
{
    // The new text is complete before m_text is replaced, so the old key, and even a text argument
    // that points into this entry's own value, can still be read while joining.
    m_text = JoinEntry(m_text.GetChars(), m_usKeyLength, text ? text : "", Length(text));
    // Joining may have cut the text, so the split is searched again rather than assumed unchanged.
    FindKeyLength();
}

int CVoskIniEntry::GetListCount() const { return VoskListItemCount(GetValueChars()); }

float CVoskIniEntry::GetListFloat(int index) const
{
    return VoskNumberText::ToFloat(VoskListItemFloat(GetValueChars(), index));
}

int CVoskIniEntry::GetListInt(int index) const { return VoskListItemInt(GetValueChars(), index); }

VoskString CVoskIniEntry::GetListString(int index) const
{
    VoskString out;
    VoskListItemString(out, GetValueChars(), index);
    return out;
}

bool CVoskIniEntry::GetBool() const
{
    const int c = VoskClassifyBool(GetValueChars());
    // Two of the classifier's results count as true; whatever else it reports reads as false.
    return c == VOSK_BOOL_TRUE || c == VOSK_BOOL_OTHER_TRUE;
}

int CVoskIniEntry::GetInt() const { return VoskNumberText::ScanInt(GetValueChars()).value; }

float CVoskIniEntry::GetFloat() const
{
    return VoskNumberText::ToFloat(VoskNumberText::ScanDouble(GetValueChars()).value);
}

// ---------------------------------------------------------------- section

struct CVoskIniSection::SEntryBlock {
    SEntryBlock* pNext;
    std::uint32_t uiCapacity;
    std::uint32_t uiUsed;

    CVoskIniEntry* Slot(std::uint32_t i)
    {
        return reinterpret_cast<CVoskIniEntry*>(reinterpret_cast<char*>(this) + sizeof(SEntryBlock)) + i;
    }
};
// Entries start right behind the header, so their alignment has to fit that offset. With 8-byte
// pointers the header is 8 + 4 + 4 = 16 bytes, the size tested here.
static_assert(sizeof(void*) * 2 % alignof(CVoskIniEntry) == 0);

CVoskIniSection::~CVoskIniSection()
{
    // The entries were built with placement new, so their destructors are called by hand, and this
    // must happen before the blocks beneath them are freed.
    for (CVoskIniEntry* entry : m_entries)
        entry->~CVoskIniEntry();
    while (m_pBlocks) {
        // The link lives inside the block, so it is read before the block is freed.
        SEntryBlock* next = m_pBlocks->pNext;
        VoskMem::Free(m_pBlocks);
        m_pBlocks = next;
    }
}

// Storage for one entry; a new block holds at least wanted entries (later blocks
// grow with the section). Null when memory runs out.
void* CVoskIniSection::AllocEntry(std::uint32_t wanted)
{
    SEntryBlock* block = m_pBlocks;
    if (!block || block->uiUsed == block->uiCapacity) {
        // The capacity is the largest of the current entry count, wanted and 4. Adding one at a
        // time gives blocks of 4, 4, 8 and 16, so the storage roughly doubles while small sections
        // stay small.
        std::uint32_t capacity = m_entries.GetSize();
        if (capacity < wanted)
            capacity = wanted;
        if (capacity < 4)
            capacity = 4;
        void* p = VoskMem::Alloc(
            static_cast<std::uint32_t>(sizeof(SEntryBlock) + capacity * sizeof(CVoskIniEntry)));
        if (!p)
            return nullptr;
        block = static_cast<SEntryBlock*>(p);
        block->pNext = m_pBlocks;
        block->uiCapacity = capacity;
        block->uiUsed = 0;
        // New blocks go to the head of the list, and only the head is checked for free slots; it
        // is replaced only once it is full.
        m_pBlocks = block;
    }
    // The slot counts as used from here on, whether or not an entry is then built in it. The
    // destructor walks m_entries and not the slots, so an empty slot does no harm there.
    return block->Slot(block->uiUsed++);
}

CVoskIniEntry* CVoskIniSection::FindEntry(const char* key) const { return FindEntry(key, Length(key)); }

CVoskIniEntry* CVoskIniSection::FindEntry(const char* key, std::uint32_t length) const
{
    if (!key)
        key = "";
    // Entries are searched in the order they were added and the first match wins, so a repeated
    // key further down is kept and written out but not found by name.
    for (CVoskIniEntry* entry : m_entries) {
        if (entry->HasKey(key, length))
            return entry;
    }
    return nullptr;
}

// Does not look for an existing key; GetEntry and its typed variants do that first. Returns null
// when the section is full or memory runs out.
CVoskIniEntry* CVoskIniSection::AddEntry(const char* key, const char* value)
{
    if (m_entries.GetSize() >= m_entries.kMaxCount)
        return nullptr;
    void* slot = AllocEntry(1);
    if (!slot)
        return nullptr;
    auto* entry = ::new (slot) CVoskIniEntry(key, Length(key), value, Length(value));
    if (!m_entries.Add(entry)) {
        entry->~CVoskIniEntry(); // the slot stays unused in its block
        return nullptr;
    }
    return entry;
}

void CVoskIniSection::AddParsedLines(const SParsedLine* lines, std::uint32_t count)
{
    const std::uint32_t room = m_entries.kMaxCount - m_entries.GetSize();
    // Lines beyond the section's limit are dropped from the end, so the earliest ones are kept.
    if (count > room)
        count = room;
    // Reserving the whole batch up front means the pointer list need not grow in the loop, which
    // is why the result of Add is not tested there.
    if (count == 0 || !m_entries.Reserve(m_entries.GetSize() + count))
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Asking for the remaining count fills the current block first and then takes one block
        // for the rest. With one free slot and 10 lines, the first goes into that slot and the
        // next request wants 9.
        void* slot = AllocEntry(count - i);
        if (!slot)
            return;
        const SParsedLine& line = lines[i];
        CVoskIniEntry* entry;
        // For "Width=800" the value starts at offset 5 + 1, so the 9 characters are already in
        // stored form. In "Width = 800" it starts at offset 8, so the parts are joined anew
        // without the blanks.
        if (line.pValue == line.pKey + line.uiKeyLength + 1) // key=value without blanks: copied at once
            entry = ::new (slot) CVoskIniEntry(
                VoskString(line.pKey, 0, static_cast<int>(line.uiKeyLength + 1 + line.uiValueLength)),
                line.uiKeyLength);
        else
            entry = ::new (slot) CVoskIniEntry(line.pKey, line.uiKeyLength, line.pValue, line.uiValueLength);
        m_entries.Add(entry);
    }
}

// Appends copies in the other section's order, repeated keys included. The key length is passed
// along, so the texts need not be searched for '=' again.
void CVoskIniSection::AddEntriesOf(const CVoskIniSection& other)
{
    const std::uint32_t room = m_entries.kMaxCount - m_entries.GetSize();
    const std::uint32_t count = other.GetEntryCount() < room ? other.GetEntryCount() : room;
    if (count == 0 || !m_entries.Reserve(m_entries.GetSize() + count))
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        void* slot = AllocEntry(count - i);
        if (!slot)
            return;
        const CVoskIniEntry& entry = *other.GetEntryAt(i);
        m_entries.Add(::new (slot) CVoskIniEntry(entry.GetText(), entry.GetKeyLength()));
    }
}

bool CVoskIniSection::GetBool(const char* key, bool defaultValue) const
{
    const CVoskIniEntry* entry = FindEntry(key);
    // The default stands in only for a missing key. An entry that exists is always read, even if
    // its value is empty; the other typed getters follow the same rule.
    return entry ? entry->GetBool() : defaultValue;
}

int CVoskIniSection::GetInt(const char* key, int defaultValue) const
{
    const CVoskIniEntry* entry = FindEntry(key);
    return entry ? entry->GetInt() : defaultValue;
}

float CVoskIniSection::GetFloat(const char* key, float defaultValue) const
{
    const CVoskIniEntry* entry = FindEntry(key);
    return entry ? entry->GetFloat() : defaultValue;
}

VoskString CVoskIniSection::GetString(const char* key, const char* defaultValue) const
{
    const CVoskIniEntry* entry = FindEntry(key);
    return entry ? entry->GetValue() : VoskString(defaultValue);
}

VoskString CVoskIniSection::GetString(const char* key, const VoskString& defaultValue) const
{
    const CVoskIniEntry* entry = FindEntry(key);
    return entry ? entry->GetValue() : defaultValue;
}

// Takes a null section, so the result of a failed FindSection can be passed straight in and yields
// the default. The other Query methods work the same way.
bool CVoskIniSection::QueryBool(const CVoskIniSection* section, const char* key, bool defaultValue)
{
    return section ? section->GetBool(key, defaultValue) : defaultValue;
}

int CVoskIniSection::QueryInt(const CVoskIniSection* section, const char* key, int defaultValue)
{
    return section ? section->GetInt(key, defaultValue) : defaultValue;
}

float CVoskIniSection::QueryFloat(const CVoskIniSection* section, const char* key, float defaultValue)
{
    return section ? section->GetFloat(key, defaultValue) : defaultValue;
}

VoskString CVoskIniSection::QueryString(const CVoskIniSection* section, const char* key,
                                        const char* defaultValue)
{
    return section ? section->GetString(key, defaultValue) : VoskString(defaultValue);
}

// Finds the entry or adds it with the default as its text. The result is still null if adding
// fails, so callers have to check it.
CVoskIniEntry* CVoskIniSection::GetEntry(const char* key, const char* defaultValue)
{
    CVoskIniEntry* entry = FindEntry(key);
    return entry ? entry : AddEntry(key, defaultValue);
}

CVoskIniEntry* CVoskIniSection::GetEntryBool(const char* key, bool defaultValue)
{
    return GetEntry(key, defaultValue ? "1" : "0");
}

CVoskIniEntry* CVoskIniSection::GetEntryInt(const char* key, int defaultValue)
{
    CVoskIniEntry* entry = FindEntry(key);
    // The number is formatted only when the key is missing. The temporary string lives until the
    // end of this statement, long enough for AddEntry to build its own text from it.
    return entry ? entry : AddEntry(key, VoskString::Format("%d", defaultValue).GetChars());
}

CVoskIniEntry* CVoskIniSection::GetEntryFloat(const char* key, float defaultValue, int decimals)
{
    CVoskIniEntry* entry = FindEntry(key);
    if (entry)
        return entry;
    return AddEntry(key, VoskString::Format("%.*f", decimals, static_cast<double>(defaultValue)).GetChars());
}

bool CVoskIniSection::GetOrAddBool(const char* key, bool defaultValue)
{
    const CVoskIniEntry* entry = GetEntryBool(key, defaultValue);
    return entry ? entry->GetBool() : defaultValue;
}

int CVoskIniSection::GetOrAddInt(const char* key, int defaultValue)
{
    const CVoskIniEntry* entry = GetEntryInt(key, defaultValue);
    return entry ? entry->GetInt() : defaultValue;
}

float CVoskIniSection::GetOrAddFloat(const char* key, float defaultValue)
{
    // A missing key is stored with two decimals, but the caller gets the exact
    // default back, not the rounded text read again.
    if (const CVoskIniEntry* entry = FindEntry(key))
        return entry->GetFloat();
    // With a default of 0.3333 the stored text is "0.33": this call returns 0.3333, while later
    // calls find the entry and read 0.33.
    GetEntryFloat(key, defaultValue, 2);
    return defaultValue;
}

VoskString CVoskIniSection::GetOrAddString(const char* key, const char* defaultValue)
{
    const CVoskIniEntry* entry = GetEntry(key, defaultValue);
    // If the entry could not be added, the caller still gets the default, but nothing is stored.
    return entry ? entry->GetValue() : VoskString(defaultValue);
}

VoskString CVoskIniSection::GetOrAddString(const char* key, const VoskString& defaultValue)
{
    const CVoskIniEntry* entry = GetEntry(key, defaultValue.GetChars());
    return entry ? entry->GetValue() : defaultValue;
}

// ---------------------------------------------------------------- file

CVoskIniFile::CVoskIniFile(const VoskString& name) : m_name(name) {}

CVoskIniFile::~CVoskIniFile()
{
    for (CVoskIniSection* section : m_sections)
        delete section;
    DropIndex();
}

// Resets the counters along with the tables, so the next IndexSections starts again from the first
// section. It is const because the index is only a cache derived from m_sections.
void CVoskIniFile::DropIndex() const
{
    delete[] m_pIndexSlots;
    delete[] m_pIndexHashes;
    m_pIndexSlots = nullptr;
    m_pIndexHashes = nullptr;
    m_uiIndexMask = 0;
    m_uiIndexed = 0;
}

// Brings the index up to date with sections appended since the last call. It tracks appending
// only: code that removes, reorders or renames sections would have to call DropIndex first.
void CVoskIniFile::IndexSections() const
{
    const std::uint32_t count = m_sections.GetSize();
    if (m_uiIndexed == count && m_pIndexSlots)
        return;
    // The table is kept at most half full, so probing always reaches an empty slot and ends. With
    // 33 sections, 66 exceeds 64 and the table is rebuilt with 128 slots; sizes are powers of two
    // so the mask can replace a division.
    if (!m_pIndexSlots || count * 2 > m_uiIndexMask + 1) {
        std::uint32_t size = 64;
        while (size < count * 2)
            size *= 2;
        DropIndex();
        // Slots start at zero, which means empty. The hashes need no initial value because they
        // are read only for a slot that is in use.
        m_pIndexSlots = new std::uint32_t[size]();
        m_pIndexHashes = new std::uint32_t[size];
        m_uiIndexMask = size - 1;
    }
    // After a rebuild m_uiIndexed is 0, so all sections are entered again; otherwise only the new
    // ones are.
    for (std::uint32_t i = m_uiIndexed; i < count; ++i) {
        const VoskString& name = m_sections[i]->GetName();
        const std::uint32_t length = static_cast<std::uint32_t>(name.GetLength());
        const std::uint32_t hash = HashNoCase(name.GetChars(), length);
        std::uint32_t slot = hash & m_uiIndexMask;
        for (;;) {
            const std::uint32_t held = m_pIndexSlots[slot];
            if (held == 0) {
                // Stores the position plus one, since 0 marks an empty slot. Positions stay right
                // when the section list reallocates.
                m_pIndexSlots[slot] = i + 1;
                m_pIndexHashes[slot] = hash;
                break;
            }
            // A later section of a name already indexed is never found.
            const VoskString& other = m_sections[held - 1]->GetName();
            if (m_pIndexHashes[slot] == hash && other.GetLength() == name.GetLength() &&
                EqualNoCase(other.GetChars(), name.GetChars(), length))
                break;
            slot = (slot + 1) & m_uiIndexMask;
        }
    }
    m_uiIndexed = count;
}

CVoskIniSection* CVoskIniFile::FindSection(const char* name) const { return FindSection(name, Length(name)); }

CVoskIniSection* CVoskIniFile::FindSection(const char* name, std::uint32_t length) const
{
    if (!name)
        name = "";
    const std::uint32_t count = m_sections.GetSize();
    // The short search returns the first section of a name, and the index keeps the first one too,
    // so the answer does not change when the count reaches the threshold.
    if (count < kIndexThreshold) {
        for (CVoskIniSection* section : m_sections) {
            const VoskString& n = section->GetName();
            if (static_cast<std::uint32_t>(n.GetLength()) == length &&
                EqualNoCase(n.GetChars(), name, length))
                return section;
        }
        return nullptr;
    }
    IndexSections();
    const std::uint32_t hash = HashNoCase(name, length);
    for (std::uint32_t slot = hash & m_uiIndexMask;; slot = (slot + 1) & m_uiIndexMask) {
        const std::uint32_t held = m_pIndexSlots[slot];
        if (held == 0)
            return nullptr;
        // A differing hash rules the name out without touching the section; the loop then steps to
        // the next slot, the same order IndexSections used for inserting.
        if (m_pIndexHashes[slot] != hash)
            continue;
        CVoskIniSection* section = m_sections[held - 1];
        const VoskString& n = section->GetName();
        if (static_cast<std::uint32_t>(n.GetLength()) == length && EqualNoCase(n.GetChars(), name, length))
            return section;
    }
}

// Adds without looking for the name, so repeated headers in a parsed text stay separate sections
// and are written back as such. Lookups by name reach the first of them.
CVoskIniSection* CVoskIniFile::AddSection(const char* name, std::uint32_t length)
{
    auto* section = new CVoskIniSection(VoskString(name ? name : "", 0, static_cast<int>(length)));
    if (!m_sections.Add(section)) {
        delete section;
        return nullptr;
    }
    return section;
}

CVoskIniSection* CVoskIniFile::GetSection(const char* name)
{
    const std::uint32_t length = Length(name);
    CVoskIniSection* section = FindSection(name, length);
    return section ? section : AddSection(name, length);
}

bool CVoskIniFile::GetBool(const char* section, const char* key, bool defaultValue) const
{
    return CVoskIniSection::QueryBool(FindSection(section), key, defaultValue);
}

int CVoskIniFile::GetInt(const char* section, const char* key, int defaultValue) const
{
    return CVoskIniSection::QueryInt(FindSection(section), key, defaultValue);
}

float CVoskIniFile::GetFloat(const char* section, const char* key, float defaultValue) const
{
    return CVoskIniSection::QueryFloat(FindSection(section), key, defaultValue);
}

VoskString CVoskIniFile::GetString(const char* section, const char* key, const char* defaultValue) const
{
    return CVoskIniSection::QueryString(FindSection(section), key, defaultValue);
}

bool CVoskIniFile::Parse(CVoskIniFileReaderInterface& reader)
{
    if (!reader.Open())
        return false;
    // A section's lines are collected and added together when the section ends;
    // they point into the reader's text, which stays put until Close.
    CVoskIniSection* current = nullptr;
    std::vector<CVoskIniSection::SParsedLine> pending;
    pending.reserve(64);
    // Must run before current changes and before the reader closes. Clearing keeps the vector's
    // memory for the next section.
    auto flush = [&] {
        if (current && !pending.empty())
            current->AddParsedLines(pending.data(), static_cast<std::uint32_t>(pending.size()));
        pending.clear();
    };
    std::uint32_t lineNumber = 0;
    // A section name or setting longer than a counted string is kept cut short.
    auto noteCut = [&](std::uint64_t length) {
        // Only the first cut is recorded, with lines counted from 1, so 0 means nothing was cut.
        if (length > std::uint64_t(VoskString::kMaxLength) && m_uiFirstCutLine == 0)
            m_uiFirstCutLine = lineNumber;
    };
    while (reader.ReadLine()) {
        ++lineNumber;
        const char* p = reader.GetLine();
        const char* end = p + reader.GetLineLength();
        while (p < end && IsBlank(*p))
            ++p;
        if (p == end || *p == '/')
            continue;
        if (*p == '[') {
            const char* nameStart = p + 1;
            const char* close = Find(nameStart, end, ']');
            // A header without ']' is skipped and current stays as it is, so the settings below it
            // go to the section before. Text after the ']' is ignored.
            if (close == end)
                continue;
            const char* nameEnd = close;
            // Only blanks before the ']' are removed; those after the '[' remain part of the name,
            // so "[ Video ]" gives " Video".
            while (nameEnd > nameStart && IsBlank(nameEnd[-1]))
                --nameEnd;
            noteCut(std::uint64_t(nameEnd - nameStart));
            // The pending lines belong to the previous section, so they are handed over before
            // current is replaced.
            flush();
            // A section that cannot be added takes no settings either.
            current = AddSection(nameStart, static_cast<std::uint32_t>(nameEnd - nameStart));
            continue;
        }
        // Settings ahead of the first header have no section and are skipped, as are lines that
        // start with a character such as ';' or '#'.
        if (!current || !IsAsciiAlnum(*p))
            continue;
        const char* eq = Find(p, end, '=');
        if (eq == end)
            continue;
        const char* keyEnd = eq;
        // The key cannot become empty here, because its first character was just found to be a
        // letter or digit. The value can: "Width=" is kept with a length of 0.
        while (keyEnd > p && IsBlank(keyEnd[-1]))
            --keyEnd;
        const char* value = eq + 1;
        while (value < end && IsBlank(*value))
            ++value;
        const char* valueEnd = end;
        while (valueEnd > value && IsBlank(valueEnd[-1]))
            --valueEnd;
        // Measures the text as it will be stored, with one character for '=' and without the
        // trimmed blanks.
        noteCut(std::uint64_t(keyEnd - p) + 1 + std::uint64_t(valueEnd - value));
        pending.push_back(
            {p, static_cast<std::uint32_t>(keyEnd - p), value, static_cast<std::uint32_t>(valueEnd - value)});
    }
    // No header follows the last section, so its lines are added here, while the reader's text
    // they point into is still open.
    flush();
    reader.Close();
    return true;
}

// Writes sections and entries in stored order, with a blank line after each section. Comment lines
// and spacing from a parsed text do not come back, since Parse does not keep them.
bool CVoskIniFile::Write(CVoskIniFileWriterInterface& writer)
{
    if (!writer.Open())
        return false;
    bool ok = true;
    CVoskIniTextBuffer line;
    // Once ok turns false both loops end, so nothing more is written after the first failure.
    for (std::uint32_t s = 0; ok && s < m_sections.GetSize(); ++s) {
        const CVoskIniSection* section = m_sections[s];
        const VoskString& name = section->GetName();
        line.SetSize(0);
        ok = line.Append("[", 1) &&
             line.Append(name.GetChars(), static_cast<std::uint32_t>(name.GetLength())) &&
             line.Append("]", 1) && writer.WriteLine(line.GetData(), line.GetSize());
        for (std::uint32_t e = 0; ok && e < section->GetEntryCount(); ++e)
            ok = writer.WriteLine(section->GetEntryAt(e)->GetText());
        ok = ok && writer.WriteLine("", 0);
    }
    // Closing commits the text; after a failure it throws the text away.
    if (!ok)
        writer.MarkFailed();
    // Close is called after a failure as well, and its own result counts: the text is only
    // reported as written if closing succeeded too.
    const bool closed = writer.Close();
    return ok && closed;
}

CVoskIniFakeFile::CVoskIniFakeFile(const VoskString& name, const VoskString& text) : CVoskIniFile(name)
{
    // The reader exists only inside this constructor, which is enough because Parse has turned the
    // pending lines into entries before it returns.
    CVoskIniStringReader reader(text);
    Parse(reader);
}

CVoskIniFakeFile::CVoskIniFakeFile(const VoskString& name, const char* text, std::uint32_t length)
    : CVoskIniFile(name)
{
    CVoskIniStringReader reader(text, length);
    Parse(reader);
}

CVoskIniFakeFile::CVoskIniFakeFile(const VoskString& name, const CVoskIniFile& parsed) : CVoskIniFile(name)
{
    // Nothing is parsed here, so the first cut line is taken over from the source. The section
    // index is not copied; a lookup builds it when needed.
    m_uiFirstCutLine = parsed.GetFirstCutLine();
    // If the list cannot be reserved the copy stays empty; if a later section cannot be added,
    // those before it remain.
    if (!m_sections.Reserve(parsed.GetSectionCount()))
        return;
    for (std::uint32_t i = 0; i < parsed.GetSectionCount(); ++i) {
        const CVoskIniSection& from = *parsed.GetSectionAt(i);
        auto* section = new CVoskIniSection(from.GetName());
        if (!m_sections.Add(section)) {
            delete section;
            return;
        }
        section->AddEntriesOf(from);
    }
}

std::uint32_t VoskCountIniEntries(const CVoskIniFile* file)
{
    std::uint32_t count = 0;
    if (file)
        for (std::uint32_t i = 0; i < file->GetSectionCount(); ++i)
            count += 1 + file->GetSectionAt(i)->GetEntryCount();
    return count;
}
