// The physics scene-file record (see NiVoskPhysicsStreamable.h).
#include "physics/NiVoskPhysicsStreamable.h"

#include "app/scene/SceneClassRegistration.h"
#include "engine/core/NiStream.h"
#include "physics/PhysicalSurface.h"

#include <cstring>

// Stores ready-made collision surface images in a scene node and moves them between memory, the
// scene file and the code that uses them. The loader registered with the stream makes a blank
// object, which ReadFromStream fills after the base data. Entries own their images until
// TakeEntryData passes one on, leaving the entry in place with a null image. Writing skips such
// entries, comparing accepts them, and what is still owned goes with the object. Images from the
// file and from AddEntry pass the same PhysicsImageCheck before they are kept.
NiImplementTypeRecord(NiVoskPhysicsStreamable, NiAVObject);

NiVoskPhysicsStreamable::NiVoskPhysicsStreamable() = default;

NiVoskPhysicsStreamable::~NiVoskPhysicsStreamable() { FreeEntries(); }

NiObject* NiVoskPhysicsStreamable::CreateObject() { return new NiVoskPhysicsStreamable(); }

void NiVoskPhysicsStreamable::RegisterStreamable()
{
    NiStream::RegisterLoader("NiVoskPhysicsStreamable", &NiVoskPhysicsStreamable::CreateObject);
}

void RegisterPhysicsSceneClasses()
{
    // Only the function's address is handed over here; the loader is registered when the hook
    // calls it.
    AddSceneClassRegistration(&NiVoskPhysicsStreamable::RegisterStreamable);
}

void NiVoskPhysicsStreamable::FreeEntries()
{
    for (Entry& entry : m_kEntries)
        PhysicsImageFree(entry.m_pucData);
    m_kEntries.RemoveAll();
}

const NiVoskPhysicsStreamable::Entry* NiVoskPhysicsStreamable::GetEntry(std::uint32_t index) const
{
    // The pointer leads into the array itself, so do not hold it across AddEntry or another read.
    return index < m_kEntries.GetSize() ? &m_kEntries[index] : nullptr;
}

bool NiVoskPhysicsStreamable::AddEntry(const VoskString& name, const unsigned char* image)
{
    // The size comes from the image itself, so the caller's buffer must really be that long.
    const std::uint32_t size = PhysicsImageGetSize(image);
    if (!PhysicsImageCheck(image, size, nullptr) ||
        static_cast<std::uint32_t>(name.GetLength()) > MAX_NAME_LENGTH)
        return false;
    unsigned char* copy = PhysicsImageAllocate(size);
    if (!copy)
        return false;
    std::memcpy(copy, image, size);
    Entry entry;
    entry.m_pucData = copy;
    entry.m_kName = name;
    if (!m_kEntries.Add(entry)) {
        // No entry owns the copy yet, so it has to be freed here.
        PhysicsImageFree(copy);
        return false;
    }
    return true;
}

// The entry stays in the list, so the other indices and the count do not change. A second call for
// the same index gives null. The image came from PhysicsImageAllocate, so the new owner releases
// it with PhysicsImageFree.
unsigned char* NiVoskPhysicsStreamable::TakeEntryData(std::uint32_t index)
{
    if (index >= m_kEntries.GetSize())
        return nullptr;
    unsigned char* data = m_kEntries[index].m_pucData;
    m_kEntries[index].m_pucData = nullptr;
    return data;
}

void NiVoskPhysicsStreamable::ReadFromStream(NiStream& stream)
{
    NiAVObject::ReadFromStream(stream);
    // A second read replaces the old entries instead of adding to them.
    FreeEntries();
    std::uint32_t count = 0;
    if (!stream.ReadArray(&count, 1))
        return;
    for (std::uint32_t i = 0; i < count && !stream.HasFailed(); ++i) {
        std::uint32_t size = 0;
        if (!stream.ReadArray(&size, 1))
            return;
        // Sizes are checked before anything is allocated; the bytes come in
        // pieces, so a size past the end of the file fails as truncated.
        if (size < PHYSICS_IMAGE_HEADER || size > PHYSICS_IMAGE_MAX_SIZE) {
            stream.Fail(NiStream::ERROR_BAD_RECORD, "physics surface %u has a bad size (%u bytes)", i, size);
            return;
        }
        // This buffer is only a staging area: entries need 16-byte aligned memory, which
        // PhysicsImageAllocate supplies below.
        unsigned char* bytes = stream.ReadNewArray<unsigned char>(size);
        if (!bytes || stream.HasFailed()) {
            delete[] bytes;
            return;
        }
        VoskString error;
        // A bad image is not reported yet. The name follows it in the record and is read first, so
        // that the error can say which surface failed.
        const bool good = PhysicsImageCheck(bytes, size, &error);
        unsigned char* image = good ? PhysicsImageAllocate(size) : nullptr;
        if (image)
            std::memcpy(image, bytes, size);
        delete[] bytes;
        std::uint32_t length = 0;
        if (!stream.ReadArray(&length, 1)) {
            PhysicsImageFree(image);
            return;
        }
        if (length > MAX_NAME_LENGTH) {
            PhysicsImageFree(image);
            stream.Fail(NiStream::ERROR_BAD_RECORD, "physics surface %u has a name of %u characters", i,
                        length);
            return;
        }
        char* name = stream.ReadNewArray<char>(length);
        // A name of length 0 is allowed, so only the stream's state decides here, not the pointer.
        if (stream.HasFailed()) {
            delete[] name;
            PhysicsImageFree(image);
            return;
        }
        VoskString text = length ? VoskString(name, 0, static_cast<int>(length)) : VoskString();
        delete[] name;
        if (!good || !image) {
            PhysicsImageFree(image);
            stream.Fail(NiStream::ERROR_BAD_RECORD, "physics surface '%s': %s", text.GetChars(),
                        good ? "no memory" : error.GetChars());
            return;
        }
        Entry entry;
        entry.m_pucData = image;
        entry.m_kName = text;
        if (!m_kEntries.Add(entry)) {
            PhysicsImageFree(image);
            stream.Fail(NiStream::ERROR_BAD_RECORD, "too many physics surfaces");
            return;
        }
    }
}

void NiVoskPhysicsStreamable::WriteToStream(NiStream& stream) const
{
    NiAVObject::WriteToStream(stream);
    // Entries without an image (handed over) or with one the size word cannot
    // state are left out, and the count says so.
    std::uint32_t count = 0;
    // This test must match the one in the writing loop, or the reader would expect the wrong
    // number of records. With three entries, the second one taken, the count is 2 and two records
    // follow.
    for (const Entry& entry : m_kEntries)
        if (entry.m_pucData && PhysicsImageGetSize(entry.m_pucData) <= PHYSICS_IMAGE_MAX_SIZE)
            ++count;
    stream.Write(count);
    for (const Entry& entry : m_kEntries) {
        if (!entry.m_pucData || PhysicsImageGetSize(entry.m_pucData) > PHYSICS_IMAGE_MAX_SIZE)
            continue;
        const std::uint32_t size = PhysicsImageGetSize(entry.m_pucData);
        stream.Write(size);
        stream.Write(entry.m_pucData, size);
        const std::uint32_t length = static_cast<std::uint32_t>(entry.m_kName.GetLength());
        stream.Write(length);
        if (length)
            stream.Write(entry.m_kName.GetChars(), length);
    }
}

bool NiVoskPhysicsStreamable::IsSameAs(const NiObject* other) const
{
    if (!NiAVObject::IsSameAs(other))
        return false;
    const auto* that = static_cast<const NiVoskPhysicsStreamable*>(other);
    if (m_kEntries.GetSize() != that->m_kEntries.GetSize())
        return false;
    // The images' contents, not their addresses.
    for (std::uint32_t i = 0; i < m_kEntries.GetSize(); ++i) {
        const Entry& a = m_kEntries[i];
        const Entry& b = that->m_kEntries[i];
        if (!(a.m_kName == b.m_kName))
            return false;
        // Two missing images count as equal; one missing image makes the records differ.
        if (!a.m_pucData || !b.m_pucData) {
            if (a.m_pucData != b.m_pucData)
                return false;
            continue;
        }
        const std::uint32_t size = PhysicsImageGetSize(a.m_pucData);
        // Sizes are compared first, so memcmp stays inside both images.
        if (size != PhysicsImageGetSize(b.m_pucData) || std::memcmp(a.m_pucData, b.m_pucData, size) != 0)
            return false;
    }
    return true;
}
