// Overlay elements and their types (see OverlayElement.h).
#include "menu/hud/OverlayElement.h"

#include "engine/scene/NiAVObject.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "menu/framework/text/VoskMenuText.h"

#include <algorithm>
#include <cmath>

// Turns overlay scene nodes into objects that can blink, be posed along an animation and, for the
// text kind, change their text and glow. CreateObject of the animable types goes through
// CreateElement, which gets the right class from the virtual NewElement, adds it to the level and
// loads it; the animation range and the text generator are set up after that. From then on, Update
// turns a restart flag into a start time and works out the phase from the frame time, so no
// counter is kept between frames.
VoskMenuImplementTypeRecord(CVGOOverlayElement, CVoskMenuNode);
VoskMenuImplementTypeRecord(CVGOOverlayElementAnimable, CVGOOverlayElement);
VoskMenuImplementTypeRecord(CVGOOverlayElementAnimableText, CVGOOverlayElementAnimable);
VoskMenuImplementTypeRecord(CVGOOverlayElementType, CVoskMenuNodeType);
VoskMenuImplementTypeRecord(CVGOOverlayElementAnimableType, CVGOOverlayElementType);
VoskMenuImplementTypeRecord(CVGOOverlayElementAnimableTextType, CVGOOverlayElementAnimableType);

namespace {

// Where a timed run stands: whole periods passed and the share of the
// current one. Kept in floats: a period or time from data may be anything,
// and no value is converted to an integer.
struct SPeriodPhase {
    float whole;
    float share;
};

// With time 10.75, start 10 and period 0.5, x is 1.5: one whole period has passed and the share is
// 0.5. A time before the start gives negative values, as trunc rounds toward zero.
SPeriodPhase PhaseAt(float time, float start, float period)
{
    // Avoids a division by zero; a zero period runs as one of a thousandth of a second.
    if (period == 0.0f)
        period = 0.001f;
    const float x = (time - start) / period;
    const float whole = std::trunc(x);
    return {whole, x - whole};
}

} // namespace

// --- Element.

CVGOOverlayElement::CVGOOverlayElement(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuNode(name, type)
{
}

CVGOOverlayElement::~CVGOOverlayElement() = default;

void CVGOOverlayElement::ReadProperties(CVoskIniSection* section)
{
    if (section)
        m_sEntityName = section->GetOrAddString("OverlayEntity", "None");
}

void CVGOOverlayElement::Update(const CVoskGameFrameContext& context)
{
    NiAVObject* node = GetNode();
    if (!node)
        return;
    // The start is this frame's time, so a restarted blink begins at share 0, in its lit half.
    if (m_bRestartBlink) {
        m_bRestartBlink = false;
        m_fBlinkStart = context.m_fTime;
    }
    bool lit = true;
    bool done = true;
    // With period 1, count 3 and start 10, the element is lit up to 10.5, dark until 11, and so
    // on; from 13 it is done. A negative count never gets done and blinks on.
    if (m_bBlinking) {
        const SPeriodPhase phase = PhaseAt(context.m_fTime, m_fBlinkStart, m_fBlinkPeriod);
        lit = phase.share <= 0.5f;
        done = m_iBlinkCount >= 0 && phase.whole >= static_cast<float>(m_iBlinkCount);
    }
    // Being invisible wins over the blink. Once the blink is done a visible element stays shown,
    // although m_bBlinking is still set.
    node->SetAppCulled(!m_bVisible || (m_bBlinking && !lit && !done));
}

// Reads the node's own flag, so the dark half of a blink counts as not shown. Without a node the
// answer is false.
bool CVGOOverlayElement::IsShownNow() const
{
    const NiAVObject* node = GetNode();
    return node && !node->GetAppCulled();
}

// --- Animable element.

CVGOOverlayElementAnimable::CVGOOverlayElementAnimable(const VoskString& name, CVoskGameObjectType* type)
    : CVGOOverlayElement(name, type)
{
}

CVGOOverlayElementAnimable::~CVGOOverlayElementAnimable() = default;

// Maps 0 to 1 onto the animation's time range: with start 2 and range 4, a value of 0.25 poses the
// node at time 3. Values outside are clamped.
void CVGOOverlayElementAnimable::SetAnimationPosition(float value)
{
    NiAVObject* node = GetNode();
    if (!node)
        return;
    // NaN is tested separately because clamp would let it through into the animation time.
    value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    m_fPosedTime = m_fAnimationStart + value * m_fAnimationRange;
    node->Update(m_fPosedTime, true);
}

// Only the first animation counts. An element without one keeps the start and range it already
// has.
void CVGOOverlayElementAnimable::TakeAnimationRange()
{
    CVoskMenuAnimationManager* animations = GetAnimationManager();
    CVoskMenuAnimation* first =
        animations && animations->GetAnimationCount() > 0 ? animations->GetAnimationAt(0) : nullptr;
    if (!first)
        return;
    m_fAnimationStart = first->GetStartTime();
    m_fAnimationRange = first->GetEndTime() - first->GetStartTime();
}

// --- Text element.

CVGOOverlayElementAnimableText::CVGOOverlayElementAnimableText(const VoskString& name,
                                                               CVoskGameObjectType* type)
    : CVGOOverlayElementAnimable(name, type), m_spText(new CVoskMenuTextGenerator(name))
{
}

CVGOOverlayElementAnimableText::~CVGOOverlayElementAnimableText() = default;

void CVGOOverlayElementAnimableText::ReadProperties(CVoskIniSection* section)
{
    CVGOOverlayElementAnimable::ReadProperties(section);
    m_spText->ReadSettings(section, VoskMenuFontsOf(GetLevel()));
}

void CVGOOverlayElementAnimableText::Update(const CVoskGameFrameContext& context)
{
    CVGOOverlayElementAnimable::Update(context);
    if (!GetNode())
        return;
    if (m_bRestartGlow) {
        m_bRestartGlow = false;
        m_fGlowStart = context.m_fTime;
    }
    if (!m_bGlowing)
        return;
    const SPeriodPhase phase = PhaseAt(context.m_fTime, m_fGlowStart, m_fGlowPeriod);
    // With count 2 and period 1.5 the glow ends 3 seconds after its start; a negative count keeps
    // it running.
    if (m_iGlowCount >= 0 && phase.whole >= static_cast<float>(m_iGlowCount)) {
        m_bGlowing = false;
        // Puts the element back at the start of its animation, as the last glowing frame may have
        // left it anywhere along the range.
        SetAnimationPosition(0.0f);
    } else {
        // The share runs the animation from its start once per period, then jumps back.
        SetAnimationPosition(phase.share);
    }
}

void CVGOOverlayElementAnimableText::SetText(const VoskString& text)
{
    const SVoskMenuTextSettings& settings = m_spText->GetSettings();
    // Setting the same text every frame costs no rebuild. An id of -1 marks plain text, so an
    // element showing a language text is rebuilt even if the strings match.
    if (settings.iTextId == -1 && settings.sText == text && !m_spText->IsTextDirty())
        return;
    m_spText->SetTextID(-1);
    m_spText->SetText(text);
    m_spText->BuildText();
}

void CVGOOverlayElementAnimableText::SetTextID(std::int32_t id)
{
    if (m_spText->GetSettings().iTextId == id && !m_spText->IsTextDirty())
        return;
    m_spText->SetTextID(id);
    m_spText->BuildText();
}

// --- Types.

CVGOOverlayElementType::CVGOOverlayElementType(const VoskString& name) : CVoskMenuNodeType(name) {}

CVGOOverlayElementType::~CVGOOverlayElementType() = default;

// The derived types override this to make their own class. The static casts in their CreateObject
// rely on that, so an override has to return the matching class or one derived from it.
CVGOOverlayElement* CVGOOverlayElementType::NewElement(const VoskString& name)
{
    return new CVGOOverlayElement(name, this);
}

CVGOOverlayElement* CVGOOverlayElementType::CreateElement(NiAVObject* node, CVoskIniFile* ini,
                                                          CVoskGameLevel* level)
{
    // Keeps the node referenced until the element has been bound and loaded.
    NiPointer<NiAVObject> hold(node);
    const char* nodeName = node && node->GetName() ? node->GetName() : "";
    // A node named Speed with an instance count of 3 gives Speed_3; a missing node or name gives
    // _3.
    CVGOOverlayElement* element = NewElement(VoskString::Format("%s_%u", nodeName, GetInstanceCount()));
    if (!element)
        return nullptr;
    // In the level before its properties are read: the text kind finds the
    // level's fonts through it.
    if (level)
        level->AddGameObject(element);
    element->SetNode(node, 0);
    element->LoadAnimations(ini);
    element->LoadProperties(ini);
    return element;
}

CVGOOverlayElementAnimableType::CVGOOverlayElementAnimableType(const VoskString& name)
    : CVGOOverlayElementType(name)
{
}

CVGOOverlayElementAnimableType::~CVGOOverlayElementAnimableType() = default;

CVGOOverlayElement* CVGOOverlayElementAnimableType::NewElement(const VoskString& name)
{
    return new CVGOOverlayElementAnimable(name, this);
}

CVoskGameObject* CVGOOverlayElementAnimableType::CreateObject(NiAVObject* node, CVoskIniFile* ini,
                                                              CVoskGameLevel* level, CApplication*)
{
    auto* element = static_cast<CVGOOverlayElementAnimable*>(CreateElement(node, ini, level));
    // Has to follow CreateElement, which loads the animations the range is read from.
    if (element)
        element->TakeAnimationRange();
    return element;
}

CVGOOverlayElementAnimableTextType::CVGOOverlayElementAnimableTextType(const VoskString& name)
    : CVGOOverlayElementAnimableType(name)
{
}

CVGOOverlayElementAnimableTextType::~CVGOOverlayElementAnimableTextType() = default;

CVGOOverlayElement* CVGOOverlayElementAnimableTextType::NewElement(const VoskString& name)
{
    return new CVGOOverlayElementAnimableText(name, this);
}

CVoskGameObject* CVGOOverlayElementAnimableTextType::CreateObject(NiAVObject* node, CVoskIniFile* ini,
                                                                  CVoskGameLevel* level,
                                                                  CApplication* application)
{
    // The base call has already added the element to the level, loaded it and taken its animation
    // range; only the text setup is left.
    auto* element = static_cast<CVGOOverlayElementAnimableText*>(
        CVGOOverlayElementAnimableType::CreateObject(node, ini, level, application));
    if (!element)
        return nullptr;
    element->GetGenerator().AttachToNode(node);
    // CreateElement loaded the properties once already; this second load runs with the generator
    // attached to the node, and the text is built from the result.
    element->LoadProperties(ini);
    element->GetGenerator().BuildText();
    return element;
}
