// Drawable leaf of the scene graph: places its shared vertex data in the world
// (world bound, lazily refreshed world-space positions and normals), keeps
// the property and effect states the scene update hands it, and draws itself
// through the camera's renderer.
#pragma once

#include "engine/geometry/NiGeometryData.h"
#include "engine/scene/NiAVObject.h"

#include <cstdint>

class NiRenderer;
class NiSkinInstance;

class NiGeometry : public NiAVObject {
public:
    NiDeclareTypeRecord

        // Flag-word bits of geometry.
        enum : std::uint16_t {
        WORLD_VERTICES_STALE = 0x0100,
        WORLD_NORMALS_STALE = 0x0200,
    };

    // What geometry needs of skin instances, which are defined with
    // skinning; the skinning code installs these at start-up. Until then no
    // object is a skin instance.
    struct SkinServices {
        // The object as a skin instance, or null when it is none.
        NiSkinInstance* (*m_pfnCast)(NiObject* object);
        // Recomputes the skinned model bound from the bones.
        void (*m_pfnUpdateModelBound)(NiSkinInstance* skin, NiBound& bound);
        // Fails the load when the skin names vertices the data lacks.
        bool (*m_pfnCheckVertexCount)(const NiSkinInstance* skin, NiStream& stream,
                                      std::uint32_t vertexCount);
    };
    static void SetSkinServices(const SkinServices& services);
    static const SkinServices& GetSkinServices() { return ms_kSkinServices; }

    // Builds the faded render state of geometry drawn with the state; the
    // fade property's code installs it. Without it geometry draws unfaded.
    using FadeStateFunction = NiPropertyState* (*)(NiProperty* fade, NiPropertyState* state);
    static void SetFadeStateFunction(FadeStateFunction function);
    static FadeStateFunction GetFadeStateFunction() { return ms_pfnFadeState; }

    ~NiGeometry() override;

    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    void FinishStreamLoad() override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void FixUpCopy() override;

    // Folds the transform into the model data: in the parent's space when
    // relative (the local transform stays), else in model space.
    void BakeTransform(const NiMatrix3& rotate, const NiPoint3& translate, bool relative) override;
    // World-space copies of the positions and normals, made on request and
    // refreshed by the Update calls only after the transform changed.
    void CreateWorldVertices() override;
    void UpdateWorldVertices() override;
    void DestroyWorldVertices() override;
    void CreateWorldNormals() override;
    void UpdateWorldNormals() override;
    void DestroyWorldNormals() override;
    void ComputeUpdateFlags(bool& selective, bool parentTransform, bool& rigid) override;
    void SetPropertyState(NiPropertyState* parentState) override;
    // Shares the state of the previous geometry when it holds the same
    // effects, so consecutive geometry under the same lights keeps one.
    void SetEffectState(NiDynamicEffectState* state) override;
    NiPropertyState* GetPropertyState() const override;
    NiDynamicEffectState* GetEffectState() const override;
    void UpdateWorldBound() override;
    void UpdateWorldTransform() override;
    NiProperty* GetFadeProperty() const override;

    // Model arrays of the data; positions are null while withheld.
    virtual NiPoint3* GetModelVertices() const;
    virtual NiPoint3* GetModelNormals() const;
    virtual NiColorA* GetVertexColors() const;
    virtual NiPoint2* GetTextureCoordinates() const;
    // Takes other data (null, or data of a class this geometry cannot
    // draw, is ignored); world buffers follow its count.
    virtual void SetModelData(NiGeometryData* data);
    virtual NiGeometryData* GetModelData() const;
    virtual void ComputeModelNormals();

    // Makes sure the data has a normal array, zero-filled when asked.
    void CreateNormals(bool zero);

    // Null for rigid geometry.
    NiSkinInstance* GetSkinInstance() const { return m_pkSkinInstance; }
    // Takes the skin instance; an object that is none gives rigid geometry.
    void SetSkinInstance(NiObject* skin);

    // The world buffers (null until created).
    NiPoint3* GetWorldVertices() const { return m_pkWorldVertex; }
    NiPoint3* GetWorldNormals() const { return m_pkWorldNormal; }

protected:
    NiGeometry();
    explicit NiGeometry(NiGeometryData* data);

    // The class of model data a scene file must link this geometry to.
    virtual const NiTypeRecord* GetModelDataType() const;

    // The draw sequence up to the renderer call: render state, accumulator,
    // controllers, clip hint. Returns the renderer to draw with, or null
    // when the geometry is not to be drawn now.
    NiRenderer* BeginDraw(NiCamera* camera);

    // Copies this part into a new geometry: shared data, named-object part,
    // flags, local transform and velocity, properties, collision volume.
    void CopyInto(NiGeometry* copy);

    NiPointer<NiPropertyState> m_spPropertyState;
    NiPointer<NiDynamicEffectState> m_spEffectState;
    NiPointer<NiGeometryData> m_spModelData;
    NiPointer<NiObject> m_spSkinInstance; // counted as an object; see m_pkSkinInstance
    NiSkinInstance* m_pkSkinInstance;     // the same object as a skin instance
    NiPoint3* m_pkWorldVertex;
    NiPoint3* m_pkWorldNormal;
    std::uint16_t m_usWorldVertices; // entries of the world buffers
    std::uint16_t m_usWorldNormals;

private:
    static SkinServices ms_kSkinServices;
    static FadeStateFunction ms_pfnFadeState;
};
