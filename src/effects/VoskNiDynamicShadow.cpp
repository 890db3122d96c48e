// Dynamic shadow base and its fade machine (see VoskNiDynamicShadow.h).
#include "effects/VoskNiDynamicShadow.h"

#include "engine/scene/NiAVObject.h"
#include "level/VoskGameObject.h"

// Carries a shadow from activation through its fades to release. Activate starts at intensity 0,
// UpdateFade moves the intensity and then runs the kind's own Update, and FadeOut must be called
// until it answers true, since reaching 0 does not release the shadow by itself.
CVoskNiDynamicShadow::CVoskNiDynamicShadow(CVoskGameObject* owner) : m_kOwner(owner) {}

CVoskNiDynamicShadow::~CVoskNiDynamicShadow() = default;

void CVoskNiDynamicShadow::Activate(NiAVObject* caster, CVoskNiRuntimeLightingManager* manager)
{
    m_spCaster = caster;
    m_pkManager = manager;
    m_fIntensity = 0.0f;
    m_uiState = STATE_FADING_IN;
}

void CVoskNiDynamicShadow::Reactivate()
{
    if (m_uiState == STATE_FADING_OUT)
        m_uiState = STATE_FADING_IN;
}

void CVoskNiDynamicShadow::UpdateFade(float delta)
{
    if (m_uiState == STATE_FADING_IN)
        m_fIntensity += delta * m_fFadeInSpeed;
    else if (m_uiState == STATE_FADING_OUT)
        m_fIntensity -= delta * m_fFadeOutSpeed;
    // Whatever the state: a full intensity means on.
    if (m_fIntensity >= 1.0f) {
        m_uiState = STATE_ON;
        m_fIntensity = 1.0f;
    } else if (!(m_fIntensity > 0.0f)) {
        // The negated test also turns a NaN intensity into 0.
        m_fIntensity = 0.0f;
    }
    Update(delta);
}

bool CVoskNiDynamicShadow::FadeOut()
{
    // The first call only changes the state, even at intensity 0.
    if (m_uiState != STATE_FADING_OUT) {
        m_uiState = STATE_FADING_OUT;
        return false;
    }
    if (m_fIntensity > 0.0f)
        return false;
    m_pkManager = nullptr;
    m_spCaster = nullptr;
    m_uiState = STATE_OFF;
    m_fIntensity = 0.0f;
    // Caster and manager are already cleared, so an override of Hide cannot use them.
    Hide();
    return true;
}

void CVoskNiDynamicShadow::SetOwner(CVoskGameObject* owner) { m_kOwner = owner; }

CVoskGameObject* CVoskNiDynamicShadow::GetOwner() const { return m_kOwner.Get(); }
