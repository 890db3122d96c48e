// Key arrays and the key-operations registry: array blocks, the row lookup
// with its checked helpers, and the range copy and range-key operations that
// work on any row.
#include "engine/animation/NiAnimKey.h"
#include "engine/core/NiStream.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Manages raw arrays of animation keys and sends work on them to functions chosen by key content
// and key type. An array carries a small header in front of its first key, which tells FreeArray
// whether the array owns its block or sits in one that PackArrays built for several. The table
// below holds one row of function pointers per content and type; the register functions fill it,
// and the NiKeyOps helpers and range operations look rows up. Registration therefore has to come
// before keys are loaded, saved or copied.
NiKeyOps s_akRows[NiKeyOps::ROW_COUNT] = {};

// The count word sits 8 bytes before the first key, so keys holding pointers
// stay aligned; the word after it is 0 for an array with its own block, else
// the distance in bytes from the shared block's start to the array's header.
constexpr std::size_t kHeader = 8;

// Start of a shared block: the number of its arrays not yet freed.
struct PackedBlock {
    std::atomic<std::uint32_t> m_uiLive;
    std::uint32_t m_uiPad;
};
static_assert(sizeof(PackedBlock) == kHeader);

// Reads the four bytes just before the first key, so keys must be non-null and come from
// AllocateArray or PackArrays.
std::uint32_t PoolWord(const NiAnimKey* keys)
{
    std::uint32_t offset;
    std::memcpy(&offset, reinterpret_cast<const char*>(keys) - kHeader + 4, sizeof(offset));
    return offset;
}

} // namespace

// Returns raw memory with no key constructed in it. Ten keys of 16 bytes take 168 bytes, and the
// returned pointer is 8 bytes into the block; a count of 0 still gives a header that FreeArray can
// release.
NiAnimKey* NiAnimKey::AllocateArray(unsigned int count, unsigned int keySize)
{
    char* block = static_cast<char*>(::operator new(kHeader + std::size_t(count) * keySize));
    const std::uint32_t words[2] = {count, 0};
    std::memcpy(block, words, sizeof(words));
    return reinterpret_cast<NiAnimKey*>(block + kHeader);
}

void NiAnimKey::FreeArray(NiAnimKey* keys)
{
    if (!keys)
        return;
    char* header = reinterpret_cast<char*>(keys) - kHeader;
    const std::uint32_t offset = PoolWord(keys);
    if (offset == 0) {
        ::operator delete(header);
        return;
    }
    PackedBlock* block = reinterpret_cast<PackedBlock*>(header - offset);
    // fetch_sub returns the value before the subtraction, so 1 means this was the last live array.
    // The acquire-release order makes other threads' earlier use of the block visible before it is
    // deleted. No key destructors run.
    if (block->m_uiLive.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~PackedBlock();
        ::operator delete(static_cast<void*>(block));
    }
}

bool NiAnimKey::IsPacked(const NiAnimKey* keys) { return keys && PoolWord(keys) != 0; }

// Moves several arrays into one block and rewrites the caller's pointers; any other copy of an old
// pointer is left dangling. Keys move as plain bytes. Null, empty and already packed arrays are
// skipped.
void NiAnimKey::PackArrays(NiAnimKey** arrays[], const unsigned int counts[], unsigned int n)
{
    auto bytesOf = [&](unsigned int i) -> std::size_t {
        const NiAnimKey* keys = *arrays[i];
        if (!keys || counts[i] == 0 || IsPacked(keys))
            return 0;
        // Rounded up so every header after it stays 8-byte aligned.
        return (kHeader + std::size_t(counts[i]) * keys->m_uiSize + 7) & ~std::size_t(7);
    };
    // Three keys of 12 bytes need 8 + 36 = 44, rounded up to 48. The first array starts at 8,
    // behind the block's own header, so a packed array's distance is never 0, the value that marks
    // an array with its own block.
    std::size_t total = sizeof(PackedBlock);
    for (unsigned int i = 0; i < n; ++i)
        total += bytesOf(i);
    // The pool word holds 32-bit distances.
    if (total == sizeof(PackedBlock) || total > 0xFFFFFFFFu)
        return;
    char* start = static_cast<char*>(::operator new(total));
    PackedBlock* block = new (start) PackedBlock;
    block->m_uiPad = 0;
    // An array listed twice moves once (the second entry finds it packed).
    std::uint32_t moved = 0;
    std::size_t at = sizeof(PackedBlock);
    for (unsigned int i = 0; i < n; ++i) {
        const std::size_t bytes = bytesOf(i);
        if (bytes == 0)
            continue;
        NiAnimKey* old = *arrays[i];
        const std::uint32_t words[2] = {counts[i], static_cast<std::uint32_t>(at)};
        std::memcpy(start + at, words, sizeof(words));
        std::memcpy(start + at + kHeader, old, std::size_t(counts[i]) * old->m_uiSize);
        *arrays[i] = reinterpret_cast<NiAnimKey*>(start + at + kHeader);
        ::operator delete(reinterpret_cast<char*>(old) - kHeader);
        ++moved;
        at += bytes;
    }
    // The count is stored only after all moves, so none of the moved arrays may be freed before
    // this line.
    block->m_uiLive.store(moved, std::memory_order_release);
}

bool NiRegisterKeyRow(unsigned int row, const NiKeyOps& ops, bool& registered)
{
    // The flag belongs to the caller and guards one registration; a row out of range is refused
    // and leaves the flag unset.
    if (registered || row >= NiKeyOps::ROW_COUNT)
        return false;
    registered = true;
    s_akRows[row] = ops;
    return true;
}

const NiKeyOps* NiKeyOps::Get(unsigned int content, unsigned int type)
{
    if (content >= KEY_CONTENT_COUNT || type >= KEYTYPE_COUNT)
        return nullptr;
    // A valid pair yields a row even if nothing was registered for it, which is why callers test
    // the function pointer they need as well.
    return &s_akRows[Row(content, type)];
}

NiAnimKey* NiKeyOps::Load(NiStream& stream, NiKeyContent content, unsigned int type, unsigned int count)
{
    const NiKeyOps* ops = Get(content, type);
    if (!ops || !ops->m_pfnLoad) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "key type %u cannot hold keys of content %u", type,
                    unsigned(content));
        return nullptr;
    }
    return ops->m_pfnLoad(stream, count);
}

void NiKeyOps::Save(NiStream& stream, NiKeyContent content, unsigned int type, NiAnimKey* keys,
                    unsigned int count)
{
    const NiKeyOps* ops = Get(content, type);
    if (!ops || !ops->m_pfnSave) {
        stream.Fail(NiStream::ERROR_CANNOT_SAVE, "key type %u cannot hold keys of content %u", type,
                    unsigned(content));
        return;
    }
    ops->m_pfnSave(stream, keys, count);
}

void NiKeyOps::Delete(NiKeyContent content, unsigned int type, NiAnimKey* keys)
{
    if (!keys)
        return;
    // Without a delete function the array is released as plain memory.
    const NiKeyOps* ops = Get(content, type);
    if (ops && ops->m_pfnDelete)
        ops->m_pfnDelete(keys);
    else
        NiAnimKey::FreeArray(keys);
}

void NiKeyOps::ComputeDerived(NiKeyContent content, unsigned int type, NiAnimKey* keys, unsigned int count)
{
    const NiKeyOps* ops = Get(content, type);
    if (keys && ops && ops->m_pfnDerived)
        ops->m_pfnDerived(keys, count);
}

bool NiKeyOps::Equal(NiKeyContent content, unsigned int type, const NiAnimKey* a, const NiAnimKey* b,
                     unsigned int count)
{
    // Zero keys are equal whatever the pointers are. Otherwise two nulls are equal and a single
    // null is not, while a pair without a compare function counts as different.
    if (count == 0)
        return true;
    if (!a || !b)
        return a == b;
    const NiKeyOps* ops = Get(content, type);
    if (!ops || !ops->m_pfnEqual)
        return false;
    for (unsigned int i = 0; i < count; ++i) {
        if (!ops->m_pfnEqual(NiAnimKey::At(a, i), NiAnimKey::At(b, i)))
            return false;
    }
    return true;
}

void NiAnimKey::CopyRange(NiKeyContent content, NiKeyType type, NiAnimKey* keys, unsigned int count,
                          const Range& range, NiAnimKey*& outKeys, unsigned int& outCount)
{
    // Cleared first, so every early return hands back an empty result.
    outKeys = nullptr;
    outCount = 0;
    const NiKeyOps* ops = NiKeyOps::Get(content, type);
    if (!keys || count == 0 || !ops || !ops->m_pfnCreate || !ops->m_pfnCopy)
        return;

    // An Euler rotation is a single key holding three float arrays, so each axis is copied by a
    // recursive call. The result is one key even when no axis has a key in the range.
    if (content == KEY_ROT && type == KEYTYPE_EULER) {
        NiEulerRotKey* source = static_cast<NiEulerRotKey*>(keys);
        NiAnimKey* created = ops->m_pfnCreate(1);
        NiEulerRotKey* euler = static_cast<NiEulerRotKey*>(created);
        euler->ClearAxes();
        for (int axis = 0; axis < 3; ++axis) {
            NiAnimKey* axisKeys = nullptr;
            unsigned int axisCount = 0;
            CopyRange(KEY_FLOAT, source->m_eType[axis], source->m_apkKeys[axis], source->m_uiNumKeys[axis],
                      range, axisKeys, axisCount);
            euler->m_apkKeys[axis] = static_cast<NiFloatKey*>(axisKeys);
            euler->m_uiNumKeys[axis] = axisCount;
            euler->m_eType[axis] = source->m_eType[axis];
            euler->m_uiLastIdx[axis] = 0;
        }
        euler->m_uiAxisOrder = source->m_uiAxisOrder;
        outKeys = created;
        outCount = 1;
        return;
    }

    // Counts first, so the array can be created at its exact size. Stopping at the first key past
    // the end relies on keys sorted by time.
    unsigned int inside = 0;
    for (unsigned int i = 0; i < count; ++i) {
        float t = At(keys, i)->m_fTime;
        if (t > range.m_fEnd)
            break;
        if (t >= range.m_fBegin)
            ++inside;
    }
    if (inside == 0)
        return;
    NiAnimKey* copy = ops->m_pfnCreate(inside);
    unsigned int next = 0;
    for (unsigned int i = 0; i < count && next < inside; ++i) {
        NiAnimKey* key = At(keys, i);
        if (key->m_fTime > range.m_fEnd)
            break;
        if (key->m_fTime < range.m_fBegin)
            continue;
        NiAnimKey* dest = At(copy, next++);
        ops->m_pfnCopy(dest, key);
        // Times are shifted to start at the range, after the copy so that it cannot overwrite
        // them: range 2 to 5 over keys at 1, 2, 4, 6 gives keys at 0 and 2.
        dest->m_fTime = key->m_fTime - range.m_fBegin;
    }
    outKeys = copy;
    outCount = next;
}

void NiAnimKey::EnsureRangeKeys(NiKeyContent content, NiKeyType type, NiAnimKey*& keys, unsigned int& count,
                                const Range& range)
{
    if (content == KEY_ROT && type == KEYTYPE_EULER) {
        if (!keys || count == 0)
            return;
        NiEulerRotKey* euler = static_cast<NiEulerRotKey*>(keys);
        for (int axis = 0; axis < 3; ++axis) {
            if (!euler->m_apkKeys[axis])
                continue;
            NiAnimKey* axisKeys = euler->m_apkKeys[axis];
            // The insertions may replace the array, so the axis passes a local pointer and stores
            // it back; the count is updated by reference.
            EnsureRangeKeys(KEY_FLOAT, euler->m_eType[axis], axisKeys, euler->m_uiNumKeys[axis], range);
            euler->m_apkKeys[axis] = static_cast<NiFloatKey*>(axisKeys);
            euler->m_uiLastIdx[axis] = 0;
        }
        return;
    }
    const NiKeyOps* ops = NiKeyOps::Get(content, type);
    if (!ops || !ops->m_pfnInsert || !keys || count == 0)
        return;
    // A lone key at the start of the range is left alone and gets no second key at the end.
    if (count == 1 && keys->m_fTime == range.m_fBegin)
        return;
    // The second insertion works on the keys and count the first one leaves behind.
    ops->m_pfnInsert(range.m_fBegin, keys, count);
    ops->m_pfnInsert(range.m_fEnd, keys, count);
}

// Fills the rows used above. A pair left unregistered makes Load and Save fail the stream, while
// ComputeDerived and the range operations do nothing for it.
void NiRegisterKeyTypes()
{
    RegisterFloatKeyType();
    RegisterLinearFloatKeyType();
    RegisterBezierFloatKeyType();
    RegisterTCBFloatKeyType();
    RegisterPosKeyType();
    RegisterLinearPosKeyType();
    RegisterBezierPosKeyType();
    RegisterTCBPosKeyType();
    RegisterRotKeyType();
    RegisterLinearRotKeyType();
    RegisterBezierRotKeyType();
    RegisterTCBRotKeyType();
    RegisterEulerRotKeyType();
    RegisterColorKeyType();
    RegisterLinearColorKeyType();
}
