// Placeholders (type "Replace"): a marker node stands for an object kept in
// another scene file. The object is loaded (its geometry shared through the
// type's cache), put in the marker's place, optionally turned and scaled at
// random, and then its own game-object type creates its game object.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObjectType.h"

#include <cstdint>

class CVoskNiGeometryCache;
class NiAVObject;
class NiNode;

// The random transform of [RandomTransform]: min/max scale, Z, Y and X turns
// (degrees); a pair whose maximum is below its minimum is off.
struct SVoskRandomTransform {
    float m_afValues[8] = {1, -1, 1, -1, 1, -1, 1, -1};
};

// Applies the random transform to the object; true when something was applied.
bool ApplyRandomTransform(const SVoskRandomTransform& settings, NiAVObject* object);

// What a placeholder node asks for; also used by other types that replace nodes.
class CVoskReplaceRequest {
public:
    // Replacements that lead to further replacements stop at this depth.
    static constexpr int kMaxDepth = 8;

    void Read(NiNode* node, CVoskIniFile* ini, CVoskNiGeometryCache* cache);
    // The object put in the placeholder's place, or null (the placeholder stays).
    NiPointer<NiAVObject> Replace();
    CVoskGameObject* CreateGameObject(CVoskGameLevel* level, CApplication* application, bool setFlag);

    // True for a file name that stays inside the data roots: not empty, no
    // "..", no absolute path, no drive or prefix.
    static bool IsSafeFileName(const VoskString& name);

    std::uint8_t m_ucCopyTransform = 1;
    std::uint8_t m_ucUpdateLargeParents = 0;
    VoskString m_sTypeName;
    VoskString m_sFileName;
    VoskString m_sObjectName;
    NiPointer<NiNode> m_spPlaceHolder;
    NiPointer<NiAVObject> m_spResult;
    CVoskRCPtr<CVoskNiGeometryCache> m_spCache;
    SVoskRandomTransform m_kRandom;
};

class CVoskGameObjectPlaceHolderType : public CVoskGameObjectType {
public:
    CVoskGameObjectPlaceHolderType();
    ~CVoskGameObjectPlaceHolderType() override;

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    const char* GetClassName() const override { return "CVoskGameObjectPlaceHolderType"; }
    CVoskNiGeometryCache* GetCache() const { return m_spCache.Get(); }

private:
    CVoskRCPtr<CVoskNiGeometryCache> m_spCache;
};
