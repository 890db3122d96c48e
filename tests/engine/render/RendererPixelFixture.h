// The one fixture of the device renderer's pixel tests: an offscreen GL window
// of 160 x 120, a renderer made on it with the flags a test asks for, and the
// camera at the origin looking along +x with a 4:3 frustum. Everything is
// released again, renderer first, and the frame-rate cap restored.
#pragma once

#include "engine/NiEngineRegistration.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "engine/scene/NiNode.h"
#include "platform/gfx/gl/GfxGL.h"
#include "support/RendererPixels.h"

#include <gtest/gtest.h>

class RendererPixelFixture : public ::testing::Test {
protected:
    static constexpr std::uint32_t W = 160, H = 120;

    explicit RendererPixelFixture(const char* windowName) : m_pcWindowName(windowName) {}

    void SetUp() override
    {
        NiRegisterEngineClasses();
        NiDX7Devices::Shutdown();
        gfx::SetSystem(nullptr);
        window = gfx::CreateGLWindow(m_pcWindowName, W, H, false);
        ASSERT_NE(window, nullptr) << "no offscreen GL window";
        NiDX7Renderer::SetFrameRateCap(0.0f);
    }
    void TearDown() override
    {
        ReleaseRenderer();
        NiDX7Renderer::SetFrameRateCap(25.0f);
        if (window)
            gfx::DestroyGLWindow(window);
        window = nullptr;
        NiDX7Devices::Shutdown();
    }

    // A new renderer with a stencilled z-buffer and the extra creation flags.
    bool CreateRenderer(std::uint32_t extraFlags = 0)
    {
        ReleaseRenderer();
        renderer = NiDX7Renderer::Create(0, 0, 0, NiDX7Renderer::CREATE_ZBUFFER_STENCIL | extraFlags, window,
                                         nullptr, nullptr);
        EXPECT_NE(renderer, nullptr) << NiDX7Diagnostics::GetLastErrorString();
        return renderer != nullptr;
    }
    // Fixtures that keep more of their own let it go first by overriding this.
    virtual void ReleaseRenderer()
    {
        camera = nullptr;
        renderer = nullptr;
    }

    // The camera every pixel scene is drawn through, bound to the renderer.
    NiCamera* MakeCamera()
    {
        camera = new NiCamera;
        camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 20.0f});
        camera->Update(0.0f);
        camera->SetRenderer(renderer);
        return camera;
    }

    // Updates the scene, clears to the colour and draws it through the camera.
    void DrawScene(NiNode* root, const NiColor& clear)
    {
        if (!camera)
            MakeCamera();
        root->Update(0.0f);
        root->UpdatePropertyState();
        root->UpdateEffectState();
        camera->SetScene(root);
        renderer->SetClearColor(clear);
        camera->ClearViewport(NiRenderer::CLEAR_ALL);
        camera->RenderScene();
    }

    TestImage Capture(const NiRect<int>* rect = nullptr) { return CaptureScreenImage(*renderer, rect); }

    gfx::Window window = nullptr;
    NiPointer<NiDX7Renderer> renderer;
    NiPointer<NiCamera> camera;

private:
    const char* m_pcWindowName;
};
