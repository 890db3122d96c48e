// Corona objects and their type (see VoskGameObjectCorona.h).
#include "effects/VoskGameObjectCorona.h"

#include "app/frame/AppDataPath.h"
#include "effects/VoskNiCorona.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"

#include <cmath>
#include <cstring>

namespace {

bool SameNoCase(const VoskString& a, const char* b) { return VoskCompareText(a.GetChars(), b, 0) == 0; }

// A finite number of the section (non-inserting), or the default.
float ReadFloat(const CVoskIniSection* section, const char* key, float defaultValue)
{
    // A text such as nan or inf in the file would otherwise spread through transforms and colours,
    // so a non-finite value counts as missing.
    const float value = CVoskIniSection::QueryFloat(section, key, defaultValue);
    return std::isfinite(value) ? value : defaultValue;
}

// Builds the keys from the prefix, so "Translate" reads Translate.X, Translate.Y and Translate.Z.
// A missing component is 0 by itself: a section with just Translate.Z = 5 gives (0, 0, 5).
NiPoint3 ReadPoint(const CVoskIniSection* section, const char* prefix)
{
    const VoskString x = VoskString::Format("%s.X", prefix), y = VoskString::Format("%s.Y", prefix),
                     z = VoskString::Format("%s.Z", prefix);
    return NiPoint3(ReadFloat(section, x.GetChars(), 0.0f), ReadFloat(section, y.GetChars(), 0.0f),
                    ReadFloat(section, z.GetChars(), 0.0f));
}

// One influence curve: the row's keys with their defaults, handed over as
// (quadratic, linear, constant).
void ReadCurve(CVoskNiCorona* corona, const CVoskIniSection* section, const char* prefix, std::int32_t source,
               std::int32_t target, float constant, float linear, float quadratic)
{
    // The defaults arrive as constant, linear, quadratic, while SetInfluence takes the quadratic
    // factor first. All three are floats, so a swapped order would still compile and bend the
    // curve silently.
    const VoskString c = VoskString::Format("%s.Constant", prefix),
                     l = VoskString::Format("%s.Linear", prefix),
                     q = VoskString::Format("%s.Quadratic", prefix);
    corona->SetInfluence(source, target, ReadFloat(section, q.GetChars(), quadratic),
                         ReadFloat(section, l.GetChars(), linear),
                         ReadFloat(section, c.GetChars(), constant));
}

} // namespace

// --- Object.

CVoskGameObjectCorona::CVoskGameObjectCorona(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObject(name, type)
{
}

// Defaulted here and not in the header, where CVoskNiCorona is just a forward declaration;
// releasing the smart pointer needs the complete type.
CVoskGameObjectCorona::~CVoskGameObjectCorona() = default;

// The smart pointer keeps the corona alive for the event handling even after the node has been
// moved to another parent by CreateCorona.
void CVoskGameObjectCorona::SetCorona(CVoskNiCorona* corona)
{
    m_spCorona = corona;
    // Not placed by visibility managers: the corona node does its own work.
    SetNode(corona, 0);
}

// Works on the switch byte alone. An object that has no corona yet skips the names and still
// passes the event to the base class.
void CVoskGameObjectCorona::HandleEvent(CVoskGameObject* sender, const VoskString& event)
{
    if (CVoskNiCorona* corona = m_spCorona) {
        if (SameNoCase(event, "Collide")) {
            corona->m_ucSwitchedOn = 0;
        } else if (SameNoCase(event, "on")) {
            corona->m_ucSwitchedOn = 1;
        } else if (SameNoCase(event, "off")) {
            corona->m_ucSwitchedOn = 0;
        } else if (SameNoCase(event, "toggle")) {
            // Any non-zero byte counts as on, so the result is exactly 0 or 1 again.
            corona->m_ucSwitchedOn = corona->m_ucSwitchedOn ? 0 : 1;
        }
    }
    CVoskGameObject::HandleEvent(sender, event);
}

// --- Type.

CVoskGameObjectCoronaType::CVoskGameObjectCoronaType() : CVoskGameObjectType(VoskString("Corona")) {}

CVoskGameObjectCoronaType::~CVoskGameObjectCoronaType() = default;

// Null for a null level as well as for a level without the type; the sky's Finalize relies on this
// to skip its coronas.
CVoskGameObjectType* CVoskGameObjectCoronaType::FindInLevel(const CVoskGameLevel* level)
{
    return level ? level->FindType(VoskString("Corona")) : nullptr;
}

// Gives a bare object without a corona; CreateCorona adds the node through SetCorona afterwards.
CVoskGameObject* CVoskGameObjectCoronaType::NewObject(const VoskString& name)
{
    return new CVoskGameObjectCorona(name, this);
}

// Passes replace as false: a node that holds just a light stays in the scene with the corona below
// it, unless its settings ask for RemoveChildren.
CVoskGameObject* CVoskGameObjectCoronaType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                         CVoskGameLevel* level, CApplication* application)
{
    return CreateCorona(node, nodeIni, level, application, false);
}

// Unknown or misspelt text falls through to TEST_ALWAYS, the same result as a missing key.
std::int32_t CVoskGameObjectCoronaType::ParseVisibilityTest(const VoskString& text)
{
    if (SameNoCase(text, "ZBuffer"))
        return CVoskNiCorona::TEST_ZBUFFER;
    if (SameNoCase(text, "RayCast"))
        return CVoskNiCorona::TEST_RAYCAST;
    return CVoskNiCorona::TEST_ALWAYS;
}

// Works in a fixed order: choose the settings, look for the light, build object and corona, apply
// the settings, and then tidy the scene graph. Null comes back when the node is no NiNode or no
// object was made; in both cases the scene has not been changed.
CVoskGameObject* CVoskGameObjectCoronaType::CreateCorona(NiAVObject* node, CVoskIniFile* nodeIni,
                                                         CVoskGameLevel* level, CApplication*, bool replace)
{
    // Detaching the node from its parent further down may drop the last other reference, while its
    // name and transform are still in use here.
    NiPointer<NiAVObject> holdNode(node);
    NiNode* parentNode = NiDynamicCast<NiNode>(node);
    if (!parentNode) {
        VoskLevelLog("Corona: node %s cannot hold a corona (it is no grouping node)",
                     node && node->GetName() ? node->GetName() : "(none)");
        return nullptr;
    }
    // The type's instance count keeps objects from equally named nodes apart: node "Lamp" at count
    // 3 becomes "Lamp_3".
    const VoskString name =
        VoskString::Format("%s_%u", node->GetName() ? node->GetName() : "", GetInstanceCount());

    // Settings: the node's own [CORONA] section, or the file it names. A
    // missing section reads every default; a file that cannot be opened
    // (or leaves the data folders) gives the defaults and a message.
    const CVoskIniSection* own = nodeIni ? nodeIni->FindSection("CORONA") : nullptr;
    // "None", also the default for a missing key, means that the node's own section holds the
    // settings. The comparison is case-sensitive, so "none" is taken as a file name.
    const VoskString iniName = CVoskIniSection::QueryString(own, "IniFile", "None");
    const CVoskIniFile* settings = nodeIni;
    CVoskRCPtr<CVoskIniFile> file;
    if (std::strcmp(iniName.GetChars(), "None") != 0) {
        // Cleared before the file is tried, so a refused or unopened file leads to the defaults
        // and not back to the node's own section.
        settings = nullptr;
        const char* text = iniName.GetChars();
        // The name comes from level data. It has to be non-empty, pass the relative path check and
        // contain no colon before a path is built from it.
        if (*text && VfsIsSafeRelative(text) && !std::strchr(text, ':')) {
            VoskString path;
            AppGetDataPath(path, iniName, "ini");
            file = CVoskIniFileSystem::OpenEx(path.GetChars(), false);
            if (file.IsValid()) {
                HoldIniFile(file.Get());
                settings = file.Get();
            } else {
                VoskLevelLog("Corona %s: settings file %s cannot be opened; the defaults are used",
                             name.GetChars(), text);
            }
        } else {
            VoskLevelLog("Corona %s: settings file %s leaves the data folders; the defaults are used",
                         name.GetChars(), text);
        }
    }
    // Looked up again because settings may now be another file than the one that own came from.
    const CVoskIniSection* section = settings ? settings->FindSection("CORONA") : nullptr;
    const VoskString texture = CVoskIniSection::QueryString(section, "Texture", "corona.tga");

    // The light child; any other child or a second light makes the node
    // more than a lamp.
    NiPointer<NiLight> light;
    // Starts as true, so a node without children is treated like one that holds a single light. A
    // light alone leaves it true; a light followed by a mesh makes it false. The search has to
    // come before the corona is built, since the corona becomes a child of this node and would
    // count as an extra one.
    bool lightOnly = true;
    for (unsigned int i = 0; i < parentNode->GetArrayCount(); ++i) {
        NiAVObject* child = parentNode->GetAt(i);
        if (!child)
            continue;
        NiLight* asLight = NiDynamicCast<NiLight>(child);
        if (asLight && !light) {
            light = asLight;
            continue;
        }
        lightOnly = false;
        break;
    }

    // The cast is unchecked and holds because NewObject of this class makes a
    // CVoskGameObjectCorona. An override in a derived type has to return that class or one derived
    // from it.
    auto* object = static_cast<CVoskGameObjectCorona*>(NewObject(name));
    if (!object)
        return nullptr;
    // A missing level, or a lighting manager of another class, gives null here, and the corona is
    // then built without a manager.
    auto* manager =
        dynamic_cast<CVoskNiRuntimeLightingManager*>(level ? level->GetLightingManager() : nullptr);
    NiPointer<CVoskNiCorona> corona = new CVoskNiCorona(parentNode, texture.GetChars(), manager);
    object->SetCorona(corona);
    object->SetActive(false);

    // Done while the corona is still a child of the node: the light's local transform is relative
    // to that same parent, so the copied values mean the same place.
    ApplySettings(corona, settings, light);
    const bool removeChildren = CVoskIniSection::QueryBool(section, "RemoveChildren", false);

    // A light next to other children stays where it is unless RemoveChildren is set. Otherwise it
    // is first unhooked from the nodes it lights and then taken out of the tree; the local smart
    // pointer keeps it alive through both steps.
    if (lightOnly || removeChildren) {
        if (light) {
            light->DetachAllAffectedNodes();
            parentNode->DetachChild(light);
        }
        NiNode* grand = parentNode->GetParent();
        // RemoveChildren replaces the node whatever else it holds; the replace flag does so just
        // for a light-only node. Without a grandparent there is no place to move to, and the
        // corona stays below the node. Example: an unrotated, unscaled node at (10, 0, 0) with the
        // corona at (0, 0, 2) leaves the corona at (10, 0, 2).
        if ((removeChildren || (lightOnly && replace)) && grand) {
            // The corona takes the node's place, keeping its offset relative
            // to the node.
            corona->SetLocalTransform(parentNode->GetLocalTransform() * corona->GetLocalTransform());
            corona->SetName(parentNode->GetName());
            // The corona has no parent until it is attached to the grandparent; the smart pointers
            // keep it alive in between.
            parentNode->DetachChild(corona);
            grand->DetachChild(parentNode);
            grand->AttachChild(corona);
            grand->UpdateDownward(-1.0f, true);
        }
    }
    return object;
}

// Takes the light's values first and lets the section override them, so the order of the blocks
// matters. It runs on a corona that already has its parent, because the world transform is worked
// out from there.
void CVoskGameObjectCoronaType::ApplySettings(CVoskNiCorona* corona, const CVoskIniFile* settings,
                                              NiLight* light)
{
    if (!corona)
        return;
    const CVoskIniSection* section = settings ? settings->FindSection("CORONA") : nullptr;
    auto updateFromParent = [corona]() {
        if (NiNode* parent = corona->GetParent())
            parent->UpdateDownward(-1.0f, true);
        else
            corona->UpdateDownward(-1.0f, true);
    };

    if (light) {
        corona->SetRotate(light->GetRotate());
        corona->SetTranslate(light->GetTranslate());
        // A mirrored light may carry a negative scale; the corona gets its size without the sign.
        corona->SetScale(std::fabs(light->GetScale()));
        updateFromParent();
        corona->m_kColor = light->GetDiffuseColor();
    }
    // The file gives colours from 0 to 255 and the corona wants 0 to 1, so 51 becomes 0.2. Missing
    // keys give white, and values above 255 are not cut off.
    if (!light || CVoskIniSection::QueryBool(section, "OverrideLightColor", false))
        corona->m_kColor = NiColor(ReadFloat(section, "Color.R", 255.0f) / 255.0f,
                                   ReadFloat(section, "Color.G", 255.0f) / 255.0f,
                                   ReadFloat(section, "Color.B", 255.0f) / 255.0f);

    if (light)
        corona->SetTranslation(light->GetTranslate());
    // Without a light the Translate keys are the sole source of the position; with one they count
    // just when the override is set.
    if (!light || CVoskIniSection::QueryBool(section, "OverrideLightTranslate", false))
        corona->SetTranslation(ReadPoint(section, "Translate"));
    // The position has changed since the first update, so the world transform is brought up to
    // date again.
    updateFromParent();

    // Other lights, such as point lights, have no direction to take over, so they use the
    // Direction keys, as does a corona without a light. Left out, those keys give the zero vector.
    const bool aimed = light && (NiIsKindOf<NiSpotLight>(light) || NiIsKindOf<NiDirectionalLight>(light));
    // The light's rotation was copied to the corona above, and engine lights shine along their
    // local X axis, so the fixed axis stands for the light's own direction.
    if (aimed && !CVoskIniSection::QueryBool(section, "OverrideLightDirection", false))
        corona->m_kDirection = NiPoint3(1.0f, 0.0f, 0.0f);
    else
        corona->m_kDirection = ReadPoint(section, "Direction");

    // Just the value 1 switches the corona on: 2 or -1 leaves it off, while a missing key means
    // on.
    corona->m_ucSwitchedOn = CVoskIniSection::QueryInt(section, "Enable", 1) == 1 ? 1 : 0;
    corona->m_fFadeInSpeed = ReadFloat(section, "FadeInSpeed", 2.1f);
    corona->m_fFadeOutSpeed = ReadFloat(section, "FadeOutSpeed", 2.1f);
    corona->SetVisibilityTest(
        ParseVisibilityTest(CVoskIniSection::QueryString(section, "VisibilityTest", "Always")));
    corona->m_fDepthBias = ReadFloat(section, "RayCastZBias", 0.0f);
    ReadCurve(corona, section, "InfluenceViewAngleOnSize", CVoskNiCorona::SOURCE_VIEW_ANGLE,
              CVoskNiCorona::TARGET_SIZE, 0.0f, 0.0f, 0.0f);
    ReadCurve(corona, section, "InfluenceViewAngleOnAngle", CVoskNiCorona::SOURCE_VIEW_ANGLE,
              CVoskNiCorona::TARGET_ANGLE, 0.0f, 0.0f, 0.0f);
    ReadCurve(corona, section, "InfluenceViewAngleOnOpacity", CVoskNiCorona::SOURCE_VIEW_ANGLE,
              CVoskNiCorona::TARGET_OPACITY, 0.0f, 0.0f, 0.0f);
    // Unlike the view angle, distance has an effect without settings: a constant 0.09 on size, a
    // linear 0.001 on angle and a constant 0.8 on opacity.
    ReadCurve(corona, section, "InfluenceDistanceOnSize", CVoskNiCorona::SOURCE_DISTANCE,
              CVoskNiCorona::TARGET_SIZE, 0.09f, 0.0f, 0.0f);
    ReadCurve(corona, section, "InfluenceDistanceOnAngle", CVoskNiCorona::SOURCE_DISTANCE,
              CVoskNiCorona::TARGET_ANGLE, 0.0f, 0.001f, 0.0f);
    ReadCurve(corona, section, "InfluenceDistanceOnOpacity", CVoskNiCorona::SOURCE_DISTANCE,
              CVoskNiCorona::TARGET_OPACITY, 0.8f, 0.0f, 0.0f);
    // The current value serves as the default, so a missing key keeps what the corona already has.
    corona->m_fMinSize = ReadFloat(section, "MinSize", corona->m_fMinSize);
    corona->m_fMinOpacity = ReadFloat(section, "MinOpacity", corona->m_fMinOpacity);
}
