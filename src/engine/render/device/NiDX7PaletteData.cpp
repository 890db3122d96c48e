/*
 * Copies an engine palette's 256 entries into a device palette and repeats the copy only after the
 * engine palette's revision has moved. The constructor makes the first copy and Update the later
 * ones, both through DeviceEntries, with the stored revision telling them apart.
 */
#include "engine/render/device/NiDX7PaletteData.h"

void NiDX7PaletteData::DeviceEntries(const NiPalette& palette, gfx::PaletteEntry out[256])
{
    const NiPalEntry* in = palette.GetEntries();
    for (int i = 0; i < 256; ++i)
        out[i] = {in[i].m_ucRed, in[i].m_ucGreen, in[i].m_ucBlue,
                  palette.GetAlpha() ? in[i].m_ucAlpha : std::uint8_t(255)};
}

NiDX7PaletteData::NiDX7PaletteData(NiPalette* palette, NiRenderer* renderer, gfx::Display* display)
    : NiPalette::RendererData(renderer), m_pkPalette(palette), m_uiRevision(palette->GetRevision())
{
    gfx::PaletteEntry entries[256];
    DeviceEntries(*palette, entries);
    if (display && gfx::Failed(display->CreatePalette(gfx::PCAPS_8BIT | gfx::PCAPS_ALLOW256, entries,
                                                      &m_pkDevicePalette)))
        m_pkDevicePalette = nullptr;
    palette->AddRendererData(this);
}

NiDX7PaletteData::~NiDX7PaletteData()
{
    if (m_pkDevicePalette)
        m_pkDevicePalette->Release();
}

bool NiDX7PaletteData::Update()
{
    // A record left without a device palette, by a null display or a failed creation, stops here,
    // so SetEntries is not called on null.
    if (m_pkPalette->GetRevision() == m_uiRevision || !m_pkDevicePalette)
        return false;
    gfx::PaletteEntry entries[256];
    DeviceEntries(*m_pkPalette, entries);
    m_pkDevicePalette->SetEntries(0, 0, 256, entries);
    m_uiRevision = m_pkPalette->GetRevision();
    return true;
}
