// The overlay scene of a heads-up display: loaded into its level, its
// annotated nodes turned into the level's objects, the overlay elements
// among them kept, and drawn through the scene's own camera after the depth
// buffer is cleared.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskRefProp.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"

#include <cstdint>
#include <vector>

class CVGOOverlayElement;
class CVoskGameLevel;
class CVoskNiScene;
class NiCamera;

class COverlayController : public CVoskRC {
public:
    // The level holds the controller: its link back is not counted.
    explicit COverlayController(CVoskGameLevel* level);
    ~COverlayController() override;

    // Reads the scene file into the level and builds its objects; false when
    // the file cannot be read or holds no camera.
    virtual bool Load(const VoskString& path);
    virtual void Update(const CVoskGameFrameContext& context);
    // Draws the scene through its camera, first clearing the depth buffer in
    // the camera's viewport when asked.
    virtual void Render(bool clearDepth);

    NiCamera* GetCamera() const { return m_spCamera; }
    CVoskNiScene* GetScene() const { return m_spScene.Get(); }
    std::uint32_t GetElementCount() const { return static_cast<std::uint32_t>(m_aElements.size()); }
    CVGOOverlayElement* GetElementAt(std::uint32_t i) const;

protected:
    CVoskGameLevel* m_pkLevel = nullptr;
    CVoskRCPtr<CVoskNiScene> m_spScene;
    NiPointer<NiCamera> m_spCamera;
    std::vector<CVoskRefPropPtr<CVGOOverlayElement>> m_aElements;
};
