// Counted string buffers, copy on write, and the bool-word classifier.
#include "foundation/VoskString.h"

#include "foundation/VoskCompare.h"

#include "foundation/VoskMem.h"
#include "foundation/VoskNumberText.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr std::uint32_t kHeader = VoskStringBuffer::kHeaderSize;

// The one shared empty buffer: capacity 10, holding a reference of its own so that
// it is never freed. Constant-initialised, so strings built during start-up find it.
struct EmptyBufferStorage {
    VoskStringBuffer header;
    char chars[10];
};
alignas(8) constinit EmptyBufferStorage g_emptyStorage = {{1, 0, 10}, {}};

VoskStringBuffer* EmptyBuffer() { return &g_emptyStorage.header; }

// A buffer for at least size characters and the NUL, length 0, one reference.
// The request is size + 7 rounded up to 16 bytes; the heap's real block size sets
// the capacity. Null when size is past the limit or memory runs out.
VoskStringBuffer* AllocBuffer(std::uint32_t size)
{
    if (size > static_cast<std::uint32_t>(VoskString::kMaxLength))
        return nullptr;
    // The rounding goes up in steps of 16: 9 characters ask for 31 & ~15 = 16 bytes, 10 characters
    // ask for 32.
    std::uint32_t request = (size + 7 + 15) & ~15u;
    std::uint32_t real = 0;
    void* block = VoskMem::AllocSizedEx(request, &real);
    if (!block)
        return nullptr;
    if (real < request || real - kHeader > 0xFFFF) {
        // A heap whose block sizes do not fit the 16-bit capacity: give it back.
        VoskMem::FreeSized(block, real);
        return nullptr;
    }
    auto* buf = static_cast<VoskStringBuffer*>(block);
    buf->refs = 1;
    buf->length = 0;
    // ReleaseBuffer rebuilds the block size from this field, so it must stay exactly the real size
    // less the header. It counts the NUL as well: capacity 10 holds 9 characters.
    buf->capacity = static_cast<std::uint16_t>(real - kHeader);
    buf->Chars()[0] = '\0';
    return buf;
}

void ReleaseBuffer(VoskStringBuffer* buf)
{
    // The shared empty buffer keeps the reference it started with, so releasing strings never
    // brings it to zero here.
    if (--buf->refs == 0)
        VoskMem::FreeSized(buf, buf->capacity + kHeader);
}

// A buffer holding a copy of n characters (n at most kMaxLength), or null.
VoskStringBuffer* CopyBuffer(const char* text, std::uint32_t n)
{
    VoskStringBuffer* buf = AllocBuffer(n);
    if (!buf)
        return nullptr;
    if (n)
        std::memcpy(buf->Chars(), text, n);
    buf->Chars()[n] = '\0';
    buf->length = static_cast<std::uint16_t>(n);
    return buf;
}

// Takes one more reference to buf. A buffer that already has the most sharers the
// 16-bit count can hold is copied instead. Never null: when even the copy fails, the
// process is out of memory and stops.
VoskStringBuffer* ShareBuffer(VoskStringBuffer* buf)
{
    // The shared empty buffer can reach this limit too; later empty strings then get heap buffers
    // with counts of their own.
    if (buf->refs < VoskString::kMaxRefs) {
        ++buf->refs;
        return buf;
    }
    VoskStringBuffer* copy = CopyBuffer(buf->Chars(), buf->length);
    if (!copy)
        std::abort();
    return copy;
}

VoskStringBuffer* AcquireEmpty() { return ShareBuffer(EmptyBuffer()); }

// A new string's buffer for n characters of text; the empty string for n = 0, texts
// past the limit keep their first kMaxLength characters.
VoskStringBuffer* MakeBuffer(const char* text, std::size_t n)
{
    if (n == 0)
        return AcquireEmpty();
    if (n > static_cast<std::size_t>(VoskString::kMaxLength))
        n = VoskString::kMaxLength;
    VoskStringBuffer* buf = CopyBuffer(text, static_cast<std::uint32_t>(n));
    // Failure gives the empty string instead of null, so the other methods can use m_buf without a
    // test.
    return buf ? buf : AcquireEmpty();
}

// Concatenation into a new buffer (cut at the limit).
VoskStringBuffer* JoinBuffer(const char* a, std::size_t na, const char* b, std::size_t nb)
{
    std::size_t total = na + nb;
    if (total == 0)
        return AcquireEmpty();
    // The first part has priority when the sum is too long. With a limit of L, na = L - 2 and nb =
    // 5 keep all of a and the first 2 characters of b.
    if (total > static_cast<std::size_t>(VoskString::kMaxLength)) {
        total = VoskString::kMaxLength;
        if (na > total)
            na = total;
        nb = total - na;
    }
    VoskStringBuffer* buf = AllocBuffer(static_cast<std::uint32_t>(total));
    if (!buf)
        return AcquireEmpty();
    std::memcpy(buf->Chars(), a, na);
    if (nb)
        std::memcpy(buf->Chars() + na, b, nb);
    buf->Chars()[total] = '\0';
    buf->length = static_cast<std::uint16_t>(total);
    return buf;
}

char FoldUpper(char c) { return static_cast<char>(VoskFoldUpper(c)); }

} // namespace

// ---------------------------------------------------------------- construction

VoskString::VoskString() : m_buf(AcquireEmpty()) {}

VoskString::VoskString(const char* text) : m_buf(MakeBuffer(text, text ? std::strlen(text) : 0)) {}

VoskString::VoskString(const char* text, int start, int count)
{
    if (!text || count == 0) {
        m_buf = AcquireEmpty();
        return;
    }
    std::size_t from = start > 0 ? static_cast<std::size_t>(start) : 0;
    // A counted range reads no further than its end, so it may lie in a larger,
    // unterminated buffer.
    std::size_t available =
        count < 0 ? std::strlen(text) : strnlen(text, from + static_cast<std::size_t>(count));
    // For "abcdef" with start 2 and count 3 the scan stops at 5 and n becomes 3. With start 8 it
    // stops at the NUL, at 6, so n stays 0 and no pointer past the text is formed below.
    std::size_t n = 0;
    if (available > from) {
        n = available - from;
        if (count >= 0 && n > static_cast<std::size_t>(count))
            n = static_cast<std::size_t>(count);
    }
    m_buf = MakeBuffer(text + (n ? from : 0), n);
}

// A negative start counts as 0, a negative count takes the rest, and a start at or past the end
// gives the empty string. Even the full range is copied, not shared.
VoskString::VoskString(const VoskString& other, int start, int count)
{
    int length = other.GetLength();
    int from = start > 0 ? start : 0;
    int n = 0;
    if (count != 0 && from < length) {
        n = length - from;
        if (count > 0 && count < n)
            n = count;
    }
    m_buf = MakeBuffer(other.GetChars() + (n ? from : 0), static_cast<std::size_t>(n));
}

VoskString::VoskString(char c, int count)
{
    if (count < 0)
        count = 0;
    // One below the limit, because the request further down is count + 1 and AllocBuffer refuses
    // anything above kMaxLength.
    if (count > kMaxLength - 1)
        count = kMaxLength - 1;
    // A run of NULs would give a length that disagrees with strlen, so it becomes an empty string.
    if (c == '\0')
        count = 0;
    m_buf = AllocBuffer(static_cast<std::uint32_t>(count) + 1);
    if (!m_buf) {
        m_buf = AcquireEmpty();
        return;
    }
    std::memset(m_buf->Chars(), c, static_cast<std::size_t>(count));
    m_buf->Chars()[count] = '\0';
    m_buf->length = static_cast<std::uint16_t>(count);
}

VoskString::VoskString(const VoskString& other) : m_buf(ShareBuffer(other.m_buf)) {}

// The source is left on the shared empty buffer, so it remains a usable string and its destructor
// has a reference to release.
VoskString::VoskString(VoskString&& other) noexcept : m_buf(other.m_buf) { other.m_buf = AcquireEmpty(); }

VoskString::~VoskString() { ReleaseBuffer(m_buf); }

VoskString& VoskString::operator=(const VoskString& other)
{
    // Equal buffers cover self-assignment as well as two strings that already share. Otherwise the
    // new reference is taken before the old one is dropped.
    if (m_buf != other.m_buf) {
        VoskStringBuffer* next = ShareBuffer(other.m_buf);
        ReleaseBuffer(m_buf);
        m_buf = next;
    }
    return *this;
}

// The buffers are swapped, so no count changes; the old text lives on in other until that is
// destroyed or assigned again.
VoskString& VoskString::operator=(VoskString&& other) noexcept
{
    if (this != &other) {
        VoskStringBuffer* old = m_buf;
        m_buf = other.m_buf;
        other.m_buf = old;
    }
    return *this;
}

// Null gives the empty string. So does a failed allocation: the old text is then gone, unlike in
// Append, which keeps it.
VoskString& VoskString::operator=(const char* text)
{
    // The copy is made before the old buffer goes, so text may lie inside it.
    VoskStringBuffer* next = MakeBuffer(text, text ? std::strlen(text) : 0);
    ReleaseBuffer(m_buf);
    m_buf = next;
    return *this;
}

// ---------------------------------------------------------------- changes

// Gives the string a buffer of its own before a change in place.
bool VoskString::Unshare()
{
    // A string on the shared empty buffer sees a count of at least 2, its own reference and the
    // buffer's, so it gets a copy here and the static storage is never written. Any code that
    // changes characters in place must come through here or test refs itself.
    if (m_buf->refs <= 1)
        return true;
    VoskStringBuffer* copy = CopyBuffer(m_buf->Chars(), m_buf->length);
    if (!copy)
        return false;
    ReleaseBuffer(m_buf);
    m_buf = copy;
    return true;
}

// Adds all n characters or none: on false the string is unchanged. Zero characters succeed even
// with null text; a negative n fails.
bool VoskString::Append(const char* text, int n)
{
    if (n <= 0 || !text)
        return n == 0;
    int length = m_buf->length;
    // Compared by subtraction so that a huge n cannot overflow the sum.
    if (n > kMaxLength - length)
        return false;
    int newLength = length + n;
    // The extra 1 is the NUL: with capacity 10, a new length of 9 still fits and 10 does not. A
    // shared buffer is never extended, whatever room it has.
    if (m_buf->refs == 1 && newLength + 1 <= m_buf->capacity) {
        // The text may lie in this very buffer.
        std::memmove(m_buf->Chars() + length, text, static_cast<std::size_t>(n));
    } else {
        // The new block is sized for this text alone, so spare room comes only from the
        // allocator's rounding and repeated appends may allocate many times. The old buffer goes
        // last, as text may point into it.
        VoskStringBuffer* next = AllocBuffer(static_cast<std::uint32_t>(newLength));
        if (!next)
            return false;
        std::memcpy(next->Chars(), m_buf->Chars(), static_cast<std::size_t>(length));
        std::memcpy(next->Chars() + length, text, static_cast<std::size_t>(n));
        ReleaseBuffer(m_buf);
        m_buf = next;
    }
    // The NUL is written here for both branches, since the added text is counted and need not end
    // in one.
    m_buf->length = static_cast<std::uint16_t>(newLength);
    m_buf->Chars()[newLength] = '\0';
    return true;
}

// The result of Append is dropped: a sum past the limit leaves the string as it was, where
// operator+ would cut it. Adding a string to itself works, as Append allows text inside its own
// buffer.
VoskString& VoskString::operator+=(const VoskString& other)
{
    Append(other.GetChars(), other.GetLength());
    return *this;
}

VoskString& VoskString::operator+=(const char* text)
{
    if (text) {
        std::size_t n = std::strlen(text);
        // Tested before the cast, so a very long text cannot turn into a wrong int.
        if (n <= static_cast<std::size_t>(kMaxLength))
            Append(text, static_cast<int>(n));
    }
    return *this;
}

VoskString& VoskString::operator+=(char c)
{
    if (c != '\0')
        Append(&c, 1);
    return *this;
}

// Position runs from 0 to the length inclusive, the last being an append. As with Append, false
// means nothing changed.
bool VoskString::Insert(int position, const char* text, int n)
{
    int length = m_buf->length;
    if (position == length)
        return Append(text, n);
    if (n <= 0 || !text)
        return n == 0;
    if (position < 0 || position > length || n > kMaxLength - length)
        return false;
    int newLength = length + n;
    const char* chars = m_buf->Chars();
    // Opening the gap would move the text being inserted if it lay in this buffer, so that case
    // takes the route through a new buffer.
    bool aliased = text >= chars && text < chars + m_buf->capacity;
    if (m_buf->refs == 1 && newLength + 1 <= m_buf->capacity && !aliased) {
        char* p = m_buf->Chars();
        // The extra 1 carries the NUL along. Inserting "cd" at 2 in "abef" moves the 3 bytes "ef"
        // and NUL from 2 to 4, then fills 2 and 3.
        std::memmove(p + position + n, p + position, static_cast<std::size_t>(length - position + 1));
        std::memcpy(p + position, text, static_cast<std::size_t>(n));
    } else {
        // The old buffer stays alive until the copy is done, so text may lie in it.
        VoskStringBuffer* next = AllocBuffer(static_cast<std::uint32_t>(newLength));
        if (!next)
            return false;
        char* p = next->Chars();
        std::memcpy(p, chars, static_cast<std::size_t>(position));
        std::memcpy(p + position, text, static_cast<std::size_t>(n));
        std::memcpy(p + position + n, chars + position, static_cast<std::size_t>(length - position));
        p[newLength] = '\0';
        ReleaseBuffer(m_buf);
        m_buf = next;
    }
    m_buf->length = static_cast<std::uint16_t>(newLength);
    return true;
}

// A negative or too large count means up to the end, and a start equal to the length deletes
// nothing and succeeds. With newBuffer the rest goes into a block sized for it, so a long string
// cut short does not hold on to its large one.
bool VoskString::DeleteChars(int start, int count, bool newBuffer)
{
    if (count == 0)
        return true;
    int length = m_buf->length;
    if (start < 0 || start > length)
        return false;
    if (count < 0 || count > length - start)
        count = length - start;
    if (count == 0)
        return true;
    int newLength = length - count;
    if (newBuffer) {
        VoskStringBuffer* next =
            newLength == 0 ? AcquireEmpty() : AllocBuffer(static_cast<std::uint32_t>(newLength));
        if (!next)
            return false;
        // With nothing left, next may be the shared empty buffer, which must not be written to.
        if (newLength) {
            const char* old = m_buf->Chars();
            char* p = next->Chars();
            std::memcpy(p, old, static_cast<std::size_t>(start));
            std::memcpy(p + start, old + start + count, static_cast<std::size_t>(newLength - start));
            p[newLength] = '\0';
            next->length = static_cast<std::uint16_t>(newLength);
        }
        ReleaseBuffer(m_buf);
        m_buf = next;
        return true;
    }
    if (!Unshare())
        return false;
    char* p = m_buf->Chars();
    // Moves the tail with its NUL. Deleting 2 at 1 from "abcdef" gives a new length of 4 and moves
    // 4 bytes, "def" and NUL, from 3 to 1, leaving "adef".
    std::memmove(p + start, p + start + count, static_cast<std::size_t>(newLength - start + 1));
    m_buf->length = static_cast<std::uint16_t>(newLength);
    return true;
}

bool VoskString::Replace(int start, int count, const VoskString& with)
{
    int length = m_buf->length;
    if (start < 0 || start > length)
        return false;
    if (count < 0 || count > length - start)
        count = length - start;
    // Checked before anything is deleted, so a replacement that would not fit leaves the string
    // whole.
    if (with.GetLength() - count > kMaxLength - length)
        return false;
    // Holding a share of the replacement keeps it intact when it is this string.
    VoskString keep(with);
    if (!DeleteChars(start, count, false))
        return false;
    return Insert(start, keep.GetChars(), keep.GetLength());
}

// A NUL cuts the string at index. Any other character at or past the end is appended, with no gap
// filled: index 10 on "abc" with 'd' gives "abcd".
bool VoskString::SetAt(int index, char c)
{
    int length = m_buf->length;
    if (index < 0)
        return false;
    if (c == '\0') {
        if (index >= length)
            return false;
        if (!Unshare())
            return false;
        m_buf->Chars()[index] = '\0';
        m_buf->length = static_cast<std::uint16_t>(index);
        return true;
    }
    if (index >= length)
        return Append(&c, 1);
    if (!Unshare())
        return false;
    m_buf->Chars()[index] = c;
    return true;
}

void VoskString::MakeUpper()
{
    // The buffer is unshared only at the first character that really changes, so text already in
    // upper case stays shared. If that copy fails, nothing has been altered yet.
    bool own = false;
    for (int i = 0; i < m_buf->length; ++i) {
        // Fetched through m_buf on each pass, because Unshare may have put another buffer there.
        const char c = m_buf->Chars()[i];
        const char folded = static_cast<char>(VoskFoldUpper(c));
        if (folded != c) {
            if (!own && !(own = Unshare()))
                return;
            m_buf->Chars()[i] = folded;
        }
    }
}

// Works as MakeUpper does, with the same late unsharing.
void VoskString::MakeLower()
{
    bool own = false;
    for (int i = 0; i < m_buf->length; ++i) {
        const char c = m_buf->Chars()[i];
        const char folded = static_cast<char>(VoskFoldLower(c));
        if (folded != c) {
            if (!own && !(own = Unshare()))
                return;
            m_buf->Chars()[i] = folded;
        }
    }
}

int VoskString::TrimLeft()
{
    const char* p = m_buf->Chars();
    int n = 0;
    while (n < m_buf->length && VoskNumberText::IsSpace(p[n]))
        ++n;
    // Returns how many characters went; a failed Delete counts as 0.
    return n && Delete(0, n) ? n : 0;
}

int VoskString::TrimRight()
{
    const char* p = m_buf->Chars();
    int length = m_buf->length;
    int n = 0;
    // The bound on n stops the scan at the front of an all-space string. For "ab" and two spaces n
    // ends at 2, and Delete starts at 2.
    while (n < length && VoskNumberText::IsSpace(p[length - 1 - n]))
        ++n;
    return n && Delete(length - n, n) ? n : 0;
}

// ---------------------------------------------------------------- new strings

VoskString VoskString::operator+(const VoskString& other) const
{
    // JoinBuffer hands over a buffer with one reference already counted, which the result adopts
    // without sharing again. A sum past the limit is cut here, not refused.
    return VoskString(JoinBuffer(GetChars(), m_buf->length, other.GetChars(), other.m_buf->length), Adopt{});
}

VoskString VoskString::operator+(const char* text) const
{
    return VoskString(JoinBuffer(GetChars(), m_buf->length, text, text ? std::strlen(text) : 0), Adopt{});
}

VoskString operator+(const char* text, const VoskString& s)
{
    return VoskString(JoinBuffer(text, text ? std::strlen(text) : 0, s.GetChars(), s.m_buf->length),
                      VoskString::Adopt{});
}

VoskString VoskString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VoskString result = FormatV(format, args);
    va_end(args);
    return result;
}

// Text past kMaxFormatLength characters is cut, and a formatting error gives an empty string.
// Since the result is measured up to the first NUL, a NUL put in by %c ends it early.
VoskString VoskString::FormatV(const char* format, va_list args)
{
    if (!format)
        return VoskString();
    char work[kMaxFormatLength + 1];
    work[0] = '\0';
    work[kMaxFormatLength] = '\0';
    // The result's length is measured in the buffer; the formatter's return value,
    // which counts what did not fit, is never used as a length.
    if (std::vsnprintf(work, sizeof(work), format, args) < 0)
        work[0] = '\0';
    return VoskString(work);
}

// ---------------------------------------------------------------- queries

bool VoskString::operator==(const VoskString& other) const
{
    return m_buf == other.m_buf || (m_buf->length == other.m_buf->length &&
                                    std::memcmp(GetChars(), other.GetChars(), m_buf->length) == 0);
}

bool VoskString::operator==(const char* text) const
{
    if (!text)
        return m_buf->length == 0;
    // Reads at most one character past our length. Against "abc", the text "abcdef" is measured as
    // 4, which already differs from 3, so its tail is never scanned.
    std::size_t n = strnlen(text, static_cast<std::size_t>(m_buf->length) + 1);
    return n == m_buf->length && std::memcmp(GetChars(), text, n) == 0;
}

// Returns an index from the start of the whole string, not from start, or -1. An empty sub is
// never found, though string_view alone would report a match.
int VoskString::FindImpl(const char* sub, int subLength, int start, bool noCase) const
{
    int length = m_buf->length;
    if (start < 0)
        start = 0;
    if (start >= length || subLength <= 0 || subLength > length - start)
        return -1;
    const char* chars = GetChars();
    if (!noCase) {
        std::string_view hay(chars, static_cast<std::size_t>(length));
        std::size_t at = hay.find(std::string_view(sub, static_cast<std::size_t>(subLength)),
                                  static_cast<std::size_t>(start));
        return at == std::string_view::npos ? -1 : static_cast<int>(at);
    }
    const std::size_t at = VoskFindNoCase(std::string_view(chars, static_cast<std::size_t>(length)),
                                          std::string_view(sub, static_cast<std::size_t>(subLength)),
                                          static_cast<std::size_t>(start));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int VoskString::Find(const VoskString& sub, int start) const
{
    return FindImpl(sub.GetChars(), sub.GetLength(), start, false);
}

int VoskString::Find(const char* sub, int start) const
{
    // The bound keeps the cast to int in range. A longer sub measures kMaxLength + 1, more than a
    // string can hold, so FindImpl answers -1.
    return sub ? FindImpl(sub, static_cast<int>(strnlen(sub, static_cast<std::size_t>(kMaxLength) + 1)),
                          start, false)
               : -1;
}

int VoskString::FindNoCase(const VoskString& sub, int start) const
{
    return FindImpl(sub.GetChars(), sub.GetLength(), start, true);
}

int VoskString::FindNoCase(const char* sub, int start) const
{
    return sub ? FindImpl(sub, static_cast<int>(strnlen(sub, static_cast<std::size_t>(kMaxLength) + 1)),
                          start, true)
               : -1;
}

bool VoskString::IsBlank() const
{
    const char* p = GetChars();
    // An empty string passes the loop untouched and counts as blank.
    for (int i = 0; i < m_buf->length; ++i) {
        if (!VoskNumberText::IsSpace(p[i]))
            return false;
    }
    return true;
}

bool VoskString::IsInt() const
{
    VoskNumberText::IntResult r = VoskNumberText::ScanInt(GetChars());
    // The largest int is refused along with overflow, so the text "2147483647" does not count as
    // an int.
    return r.found && !r.overflow && r.value != 2147483647;
}

bool VoskString::IsFloat() const
{
    VoskNumberText::FloatResult r = VoskNumberText::ScanDouble(GetChars());
    if (!r.found || r.overflow)
        return false;
    // The number is read as a float: overflow shows as infinity or the largest float.
    float f = VoskNumberText::ToFloat(r.value);
    // For example, 1e39 fits a double but not a float; whichever of the two forms the conversion
    // gives, it is refused. The largest float itself is refused too, with either sign.
    return !std::isinf(f) && std::fabs(f) != FLT_MAX;
}

// The found and overflow flags are dropped here; a caller who must tell a real number from a
// failed scan asks IsInt first.
int VoskString::ToInt() const { return VoskNumberText::ScanInt(GetChars()).value; }

float VoskString::ToFloat() const
{
    return VoskNumberText::ToFloat(VoskNumberText::ScanDouble(GetChars()).value);
}

// Both true classes count, so "7" and even "truck" are true, while "yes" is an other word and
// gives false.
bool VoskString::ToBool() const
{
    int c = VoskClassifyBool(GetChars());
    return c == VOSK_BOOL_TRUE || c == VOSK_BOOL_OTHER_TRUE;
}

bool VoskString::ToBoolOr(bool defaultValue) const
{
    switch (VoskClassifyBool(GetChars())) {
    case VOSK_BOOL_FALSE:
        return false;
    case VOSK_BOOL_TRUE:
        return true;
    // Looser matches land here: "7", "truck" and "yes" all give the default, though ToBool calls
    // the first two true.
    default:
        return defaultValue;
    }
}

// ---------------------------------------------------------------- free functions

int VoskClassifyBool(const char* text)
{
    if (!text)
        text = "";
    // Only the bare digit ends here; "01" or a digit after spaces goes on to ScanInt below.
    if (text[0] == '0' && text[1] == '\0')
        return VOSK_BOOL_FALSE;
    if (text[0] == '1' && text[1] == '\0')
        return VOSK_BOOL_TRUE;
    while (VoskNumberText::IsSpace(*text))
        ++text;
    char first = *text;
    // Only a digit or a sign leads to the number scan, so ".5" is handled as a word.
    if (!(first >= '0' && first <= '9') && first != '-' && first != '+') {
        // A word: the whole remaining text must be the word itself.
        auto equalsNoCase = [](const char* a, const char* word) {
            // Text shorter than the word differs at its own NUL, so the loop does not run past it.
            // Longer text such as "trues" passes the loop and fails the last test.
            for (; *word; ++a, ++word) {
                if (FoldUpper(*a) != FoldUpper(*word))
                    return false;
            }
            return *a == '\0';
        };
        // The two letters are not treated alike: "falsehood" is merely an other word, but "truck"
        // or "tru" still counts as other-true.
        if (first == 'F' || first == 'f')
            return equalsNoCase(text, "false") ? VOSK_BOOL_FALSE : VOSK_BOOL_OTHER_WORD;
        if (first == 'T' || first == 't')
            return equalsNoCase(text, "true") ? VOSK_BOOL_TRUE : VOSK_BOOL_OTHER_TRUE;
        return VOSK_BOOL_OTHER_WORD;
    }
    int value = VoskNumberText::ScanInt(text).value;
    if (value == 0)
        return VOSK_BOOL_FALSE;
    // Any value but 0 and 1 is kept apart from a plain true, which lets ToBoolOr fall back to its
    // default for it.
    return value == 1 ? VOSK_BOOL_TRUE : VOSK_BOOL_OTHER_TRUE;
}

// Taking a by value normally costs one more reference to its buffer, not a copy of the text.
int VoskCompareStrings(VoskString a, const VoskString& b)
{
    int na = a.GetLength();
    int nb = b.GetLength();
    int r = std::memcmp(a.GetChars(), b.GetChars(), static_cast<std::size_t>(na < nb ? na : nb));
    // When the common part is equal, the shorter string comes first: "ab" against "abc" compares 2
    // bytes, then gives 2 - 3 = -1.
    if (r == 0)
        r = na - nb;
    // memcmp promises only a sign, so the result is brought to -1, 0 or 1. Bytes compare as
    // unsigned, which puts characters above 127 after the ASCII ones.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
