// Animated corona effect (see EffectAnimatedCorona.h).
#include "effects/EffectAnimatedCorona.h"

#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskNiCorona.h"

#include "app/frame/AppDataPath.h"
#include "engine/scene/NiAVObject.h"
#include "foundation/VoskVfs.h"
#include "level/VoskGameLevel.h"

#include <cstring>

// Makes a corona through the level's corona type, takes over its scene node and passes events on
// to it. CreateObject chooses the settings, and CreateOwnParts hands them to Setup, which builds
// the optional animation and the corona. Update then advances the animation, and SwitchCorona
// turns its value into on or off, written to the node or sent as an event. The effect's working
// link to the corona is weak, so it is tested before each use.
CEffectAnimatedCorona::~CEffectAnimatedCorona() = default;

void CEffectAnimatedCorona::Setup(NiAVObject* node, CVoskIniFile* settings, CVoskGameLevel* level,
                                  CApplication* application)
{
    if (const CVoskIniSection* section =
            settings ? settings->FindSection("CoronaEnableAnimation") : nullptr) {
        m_spEnable = new CVoskGameObjectFloatAnimationProperty;
        m_spEnable->Load(section, 0);
    }
    // Without a corona type the effect still exists, with a null link that the other methods test
    // for.
    CVoskGameObjectType* type = CVoskGameObjectCoronaType::FindInLevel(level);
    CVoskGameObject* corona = type ? type->Create(node, settings, level, application) : nullptr;
    if (corona) {
        m_kCorona = corona;
        // In the level it receives the events passed on to it and lives with it.
        if (level && !corona->GetLevel())
            level->AddGameObject(corona);
        // Asked again after AddGameObject: a corona that still has no level would have just the
        // weak link, so the effect takes the owning handle.
        if (!corona->GetLevel())
            m_kOwnedCorona = corona;
        SetNode(corona->GetNode(), GetEffectVizType());
        AddEventTarget(corona);
        // The first switch happens here, as a one-key animation may never bring the effect an
        // update. It needs m_kCorona set, since SwitchCorona reads the corona from there.
        if (corona->GetNode() && m_spEnable.IsValid())
            SwitchCorona(m_spEnable->GetValue() > kOnThreshold);
    }
    SetActive(NeedsUpdate());
}

void CEffectAnimatedCorona::SwitchCorona(bool on)
{
    CVoskGameObject* corona = m_kCorona.Get();
    if (!corona)
        return;
    const std::int32_t value = on ? 1 : 0;
    // A corona object of this library: its node's switch is set directly.
    if (auto* own = dynamic_cast<CVoskGameObjectCorona*>(corona)) {
        if (CVoskNiCorona* node = own->GetCorona())
            node->m_ucSwitchedOn = static_cast<std::uint8_t>(value);
        m_iSwitch = value;
        return;
    }
    // Another "Corona" type: through its events, sent when the switch changes.
    if (value == m_iSwitch)
        return;
    m_iSwitch = value;
    corona->HandleEvent(this, VoskString(on ? "on" : "off"));
}

void CEffectAnimatedCorona::Update(const CVoskGameFrameContext& context)
{
    if (IsEnabled() && m_spEnable.IsValid()) {
        m_spEnable->Advance(context.m_fDelta);
        CVoskGameObject* corona = m_kCorona.Get();
        // The comparison is strict: 0.45 is off, 0.5 is on.
        if (corona && corona->GetNode())
            SwitchCorona(m_spEnable->GetValue() > kOnThreshold);
    }
    CEffect::Update(context);
}

bool CEffectAnimatedCorona::NeedsUpdate() const
{
    if (CEffect::NeedsUpdate())
        return true;
    // One key gives a constant value that Setup has already applied, so two or more are needed to
    // ask for updates.
    return m_kCorona.Get() && m_spEnable.IsValid() && m_spEnable->GetData()->GetKeyCount() > 1;
}

// --- Type.

CVoskGameObject* CEffectAnimatedCoronaType::NewObject(const VoskString& name)
{
    return new CEffectAnimatedCorona(name, this);
}

CVoskIniFile* CEffectAnimatedCoronaType::OpenSettingsFile(const VoskString& name,
                                                          CVoskRCPtr<CVoskIniFile>& holder)
{
    const char* text = name.GetChars();
    // A colon is refused as well, since on Windows it can introduce a drive or a named stream.
    if (!*text || !VfsIsSafeRelative(text) || std::strchr(text, ':'))
        return nullptr;
    OpenIniFile(holder, name, "track_ini");
    // The pointer is borrowed: holder keeps the file alive and must outlast its use.
    return holder.Get();
}

CVoskGameObject* CEffectAnimatedCoronaType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                         CVoskGameLevel* level, CApplication* application)
{
    NiPointer<NiAVObject> hold(node);
    CVoskIniFile* settings = nodeIni;
    // Declared at this level so that the opened file lives until the base's CreateObject has
    // returned. A named file replaces the node's own settings entirely; the two are not merged.
    CVoskRCPtr<CVoskIniFile> file;
    const VoskString name = nodeIni ? nodeIni->GetString("General", "IniFile", "") : VoskString();
    if (!name.IsEmpty()) {
        // A name that cannot be opened (or would leave the data roots) reads
        // as an empty file: every key takes its default.
        settings = OpenSettingsFile(name, file);
        if (!settings) {
            file = new CVoskIniFakeFile(name, VoskString());
            settings = file.Get();
        }
    }
    return CEffectType::CreateObject(node, settings, level, application);
}

void CEffectAnimatedCoronaType::DescribeSettings(CVoskIniFile* templateFile)
{
    DescribeEffectNames(templateFile);
}

bool CEffectAnimatedCoronaType::CreateOwnParts(CEffect* effect, NiAVObject* node, CVoskIniFile* ini,
                                               CVoskGameLevel* level, CApplication* application)
{
    static_cast<CEffectAnimatedCorona*>(effect)->Setup(node, ini, level, application);
    return true;
}
