// The pieces of the heads-up display: menu nodes of the overlay scene with a
// name the indicators bind by ("OverlayEntity"), a show-and-blink state and,
// for the animable kinds, a pose anywhere between the start and end of their
// first animation, so a needle or a bar shows a value. Text elements add a
// text generator and a glow (a timed run of that animation). Their types
// build them from the overlay scene's annotated nodes.
#pragma once

#include "menu/framework/VoskMenuNode.h"
#include "menu/framework/text/VoskMenuTextGenerator.h"

#include <cstdint>

class CVGOOverlayElement : public CVoskMenuNode {
public:
    VoskMenuDeclareTypeRecord

    CVGOOverlayElement(const VoskString& name, CVoskGameObjectType* type);
    ~CVGOOverlayElement() override;

    // Blinking and visibility onto the node's app-culled flag.
    void Update(const CVoskGameFrameContext& context) override;
    // The entity name: "OverlayEntity", "None" (added) when missing.
    void ReadProperties(CVoskIniSection* section) override;

    const VoskString& GetEntityName() const { return m_sEntityName; }
    // Whether the node is drawn at the time of the frame (tests and the fuzz
    // target read it back from the node).
    bool IsShownNow() const;

    // Set directly by the indicators.
    bool m_bVisible = true;
    bool m_bBlinking = false;
    float m_fBlinkPeriod = 1.0f;
    float m_fBlinkStart = 0.0f;
    std::int32_t m_iBlinkCount = 1;
    bool m_bRestartBlink = false;

protected:
    VoskString m_sEntityName{"None"};
};

class CVGOOverlayElementAnimable : public CVGOOverlayElement {
public:
    VoskMenuDeclareTypeRecord

    CVGOOverlayElementAnimable(const VoskString& name, CVoskGameObjectType* type);
    ~CVGOOverlayElementAnimable() override;

    // Poses the node at start + value x range, value held to 0..1 (not a
    // number poses the start).
    void SetAnimationPosition(float value);
    // The first animation's start and length (0, 0 without one).
    void TakeAnimationRange();

    float GetAnimationStart() const { return m_fAnimationStart; }
    float GetAnimationRange() const { return m_fAnimationRange; }
    // The node time of the last pose (tests).
    float GetPosedTime() const { return m_fPosedTime; }

private:
    float m_fAnimationStart = 0.0f;
    float m_fAnimationRange = 0.0f;
    float m_fPosedTime = 0.0f;
};

class CVGOOverlayElementAnimableText : public CVGOOverlayElementAnimable {
public:
    VoskMenuDeclareTypeRecord

    CVGOOverlayElementAnimableText(const VoskString& name, CVoskGameObjectType* type);
    ~CVGOOverlayElementAnimableText() override;

    // The element's blinking, then the glow.
    void Update(const CVoskGameFrameContext& context) override;
    // The entity name, then the generator's text keys.
    void ReadProperties(CVoskIniSection* section) override;

    // Rebuilds the text only when it changed.
    void SetText(const VoskString& text);
    void SetTextID(std::int32_t id);
    CVoskMenuTextGenerator& GetGenerator() { return *m_spText; }
    const VoskString& GetShownText() const { return m_spText->GetShownText(); }

    bool m_bGlowing = false;
    float m_fGlowPeriod = 1.0f;
    bool m_bRestartGlow = false;
    float m_fGlowStart = 0.0f;
    std::int32_t m_iGlowCount = 1;

private:
    CVoskRCPtr<CVoskMenuTextGenerator> m_spText;
};

// Element factories. The plain kind is never built from a scene.
class CVGOOverlayElementType : public CVoskMenuNodeType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVGOOverlayElementType(const VoskString& name);
    ~CVGOOverlayElementType() override;

    // Named "<node>_<count>", bound to the node, its animations and
    // properties read.
    virtual CVGOOverlayElement* CreateElement(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level);
    virtual CVGOOverlayElement* NewElement(const VoskString& name);
};

class CVGOOverlayElementAnimableType : public CVGOOverlayElementType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVGOOverlayElementAnimableType(
            const VoskString& name = VoskString("OverlayElementAnimable"));
    ~CVGOOverlayElementAnimableType() override;

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVGOOverlayElement* NewElement(const VoskString& name) override;
};

class CVGOOverlayElementAnimableTextType : public CVGOOverlayElementAnimableType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVGOOverlayElementAnimableTextType(
            const VoskString& name = VoskString("OverlayElementAnimableText"));
    ~CVGOOverlayElementAnimableTextType() override;

    // As the animable kind; then the generator takes the node's placeholder,
    // reads its keys and builds the text.
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVGOOverlayElement* NewElement(const VoskString& name) override;
};
