// Screen texture: screen rectangles copied texel for texel from the base map
// of one texturing property and modulated by a colour, drawn over a camera's
// scene after its screen polygons. Renderers drop their device data on its
// purge notice.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiObject.h"

#include <cstdint>

class NiTexturingProperty;

class NiScreenTexture : public NiObject {
public:
    NiDeclareTypeRecord

        // One rectangle: the same layout in memory and in scene files.
        struct ScreenRect {
        std::int16_t m_sPixTop;  // pixels from the top edge of the target
        std::int16_t m_sPixLeft; // pixels from the left edge
        std::uint16_t m_usPixWidth;
        std::uint16_t m_usPixHeight;
        std::uint16_t m_usTexTop; // texel row
        std::uint16_t m_usTexLeft;
        NiColorA m_kColor;

        bool operator==(const ScreenRect& other) const;
    };

    static_assert(sizeof(ScreenRect) == 28, "screen rectangles keep their file layout");

    explicit NiScreenTexture(NiTexturingProperty* texturing = nullptr);
    ~NiScreenTexture() override;
    NiScreenTexture(const NiScreenTexture&) = delete;
    NiScreenTexture& operator=(const NiScreenTexture&) = delete;

    static NiObject* CreateObject();

    // Appends a rectangle; false when the array cannot grow.
    bool AddScreenRect(const ScreenRect& rect);
    unsigned int GetNumScreenRects() const { return m_uiCount; }
    const ScreenRect& GetScreenRect(unsigned int index) const { return m_pkRects[index]; }
    ScreenRect& GetScreenRect(unsigned int index) { return m_pkRects[index]; }
    void RemoveAllScreenRects() { m_uiCount = 0; }

    NiTexturingProperty* GetTexturingProperty() const;
    void SetTexturingProperty(NiTexturingProperty* texturing);

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

private:
    ScreenRect* m_pkRects = nullptr;
    std::uint32_t m_uiCapacity = 0;
    std::uint32_t m_uiCount = 0;
    NiPointer<NiTexturingProperty> m_spTexturing;
};
