// Key arrays and the key-operations registry: array blocks, the row lookup
// with its checked helpers, and the range copy and range-key operations that
// work on any row.
#include "engine/animation/NiAnimKey.h"
#include "engine/core/NiStream.h"

#include <cstring>
#include <new>

namespace {

NiKeyOps s_akRows[NiKeyOps::ROW_COUNT] = {};

// The count word sits 8 bytes before the first key, so keys holding pointers
// stay aligned.
constexpr std::size_t kHeader = 8;

} // namespace

NiAnimKey* NiAnimKey::AllocateArray(unsigned int count, unsigned int keySize)
{
    char* block = static_cast<char*>(::operator new(kHeader + std::size_t(count) * keySize));
    std::memcpy(block, &count, sizeof(count));
    return reinterpret_cast<NiAnimKey*>(block + kHeader);
}

void NiAnimKey::FreeArray(NiAnimKey* keys)
{
    if (keys)
        ::operator delete(reinterpret_cast<char*>(keys) - kHeader);
}

bool NiRegisterKeyRow(unsigned int row, const NiKeyOps& ops, bool& registered)
{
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
    outKeys = nullptr;
    outCount = 0;
    const NiKeyOps* ops = NiKeyOps::Get(content, type);
    if (!keys || count == 0 || !ops || !ops->m_pfnCreate || !ops->m_pfnCopy)
        return;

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
            EnsureRangeKeys(KEY_FLOAT, euler->m_eType[axis], axisKeys, euler->m_uiNumKeys[axis], range);
            euler->m_apkKeys[axis] = static_cast<NiFloatKey*>(axisKeys);
            euler->m_uiLastIdx[axis] = 0;
        }
        return;
    }
    const NiKeyOps* ops = NiKeyOps::Get(content, type);
    if (!ops || !ops->m_pfnInsert || !keys || count == 0)
        return;
    if (count == 1 && keys->m_fTime == range.m_fBegin)
        return;
    ops->m_pfnInsert(range.m_fBegin, keys, count);
    ops->m_pfnInsert(range.m_fEnd, keys, count);
}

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
