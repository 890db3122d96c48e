// Geometry cache: one master copy per (file, object name, variant) of a node
// taken out of a scene file, handed out as fresh copies that keep the master's
// object names.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

class NiNode;
class NiObject;
class NiStream;

// As an object name: the scene file's first top-level object itself. Only
// this exact spelling has that meaning.
extern const char VOSK_ROOT_OBJECT_NAME[];

class CVoskNiGeometryCacheEntry : public CVoskRC {
public:
    CVoskNiGeometryCacheEntry(const char* fileName, const char* objectName, const char* variant,
                              NiNode* node);
    ~CVoskNiGeometryCacheEntry() override;

    VoskString m_sFileName;
    VoskString m_sObjectName;
    VoskString m_sVariant;
    NiPointer<NiNode> m_spNode;
};

class CVoskNiGeometryCache : public CVoskRC {
public:
    CVoskNiGeometryCache(const char* ownerName, bool keepStreams, bool uncached);
    ~CVoskNiGeometryCache() override;

    // On true the out node holds a new copy, attached to the parent when one
    // is given and brought up to date. A file that cannot be read or a name
    // that finds no node gives false, the out node untouched, nothing cached.
    bool Get(const char* fileName, NiNode* parent, const char* objectName, NiPointer<NiNode>& out,
             const char* variant, bool optimize);
    // Appends a copy of every entry of the other cache.
    void CopyEntriesFrom(const CVoskNiGeometryCache& other);

    // The object itself for the root-object name; otherwise the first object
    // of that name (case ignored), depth first.
    static NiObject* FindNamedObject(NiObject* object, const char* name);

    std::uint32_t GetEntryCount() const { return m_kEntries.GetSize(); }
    CVoskNiGeometryCacheEntry* GetEntryAt(std::uint32_t index) const { return m_kEntries[index].Get(); }
    const VoskString& GetOwnerName() const { return m_sOwnerName; }

private:
    struct KeptStream {
        NiStream* m_pkStream;
        VoskString m_sFileName;
    };

    NiObject* GetFromKeptStream(const char* fileName, const char* objectName);
    static NiPointer<NiNode> CloneEntry(const CVoskNiGeometryCacheEntry& entry);

    VoskString m_sOwnerName;
    CVoskArray<KeptStream> m_kKeptStreams;
    std::uint8_t m_ucKeepStreams;
    std::uint8_t m_ucUncached;
    CVoskArray<CVoskRCPtr<CVoskNiGeometryCacheEntry>> m_kEntries;
};
