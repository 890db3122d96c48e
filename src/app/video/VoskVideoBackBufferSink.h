// The video player's frame sink over a renderer's back buffer: each frame is
// converted from RGBA into the back buffer's pixel format and written over
// the whole buffer (a write-only lock: nothing is read back).
#pragma once

#include "app/video/VoskVideoPlayer.h"

class NiRenderer;

class CVoskVideoBackBufferSink : public CVoskVideoFrameSink {
public:
    // The renderer may be null or have no back buffer: then nothing is drawn.
    explicit CVoskVideoBackBufferSink(NiRenderer* renderer = nullptr) : m_pkRenderer(renderer) {}
    // The renderer of the next frames (a display switch makes a new one).
    void SetRenderer(NiRenderer* renderer) { m_pkRenderer = renderer; }

    bool GetTargetSize(int* width, int* height) override;
    void PresentFrame(const std::uint8_t* rgba, int width, int height, int stride) override;

    // RGBA rows into rows of a masked 16- or 32-bit format (alpha made opaque).
    static bool ConvertRows(const std::uint8_t* rgba, int width, int height, int stride, std::uint8_t* out,
                            int outPitch, std::uint32_t bitCount, std::uint32_t redMask,
                            std::uint32_t greenMask, std::uint32_t blueMask, std::uint32_t alphaMask);

private:
    NiRenderer* m_pkRenderer;
};
