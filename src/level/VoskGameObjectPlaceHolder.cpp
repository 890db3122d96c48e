// Placeholders (see VoskGameObjectPlaceHolder.h).
#include "level/VoskGameObjectPlaceHolder.h"

#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskVfs.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectDummy.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRandom.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// How deep replacements are nested right now.
int s_iReplaceDepth = 0;

// The draw is cut to 10,000 steps of 0.0001: 2500 gives 0.25, and 9999 gives 0.9999.
float RandomFraction() { return static_cast<float>(VoskRandomGlobal().Next() % 10000) * 0.0001f; }

} // namespace

// The values are read as min/max pairs, scale first and then the Z, Y and X turns. The result
// tells Replace whether the object's transform has to be updated again.
bool ApplyRandomTransform(const SVoskRandomTransform& settings, NiAVObject* object)
{
    if (!object)
        return false;
    const float* v = settings.m_afValues;
    bool applied = false;
    // Equal bounds count as on, so 2 and 2 give a fixed scale of 2, while the default pair 1 and
    // -1 is skipped.
    if (v[1] >= v[0]) {
        // A range below zero still gives a positive scale: -2 to -1 with a fraction of 0.25 gives
        // -1.75, so 1.75 is set. It replaces the object's scale, including one just copied from
        // the placeholder.
        const float scale = std::fabs(RandomFraction() * (v[1] - v[0]) + v[0]);
        if (std::isfinite(scale))
            object->SetScale(scale);
        applied = true;
    }
    for (int axis = 0; axis < 3; ++axis) { // Z, Y, X
        // Axis 0 reads elements 2 and 3, axis 1 elements 4 and 5, axis 2 elements 6 and 7.
        const float lo = v[2 + axis * 2], hi = v[3 + axis * 2];
        // Negated instead of written as hi < lo, so that a NaN bound skips the axis too.
        if (!(hi >= lo))
            continue;
        const float degrees = RandomFraction() * (hi - lo) + lo;
        if (!std::isfinite(degrees))
            continue;
        const float radians = degrees * 6.28318530718f / 360.0f;
        NiMatrix3 turn;
        if (axis == 0)
            turn.SetRotationZ(radians);
        else if (axis == 1)
            turn.SetRotationY(radians);
        else
            turn.SetRotationX(radians);
        // The turn is multiplied onto the current rotation, so a pose copied from the placeholder
        // is kept and varied, not overwritten.
        object->SetRotate(object->GetRotate() * turn);
        applied = true;
    }
    return applied;
}

bool CVoskReplaceRequest::IsSafeFileName(const VoskString& name)
{
    // Below the data roots, and no prefix of its own.
    const char* text = name.GetChars();
    // The empty name is refused first; the colon test turns down drive letters and any "name:"
    // prefix.
    return *text && VfsIsSafeRelative(text) && !std::strchr(text, ':');
}

void CVoskReplaceRequest::Read(NiNode* node, CVoskIniFile* ini, CVoskNiGeometryCache* cache)
{
    CVoskIniSection* replace = ini ? ini->GetSection("Replace") : nullptr;
    // Without an ini file, geometry is shared and the names stay as the request already had them.
    bool share = true;
    if (replace) {
        share = replace->GetOrAddString("ShareGeometry", "1").ToBoolOr(true);
        m_sTypeName = replace->GetOrAddString("Type", "");
        m_sFileName = replace->GetOrAddString("FileName", "");
        m_sObjectName = replace->GetOrAddString("ObjectName", "");
    }
    m_spPlaceHolder = node;
    m_spResult = nullptr;
    if (CVoskIniSection* random = ini ? ini->FindSection("RandomTransform") : nullptr) {
        static const char* const kKeys[8] = {"MinRandomScale",   "MaxRandomScale",   "MinRandomRotateZ",
                                             "MaxRandomRotateZ", "MinRandomRotateY", "MaxRandomRotateY",
                                             "MinRandomRotateX", "MaxRandomRotateX"};
        for (int i = 0; i < 8; ++i) {
            // Even indices are minima with default 1, odd ones maxima with default -1. A lone
            // MaxRandomScale of 2 therefore gives the range 1 to 2, while a lone MinRandomRotateZ
            // of 10 meets a maximum of -1 and stays off.
            const float value = random->GetOrAddFloat(kKeys[i], (i & 1) ? -1.0f : 1.0f);
            m_kRandom.m_afValues[i] = std::isfinite(value) ? value : ((i & 1) ? -1.0f : 1.0f);
        }
    }
    // A null cache makes Replace load the file directly.
    m_spCache = share ? cache : nullptr;
    // The current value serves as the default, so a caller can choose it before Read.
    if (replace)
        m_ucCopyTransform = replace->GetOrAddBool("CopyTransform", m_ucCopyTransform != 0) ? 1 : 0;
}

// Loading comes first and the scene is changed only after it succeeds, so a failure leaves the
// placeholder attached. The parent is handed to the loader; nothing here attaches the new object.
NiPointer<NiAVObject> CVoskReplaceRequest::Replace()
{
    NiNode* parent = m_spPlaceHolder ? m_spPlaceHolder->GetParent() : nullptr;
    NiPointer<NiNode> made;
    const bool loaded =
        m_spCache.IsValid()
            ? m_spCache->Get(m_sFileName.GetChars(), parent, m_sObjectName.GetChars(), made, nullptr, false)
            : LoadObjectFromNif(m_sFileName.GetChars(), parent, m_sObjectName.GetChars(), made);
    if (!loaded || !made) {
        m_spResult = nullptr;
        return nullptr;
    }
    bool detached = false;
    if (m_spPlaceHolder) {
        if (m_ucCopyTransform) {
            made->SetTranslate(m_spPlaceHolder->GetTranslate());
            made->SetRotate(m_spPlaceHolder->GetRotate());
            made->SetScale(std::fabs(m_spPlaceHolder->GetScale()));
            made->Update(-1.0f, true);
        }
        if (parent) {
            // m_spPlaceHolder still holds a reference, so the node and its name outlive the
            // detaching; CreateGameObject logs that name afterwards.
            parent->DetachChild(m_spPlaceHolder);
            detached = true;
        }
    }
    const bool turned = ApplyRandomTransform(m_kRandom, made);
    if (turned || detached) {
        // Updating from the parent also refreshes its other children. For a large unanimated
        // parent only the new object is updated, unless m_ucUpdateLargeParents is set.
        if (parent && !(VoskIsLargeUnanimatedNode(parent) && !m_ucUpdateLargeParents))
            parent->Update(-1.0f, true);
        else
            made->Update(-1.0f, true);
    }
    m_spResult = made.Get();
    return m_spResult;
}

CVoskGameObject* CVoskReplaceRequest::CreateGameObject(CVoskGameLevel* level, CApplication* application,
                                                       bool setFlag)
{
    const char* holder = m_spPlaceHolder && m_spPlaceHolder->GetName() ? m_spPlaceHolder->GetName() : "";
    // The check has to see the name as configured, because the full data path overwrites
    // m_sFileName further down.
    if (!IsSafeFileName(m_sFileName)) {
        VoskLevelLog("Placeholder '%s': file name '%s' is not a plain data path; nothing replaced", holder,
                     m_sFileName.GetChars());
        return nullptr;
    }
    // The depth grows only around type->Create. In a chain of placeholders the first sees 0 and
    // the ninth sees 8, which is refused; without this, a file whose placeholder names the same
    // file would recurse without end.
    if (s_iReplaceDepth >= kMaxDepth) {
        VoskLevelLog("Placeholder '%s': replacements nested deeper than %d; '%s' is not loaded", holder,
                     kMaxDepth, m_sFileName.GetChars());
        return nullptr;
    }
    VoskString path;
    AppGetDataPath(path, m_sFileName, "nif");
    m_sFileName = path;
    if (!Replace()) {
        VoskLevelLog("Placeholder '%s': object '%s' of '%s' cannot be loaded", holder,
                     m_sObjectName.GetChars(), m_sFileName.GetChars());
        return nullptr;
    }
    const char* resultName = m_spResult->GetName() ? m_spResult->GetName() : "";
    // The new object's type gets the settings written on the loaded node, not those of the
    // placeholder.
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString(resultName), GetNodeUserText(m_spResult)));
    // A type given in the Replace section wins over the loaded node's own. If no type is found
    // from here on, null is returned although the node has already been exchanged.
    VoskString typeName = m_sTypeName;
    if (typeName.IsBlank())
        typeName = ini->GetString("General", "Type", "");
    if (typeName.IsBlank() || !level)
        return nullptr;
    CVoskGameObjectType* type = level->FindType(typeName);
    if (!type)
        return nullptr;
    ++s_iReplaceDepth;
    CVoskGameObject* object = type->Create(m_spResult, ini.Get(), level, application);
    --s_iReplaceDepth;
    if (object && setFlag)
        object->SetFlag(CVoskGameObject::FLAG_RACE_MARK, true);
    return object;
}

CVoskGameObjectPlaceHolderType::CVoskGameObjectPlaceHolderType()
    : CVoskGameObjectType(VoskString("Replace")),
      m_spCache(new CVoskNiGeometryCache("CVoskGameObjectPlaceHolderType", false, false))
{
}

CVoskGameObjectPlaceHolderType::~CVoskGameObjectPlaceHolderType() { m_spCache.Release(); }

CVoskGameObject* CVoskGameObjectPlaceHolderType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                              CVoskGameLevel* level,
                                                              CApplication* application)
{
    NiPointer<NiAVObject> hold(node);
    CVoskReplaceRequest request;
    // A node that is no NiNode becomes null here; the file is then loaded without a parent and
    // nothing is detached.
    request.Read(NiDynamicCast<NiNode>(node), nodeIni, m_spCache.Get());
    return request.CreateGameObject(level, application, WantsUpdate());
}
