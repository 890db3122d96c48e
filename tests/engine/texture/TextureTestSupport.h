// A renderer for texture tests that records which textures it was asked to
// build records for, and a helper that writes file-texture records.
#pragma once

#include "engine/core/NiStream.h"
#include "engine/render/NiRenderer.h"
#include "engine/texture/NiBltSource.h"
#include "engine/texture/NiRenderedTexture.h"
#include "engine/texture/NiSourceTexture.h"
#include "support/SceneFileBuilder.h"
#include "support/StubRenderer.h"

#include <string>
#include <vector>

namespace texturetest {

// Stands in for a real renderer: each of the three build calls is logged before m_bFail is looked
// at, so a test can count refused requests as well as granted ones.
class RecordingRenderer : public StubRenderer {
public:
    class Data : public NiTexture::RendererData {
    public:
        Data(NiRenderer* renderer, unsigned int width, unsigned int height)
            : RendererData(renderer), m_uiWidth(width), m_uiHeight(height)
        {
        }
        unsigned int GetWidth() const override { return m_uiWidth; }
        unsigned int GetHeight() const override { return m_uiHeight; }
        unsigned int m_uiWidth, m_uiHeight;
    };

    struct Call {
        NiTexture* m_pkTexture;
        bool m_bPrecacheSwitch;       // the precache switch while the call ran
        unsigned int m_uiSuppression; // the stream's progress suppression then
    };

    bool CreateSourceTextureData(NiSourceTexture* texture) override
    {
        // Both settings are global, so they are copied now; by the time the test looks at the log
        // they may have been set back.
        m_akCalls.push_back({texture, NiTexture::GetPrecache(), NiStream::GetProgressSuppression()});
        if (m_bFail)
            return false;
        // A record of this renderer that is already there is kept. A repeated call therefore logs
        // a second entry and still returns true, but adds no second record.
        if (!texture->FindRendererData(this))
            texture->AddRendererData(new Data(this, m_uiWidth, m_uiHeight));
        return true;
    }
    bool CreateRenderedTextureData(NiRenderedTexture* texture) override
    {
        m_akCalls.push_back({texture, NiTexture::GetPrecache(), NiStream::GetProgressSuppression()});
        if (m_bFail)
            return false;
        // This record takes the texture's own size, while the one for a source texture takes
        // m_uiWidth by m_uiHeight.
        texture->AddRendererData(new Data(this, texture->GetWidth(), texture->GetHeight()));
        return true;
    }
    bool CreateBltSourceData(NiBltSource* source) override
    {
        m_apkBltSources.push_back(source);
        return !m_bFail;
    }

    // Plain pointers that keep nothing alive: follow them only while the textures still exist.
    std::vector<Call> m_akCalls;
    std::vector<NiBltSource*> m_apkBltSources;
    bool m_bFail = false;
    // Width and height differ by default, so a test that expects 32 by 16 also notices the two
    // being swapped.
    unsigned int m_uiWidth = 32;
    unsigned int m_uiHeight = 16;
};

// A source-texture record naming an image file.
inline SceneFileBuilder& FileTexture(SceneFileBuilder& b, const std::string& file, std::uint32_t layout = 5,
                                     std::uint32_t mipmap = 2, std::uint32_t alpha = 3,
                                     std::uint8_t fixed = 1, const std::string& name = "",
                                     std::uint32_t extraData = SceneFileBuilder::kNull)
{
    return b.Object("NiSourceTexture")
        .NamedFields(name, extraData)
        .U8(1)
        .String(file)
        .U32(layout)
        .U32(mipmap)
        .U32(alpha)
        .U8(fixed);
}

} // namespace texturetest
