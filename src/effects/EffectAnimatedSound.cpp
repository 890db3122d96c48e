// Animated sound effect (see EffectAnimatedSound.h).
#include "effects/EffectAnimatedSound.h"

#include "app/sound/SndEngine.h"
#include "engine/scene/NiAVObject.h"

// Plays one sound source at the effect's node and keeps it there as the node moves. CreateOwnParts
// runs Setup first, which creates the source, and then StartSound, which needs it. Afterwards
// Update times and places the sound, while HandleEvent starts or stops it together with the
// enabled flag.
CEffectAnimatedSound::~CEffectAnimatedSound() = default;

void CEffectAnimatedSound::Setup(CVoskIniFile* ini)
{
    CVoskIniSection* section = ini ? ini->FindSection("Sound") : nullptr;
    if (!section)
        return;
    // A type name, looked up among the registered sound types: no file name.
    const VoskString type = section->GetOrAddString("SoundType", "");
    // Without a type there is no sound, and looping and duration keep their initial values.
    if (type.IsEmpty())
        return;
    if (CSndEngine* engine = GetSoundEngine())
        m_spSound = engine->CreateSource(type.GetChars(), true, 0);
    m_ucLooping = section->GetOrAddBool("Looping", true) ? 1 : 0;
    m_fDuration = section->GetOrAddFloat("Duration", -1.0f);
}

// Callers must have checked m_spSound. A node at x = 250 puts the sound at 25; without a node it
// sits at the origin.
void CEffectAnimatedSound::PlaceSound()
{
    // Sound positions are in metres: a tenth of the scene's units.
    const NiAVObject* node = GetNode();
    const NiPoint3 at = node ? node->GetWorldTranslate() * 0.1f : NiPoint3(0.0f, 0.0f, 0.0f);
    const float position[3] = {at.x, at.y, at.z};
    m_spSound->SetPosition(position);
}

void CEffectAnimatedSound::StartSound(bool play)
{
    if (!play || !m_spSound.IsValid())
        return;
    // Placed before playing, so the sound does not begin at an old position.
    PlaceSound();
    m_spSound->Play(m_ucLooping != 0);
    m_fPlayTime = 0.0f;
}

void CEffectAnimatedSound::Update(const CVoskGameFrameContext& context)
{
    if (IsEnabled() && m_spSound.IsValid()) {
        m_fPlayTime += context.m_fDelta;
        // With a duration of 2 and steps of 0.5 the fourth update reaches 2.0 and plays on; the
        // fifth stops it. The effect itself stays enabled.
        if (m_fDuration >= 0.0f && m_fPlayTime > m_fDuration)
            m_spSound->Stop();
        PlaceSound();
    }
    CEffect::Update(context);
}

void CEffectAnimatedSound::HandleEvent(CVoskGameObject* sender, const VoskString& event)
{
    const VoskString translated = TranslateEvent(event);
    // Without a sound the enabled flag is not changed here.
    if (m_spSound.IsValid() && VoskEventTogglesState(IsEnabled(), translated)) {
        if (!IsEnabled()) {
            PlaceSound();
            m_spSound->Play(m_ucLooping != 0);
            m_fPlayTime = 0.0f;
        } else {
            m_spSound->Stop();
        }
        m_ucEnabled = IsEnabled() ? 0 : 1;
        OnEnabledChanged();
    }
    // Goes past CEffect straight to CVoskGameObject, with the event already translated and the
    // toggle already made.
    CVoskGameObject::HandleEvent(sender, translated);
}

bool CEffectAnimatedSound::NeedsUpdate() const
{
    // A limited sound must be timed wherever it stands, not only when it moves.
    return CEffect::NeedsUpdate() || (m_spSound.IsValid() && m_fDuration >= 0.0f);
}

// --- Type.

CVoskGameObject* CEffectAnimatedSoundType::NewObject(const VoskString& name)
{
    return new CEffectAnimatedSound(name, this);
}

bool CEffectAnimatedSoundType::CreateOwnParts(CEffect* effect, NiAVObject*, CVoskIniFile* ini,
                                              CVoskGameLevel*, CApplication*)
{
    auto* sound = static_cast<CEffectAnimatedSound*>(effect);
    sound->Setup(ini);
    sound->StartSound(sound->IsEnabled());
    return true;
}
