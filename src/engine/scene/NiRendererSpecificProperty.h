// A property that carries an opaque data object belonging to one renderer.
// The engine only owns, clones and releases the data; no state holds this
// property, and without data it is an empty marker.
#pragma once

#include "engine/scene/NiProperty.h"

class NiRendererSpecificProperty : public NiProperty {
public:
    NiDeclareTypeRecord

        // Base of the data a renderer attaches; the renderer defines the rest.
        class RendererData {
    public:
        virtual ~RendererData() = default;
        // A new object of the same kind and contents, owned by the caller.
        virtual RendererData* Clone() const = 0;
    };

    NiRendererSpecificProperty();
    ~NiRendererSpecificProperty() override;
    NiRendererSpecificProperty(const NiRendererSpecificProperty&) = delete;
    NiRendererSpecificProperty& operator=(const NiRendererSpecificProperty&) = delete;

    static NiObject* CreateObject();
    // The shared default instance (no data).
    static NiRendererSpecificProperty* GetDefault();

    unsigned int GetType() const override { return RENDERER_SPECIFIC; }

    NiObject* CreateCopy() override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    RendererData* GetRendererData() const { return m_pkRendererData; }
    // Takes ownership of the data (may be null) and deletes the old data.
    void SetRendererData(RendererData* data);

protected:
    RendererData* m_pkRendererData;
};
