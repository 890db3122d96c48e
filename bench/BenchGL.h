// The set-up shared by the benchmarks that draw on the OpenGL back end: the
// offscreen window and its display, the renderer made fresh for each run, the
// camera over a 640x480 view, and the framebuffer of the plain GL references.
#pragma once

#include "BenchMain.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/scene/NiNode.h"
#include "platform/gfx/gl/GfxGL.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>

namespace bench_gl {

// The window of the run, made by RunGLBenchmarks.
inline gfx::Window& Window()
{
    static gfx::Window window = nullptr;
    return window;
}

// A renderer on the GL back end in the run's window; devices left by an
// earlier benchmark are shut down first. Null when none can be made.
inline NiPointer<NiDX7Renderer> CreateRenderer()
{
    NiDX7Devices::Shutdown();
    gfx::SetSystem(nullptr);
    return NiDX7Renderer::Create(0, 0, 0, NiDX7Renderer::CREATE_ZBUFFER_STENCIL, Window(), nullptr, nullptr);
}

// A camera at the origin over the 4:3 view the plain GL references draw with
// glFrustum(-0.5, 0.5, -0.375, 0.375, 1, far).
inline NiPointer<NiCamera> MakeCamera(NiRenderer* renderer, NiNode* scene, float farPlane = 40.0f)
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, farPlane});
    camera->Update(0.0f);
    camera->SetRenderer(renderer);
    camera->SetScene(scene);
    return camera;
}

// A framebuffer with colour and depth-stencil storage, bound while it lives,
// for the plain GL references.
class OffscreenFramebuffer {
public:
    OffscreenFramebuffer(GLsizei width, GLsizei height)
    {
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glGenRenderbuffers(1, &m_color);
        glBindRenderbuffer(GL_RENDERBUFFER, m_color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
        glGenRenderbuffers(1, &m_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    }
    ~OffscreenFramebuffer()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteRenderbuffers(1, &m_color);
        glDeleteRenderbuffers(1, &m_depth);
    }
    OffscreenFramebuffer(const OffscreenFramebuffer&) = delete;
    OffscreenFramebuffer& operator=(const OffscreenFramebuffer&) = delete;

private:
    GLuint m_fbo = 0, m_color = 0, m_depth = 0;
};

// Puts all eight texture units back to unbound, disabled and untransformed,
// with their coordinate arrays and generation off, whatever an earlier benchmark left; unit
// 0 is active afterwards.
inline void ResetTextureUnits()
{
    for (int unit = 7; unit >= 0; --unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
}

// Runs the benchmarks in an offscreen GL window of the given size. A display
// held for the whole run keeps the shared GL context current for the direct
// calls. Returns 1 when no GL context can be had.
inline int RunGLBenchmarks(int argc, char** argv, std::uint32_t width, std::uint32_t height,
                           const char* legend, void (*beforeClose)() = nullptr)
{
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window() = gfx::CreateGLWindow("bench", width, height, false);
    gfx::Display* display = nullptr;
    if (!Window() || gfx::Failed(gfx::GetGLSystem()->CreateDisplay(nullptr, &display))) {
        std::printf("no OpenGL context\n");
        return 1;
    }
    const int result = RunBenchmarksWithLegend(argc, argv, legend);
    // What the benchmarks kept across runs goes while its context stands.
    if (beforeClose)
        beforeClose();
    display->Release();
    gfx::DestroyGLWindow(Window());
    return result;
}

} // namespace bench_gl
