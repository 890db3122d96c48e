// A renderer's device palette mirroring an engine palette: 256 entries, with
// alpha 255 in every entry when the palette has no alpha of its own.
#pragma once

#include "engine/image/NiPalette.h"
#include "platform/gfx/GfxDevice.h"

class NiDX7PaletteData : public NiPalette::RendererData {
public:
    // Creates the device palette through the display and links the record into
    // the palette's list. A failed creation leaves the record without a device
    // palette (no message).
    NiDX7PaletteData(NiPalette* palette, NiRenderer* renderer, gfx::Display* display);
    ~NiDX7PaletteData() override;

    // Copies the entries again when the palette's revision moved; true when it did.
    bool Update();

    gfx::Palette* GetDevicePalette() const { return m_pkDevicePalette; }
    NiPalette* GetPalette() const { return m_pkPalette; }
    unsigned int GetRevision() const { return m_uiRevision; }

    // The palette's entries as the device takes them (alpha 255 without palette alpha).
    static void DeviceEntries(const NiPalette& palette, gfx::PaletteEntry out[256]);

private:
    // Lifetime: the palette deletes its records before it dies.
    NiPalette* m_pkPalette;
    gfx::Palette* m_pkDevicePalette = nullptr;
    unsigned int m_uiRevision;
};
