// Controllers of how surfaces look: the flip-book that swaps the texture of
// one map of a texturing property, and the texture-coordinate controller
// that offsets and tiles one coordinate set of a geometry when it is drawn.
#pragma once

#include "engine/animation/NiKeyData.h"
#include "engine/core/NiTArray.h"
#include "engine/scene/NiTimeController.h"

class NiTexture;

class NiFlipController : public NiTimeController {
public:
    NiDeclareTypeRecord

    NiFlipController();
    ~NiFlipController() override;
    static NiObject* CreateObject() { return new NiFlipController; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void UpdateAtTime(float time) override;
    bool AcceptsTarget(NiObjectNET* target) const override;

    // Appends a frame (null is ignored).
    void AddTexture(NiTexture* texture);
    unsigned int GetTextureCount() const { return m_kTextures.GetSize(); }
    NiTexture* GetTextureAt(unsigned int i) const;
    unsigned int GetCurrentIndex() const { return m_uiCurrentIndex; }
    unsigned int GetAffectedMap() const { return m_uiAffectedMap; }
    void SetAffectedMap(unsigned int map) { m_uiAffectedMap = map; }
    float GetFlipStartTime() const { return m_fFlipStartTime; }
    void SetFlipStartTime(float time) { m_fFlipStartTime = time; }
    float GetSecondsPerFrame() const { return m_fSecondsPerFrame; }
    void SetSecondsPerFrame(float seconds) { m_fSecondsPerFrame = seconds; }
    float GetDuration() const { return m_fDuration; }
    // Duration and key range end from the frame count; an index past the
    // frames goes back to 0.
    void UpdateDuration();

private:
    NiTArray<NiPointer<NiTexture>> m_kTextures;
    unsigned int m_uiCurrentIndex = 0;
    unsigned int m_uiAffectedMap = 0;
    float m_fFlipStartTime;
    float m_fDuration = 0.0f;
    float m_fSecondsPerFrame;
};

class NiUVController : public NiTimeController {
public:
    NiDeclareTypeRecord

    NiUVController() = default;
    ~NiUVController() override;
    static NiObject* CreateObject() { return new NiUVController; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void UpdateAtTime(float time) override;
    void SetTargetObject(NiObjectNET* target) override;
    void OnTargetDrawn() override;
    void EnsureRangeKeys(const NiControllerRange& range) override;
    bool AcceptsTarget(NiObjectNET* target) const override;

    NiUVData* GetUVData() const { return m_spUVData; }
    // Installs the data, resets the hints and recomputes the key range.
    void SetUVData(NiUVData* data);
    unsigned short GetTextureSet() const { return m_usTextureSet; }
    void SetTextureSet(unsigned short set) { m_usTextureSet = set; }
    void ComputeKeyTimeRange();

private:
    // Hints by track of the data (U offset, V offset, U tiling, V tiling).
    unsigned int m_auiLastIdx[NiUVData::TRACK_COUNT] = {};
    unsigned short m_usTextureSet = 0;
    NiPointer<NiUVData> m_spUVData;
    bool m_bNeedsUpdate = false;
};
