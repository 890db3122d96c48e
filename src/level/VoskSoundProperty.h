// Two small services of entities and phantoms: the sound property (a sound of
// a named sound type playing at the entity's position, set up from the node's
// [Sound] section) and the remove-graphics pass, which takes out of the scene
// every node whose own text says [Physics] "RemoveGraphics" = 1 (geometry
// that only shapes a physical body).
#pragma once

#include "app/scene/VoskNiObjectIterator.h"
#include "app/sound/SndSource.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskGameObject;

class CVoskSoundProperty : public CVoskRC {
public:
    CVoskSoundProperty();
    ~CVoskSoundProperty() override;

    virtual void HandleEvent(CVoskGameObject*, const VoskString&) {}
    // Reads [Sound] (missing keys are added to the text in memory); when
    // enabled, asks the sound engine for a source of the type.
    virtual void Load(CVoskIniFile* ini);
    virtual void Start();
    virtual void SetPosition(const float* point);
    virtual void SetVelocity(const float* vector);
    virtual bool Is3D() const { return m_uc3D != 0; }
    virtual void SetEnabled(bool on);
    virtual bool IsActive() const;

    bool IsEnabled() const { return m_ucEnabled != 0; }
    bool IsFrameCalled() const { return m_ucFrameCalled != 0; }
    const VoskString& GetSoundType() const { return m_sSoundType; }
    CSndSource* GetSource() const { return m_spSource.Get(); }

private:
    std::uint8_t m_ucEnabled = 0;
    std::uint8_t m_uc3D = 1;
    std::uint8_t m_ucFrameCalled = 1;
    VoskString m_sSoundType;
    CVoskRCPtr<CSndSource> m_spSource;
};

class CVoskNiObjectIteratorRemoveGraphics : public CVoskNiObjectIterator {
public:
    explicit CVoskNiObjectIteratorRemoveGraphics(bool defaultRemove) : m_bDefault(defaultRemove) {}

    void Visit(NiAVObject* object, bool& descend) override;

    bool m_bDefault;
    bool m_bFirstNode = true;
    bool m_bRootRemoved = false;
};

// Runs the pass over the node; true when the node itself was removed.
bool VoskRemoveGraphics(NiAVObject* node, bool defaultRemove);

// While a scope is open on a thread, the parents the pass removes geometry
// from there have their bounds brought up to date once each, as the last
// scope closes, instead of after every removal: a level's load removes the
// geometry of many objects under the same parents, and nothing reads those
// bounds before its objects are all made. Scopes nest; opened and closed on
// one thread.
class CVoskRemovedGraphicsBounds {
public:
    CVoskRemovedGraphicsBounds();
    ~CVoskRemovedGraphicsBounds();
    CVoskRemovedGraphicsBounds(const CVoskRemovedGraphicsBounds&) = delete;
    CVoskRemovedGraphicsBounds& operator=(const CVoskRemovedGraphicsBounds&) = delete;
};
