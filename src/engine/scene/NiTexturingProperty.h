// Texturing state: the numbered texture maps a piece of geometry is drawn
// with (base, dark, detail, gloss, glow, bump and any number of decals), each
// with its texture, addressing, filter and texture-coordinate set, and one
// apply mode for the whole property.
#pragma once

#include "engine/scene/NiProperty.h"
#include "engine/texture/NiTexture.h"

#include <cstdint>

class NiPixelData;

class NiTexturingProperty : public NiProperty {
public:
    NiDeclareTypeRecord

        // Texture addressing in s and t.
        enum ClampMode : unsigned int {
        CLAMP_S_CLAMP_T = 0,
        CLAMP_S_WRAP_T = 1,
        WRAP_S_CLAMP_T = 2,
        WRAP_S_WRAP_T = 3,
        CLAMP_MAX_MODES = 4,
    };

    enum FilterMode : unsigned int {
        FILTER_NEAREST = 0,
        FILTER_BILERP = 1,
        FILTER_TRILERP = 2,
        FILTER_NEAREST_MIPNEAREST = 3,
        FILTER_NEAREST_MIPLERP = 4,
        FILTER_BILERP_MIPNEAREST = 5,
        FILTER_MAX_MODES = 6,
    };

    // Positions in the map list; decal maps take position 6 and up.
    enum MapIndex : unsigned int {
        BASE_INDEX = 0,
        DARK_INDEX = 1,
        DETAIL_INDEX = 2,
        GLOSS_INDEX = 3,
        GLOW_INDEX = 4,
        BUMP_INDEX = 5,
        DECAL_BASE = 6,
    };

    // The apply mode at construction; its meaning is the renderer's.
    static constexpr unsigned int APPLY_DEFAULT = 2;
    static constexpr std::int16_t DEFAULT_K = -75;

    // One texture map: the texture (shared with other users) and how it is
    // sampled. m_sL and m_sK are carried for the renderer.
    class Map {
    public:
        Map();
        Map(NiTexture* texture, unsigned int texCoord, unsigned int clamp = WRAP_S_WRAP_T,
            unsigned int filter = FILTER_NEAREST);
        virtual ~Map();
        Map(const Map&) = delete;
        Map& operator=(const Map&) = delete;

        // The map's record: texture link, modes, set, l and k (and a dropped
        // u16 in files before 4.1.0.16).
        virtual void ReadFromStream(NiStream& stream);
        virtual void WriteToStream(NiStream& stream) const;

        NiTexture* GetTexture() const { return m_spTexture; }
        void SetTexture(NiTexture* texture) { m_spTexture = texture; }
        unsigned int GetClampMode() const { return m_eClamp; }
        void SetClampMode(unsigned int mode) { m_eClamp = mode; }
        unsigned int GetFilterMode() const { return m_eFilter; }
        void SetFilterMode(unsigned int mode) { m_eFilter = mode; }
        unsigned int GetTextureIndex() const { return m_uiTexCoord; }
        void SetTextureIndex(unsigned int index) { m_uiTexCoord = index; }
        std::int16_t GetL() const { return m_sL; }
        void SetL(std::int16_t l) { m_sL = l; }
        std::int16_t GetK() const { return m_sK; }
        void SetK(std::int16_t k) { m_sK = k; }

    protected:
        friend class NiTexturingProperty;

        NiPointer<NiTexture> m_spTexture;
        unsigned int m_eClamp;
        unsigned int m_eFilter;
        unsigned int m_uiTexCoord;
        std::int16_t m_sL;
        std::int16_t m_sK;
    };

    // The bump map (always at BUMP_INDEX): luminance scale and offset and the
    // 2 x 2 bump matrix.
    class BumpMap : public Map {
    public:
        BumpMap();
        BumpMap(NiTexture* texture, unsigned int texCoord, unsigned int clamp = WRAP_S_WRAP_T,
                unsigned int filter = FILTER_NEAREST);

        void ReadFromStream(NiStream& stream) override;
        void WriteToStream(NiStream& stream) const override;

        float GetLumaScale() const { return m_fLumaScale; }
        void SetLumaScale(float scale) { m_fLumaScale = scale; }
        float GetLumaOffset() const { return m_fLumaOffset; }
        void SetLumaOffset(float offset) { m_fLumaOffset = offset; }
        void GetBumpMat(float& m00, float& m01, float& m10, float& m11) const;
        void SetBumpMat(float m00, float m01, float m10, float m11);

    protected:
        friend class NiTexturingProperty;

        float m_fLumaScale;
        float m_fLumaOffset;
        float m_fBumpMat00;
        float m_fBumpMat01;
        float m_fBumpMat10;
        float m_fBumpMat11;
    };

    NiTexturingProperty();
    // A property whose base map shows the pixel data (bilinear filtering,
    // wrapping); the map has no texture when the renderers cannot take it.
    explicit NiTexturingProperty(NiPixelData* pixelData);
    // Deletes the maps it owns.
    ~NiTexturingProperty() override;
    NiTexturingProperty(const NiTexturingProperty&) = delete;
    NiTexturingProperty& operator=(const NiTexturingProperty&) = delete;

    static NiObject* CreateObject();
    // The shared default instance (no maps).
    static NiTexturingProperty* GetDefault();

    unsigned int GetType() const override { return TEXTURING; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    unsigned int GetApplyMode() const { return m_eApplyMode; }
    void SetApplyMode(unsigned int mode) { m_eApplyMode = mode; }
    // True when a map other than the base map is present.
    bool IsMultiTexture() const { return m_bMultiTexture; }
    // Present maps at DECAL_BASE and above, counted when a scene file is linked.
    unsigned int GetDecalMapCount() const { return m_uiDecalMapCount; }

    // The map list (positions up to its used size; null where absent).
    const NiTArray<Map*>& GetMaps() const { return m_kMaps; }
    Map* GetMap(unsigned int index) const
    {
        return index < m_kMaps.GetSize() ? m_kMaps.GetAt(index) : nullptr;
    }
    Map* GetBaseMap() const { return GetMap(BASE_INDEX); }
    BumpMap* GetBumpMap() const { return static_cast<BumpMap*>(GetMap(BUMP_INDEX)); }

    // Base-map setters: create the base map with the map defaults when there
    // is none, then set its texture (null allowed), addressing or filter.
    void SetBaseTexture(NiTexture* texture);
    void SetBaseClampMode(unsigned int mode);
    void SetBaseFilterMode(unsigned int mode);
    // Stores a caller-made map (or null) at the glow position and takes
    // ownership of it; the map that was there is deleted.
    void SetGlowMap(Map* map);
    // The same at any position (a bump map must be a BumpMap); decals are
    // counted again.
    void SetMap(unsigned int index, Map* map);

    // Debug lines of an addressing or filter mode ("%s = WRAP_S_WRAP_T" with
    // the member name); an empty line for a value outside the table.
    static void AppendClampDebugString(NiTArray<char*>& strings, const char* name, unsigned int mode);
    static void AppendFilterDebugString(NiTArray<char*>& strings, const char* name, unsigned int mode);

private:
    friend class NiFadeProperty;

    Map* GetOrCreateBaseMap();
    void UpdateMultiTexture();

    unsigned int m_eApplyMode;
    bool m_bMultiTexture;
    NiTArray<Map*> m_kMaps;
    unsigned int m_uiDecalMapCount;
};
