// One loaded scene file: its root node, a render-state property kept on
// whatever node is the root, and the cameras stored in the file (or a default
// camera aimed at the scene's bound).
#pragma once

#include "app/scene/VoskNiCamera.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class NiNode;
class NiProperty;

class CVoskNiScene : public CVoskRC {
public:
    CVoskNiScene();
    ~CVoskNiScene() override;

    // Reads the file and makes its first object the root. On failure the
    // error text says why and the old root and cameras stay.
    bool Load(const char* fileName, VoskString& error, bool detachCameras);
    void SetRoot(NiNode* node);
    NiNode* GetRoot() const { return m_spRoot; }
    // Detaches every child of the root and empties the camera list.
    void RemoveAllChildren();
    // Brings the root up to date and collects its cameras.
    void PrepareCameras(bool detachCameras);
    // A camera for the current root, appended to the camera list; null when
    // there is no root.
    CVoskRCPtr<CVoskNiCamera> AddDefaultCamera();

    NiProperty* GetRootProperty() const { return m_spRootProperty; }
    void SetRootProperty(NiProperty* property);
    CVoskNiCameraList& GetCameras() { return m_kCameras; }
    const VoskString& GetFileName() const { return m_sFileName; }

    // Owner settings that no scene operation reads.
    std::uint8_t m_ucOption0 = 1;
    std::uint8_t m_ucOption1 = 1;
    float m_fOptionValue = 10.0f;

private:
    void EmptyRoot();

    NiPointer<NiNode> m_spRoot;
    CVoskNiCameraList m_kCameras;
    NiPointer<NiProperty> m_spRootProperty;
    VoskString m_sFileName;
};
