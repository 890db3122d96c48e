// Screen polygon: a convex fan of vertices in viewport units (x 0 left to 1
// right, y 0 bottom to 1 top, z 0 near to 1 far) with optional texture
// coordinates and vertex colours and a property state of its own, drawn over
// a camera's scene. Renderers drop their device data on its purge notice.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiPoint2.h"
#include "engine/core/NiPoint3.h"

#include <cstdint>

class NiProperty;
class NiPropertyState;

class NiScreenPolygon : public NiObject {
public:
    NiDeclareTypeRecord

    // Copies the given arrays (null ones stay absent) and makes a state of
    // default properties.
    NiScreenPolygon(unsigned int vertexCount, const NiPoint3* vertices, const NiPoint2* textures,
                    const NiColorA* colors);
    ~NiScreenPolygon() override;
    NiScreenPolygon(const NiScreenPolygon&) = delete;
    NiScreenPolygon& operator=(const NiScreenPolygon&) = delete;

    static NiObject* CreateObject();

    // Puts the property into the state's slot of its type; types without a
    // slot are ignored.
    void SetProperty(NiProperty* property);
    NiPropertyState* GetPropertyState() const;

    unsigned int GetVertexCount() const { return m_usVertices; }
    // Editable in place; renderers read them at every draw.
    NiPoint3* GetVertices() const { return m_pVertex; }
    NiPoint2* GetTextures() const { return m_pTexture; }
    NiColorA* GetColors() const { return m_pColor; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

private:
    NiScreenPolygon();
    void FreeArrays();
    // The property saved and compared for a type: the state's, else the
    // default of the type.
    NiProperty* GetEffectiveProperty(unsigned int type) const;

    NiPointer<NiPropertyState> m_spPropertyState;
    std::uint16_t m_usVertices = 0;
    NiPoint3* m_pVertex = nullptr;
    NiPoint2* m_pTexture = nullptr;
    NiColorA* m_pColor = nullptr;
};
