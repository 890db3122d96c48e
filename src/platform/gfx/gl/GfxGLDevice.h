// The OpenGL back end's fixed-function 3D device: device states kept as the
// callers set them and handed to GL by groups that changed since their last
// draw. Each subject lives in a file of its own (frame and targets, state
// translation, lighting, texture stages, draws).
#pragma once

#include "platform/gfx/gl/GfxGLInternal.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace gfx::gl {

inline void Color4(std::uint32_t argb, float out[4])
{
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// Groups of device state that reach GL together; a group is applied again
// only after one of its values changed.
enum : std::uint32_t {
    DIRTY_DEPTH = 1u << 0,
    DIRTY_BLEND = 1u << 1,
    DIRTY_ALPHATEST = 1u << 2,
    DIRTY_RASTER = 1u << 3, // fill, shading, dithering
    DIRTY_STENCIL = 1u << 4,
    DIRTY_FOG = 1u << 5,
    DIRTY_LIGHTMODEL = 1u << 6,
    DIRTY_CULL = 1u << 7,
    DIRTY_RENDERSTATES = (1u << 8) - 1,
    DIRTY_MATERIAL = 1u << 8,
    DIRTY_LIGHTS = 1u << 9,      // the lights and the view they are placed under
    DIRTY_PROJECTION = 1u << 10, // viewport, depth range, projection
    DIRTY_MODELVIEW = 1u << 11,
    DIRTY_STAGE0 = 1u << 16, // one bit per texture stage: its states and transform
    DIRTY_STAGES = 0xFFu << 16,
    DIRTY_TEXTURE0 = 1u << 24, // one bit per texture stage: only its texture
    DIRTY_ALL = ~0u,
};

// A GL switch as last set by a device: unknown until first set.
enum class Switch : std::uint8_t {
    UNKNOWN,
    OFF,
    ON
};

// Turns a GL capability on or off unless GL holds that already.
inline void Enable(Switch& shadow, GLenum cap, bool on)
{
    const Switch want = on ? Switch::ON : Switch::OFF;
    if (shadow == want)
        return;
    on ? glEnable(cap) : glDisable(cap);
    shadow = want;
}

// The same for a client array.
inline void EnableArray(Switch& shadow, GLenum array, bool on)
{
    const Switch want = on ? Switch::ON : Switch::OFF;
    if (shadow == want)
        return;
    on ? glEnableClientState(array) : glDisableClientState(array);
    shadow = want;
}

// Where a draw's vertex arrays are: an address in memory, or a byte offset
// into the bound GL buffer (GL takes buffer offsets in its pointer arguments).
struct VertexSource {
    const std::uint8_t* memory = nullptr; // null: the bound buffer
    std::size_t offset = 0;               // bytes from the start of the memory or buffer
    const void* At(std::size_t bytes) const
    {
        if (memory)
            return memory + offset + bytes;
        return reinterpret_cast<const void*>(std::uintptr_t(offset + bytes));
    }
};

class DeviceGL : public Device {
public:
    // Frame, target and capabilities (GfxGLDevice.cpp).
    DeviceGL(bool hardware, TargetSurface* target);
    ~DeviceGL() override;
    Result GetCaps(DeviceDesc& desc) override;
    Result EnumTextureFormats(TextureFormatCallback callback, void* context) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color, float z,
                 std::uint32_t stencil) override;
    Result SetRenderTarget(Surface* target, std::uint32_t) override;
    Result GetRenderTarget(Surface** out) override;
    // States and transforms (GfxGLDeviceState.cpp).
    Result SetRenderState(std::uint32_t state, std::uint32_t value) override;
    Result GetRenderState(std::uint32_t state, std::uint32_t& value) override;
    Result SetTransform(std::uint32_t type, const Matrix& matrix) override;
    Result GetTransform(std::uint32_t type, Matrix& matrix) override;
    Result SetViewport(const Viewport& v) override;
    Result GetViewport(Viewport& v) override;
    // Lights and material (GfxGLDeviceLighting.cpp).
    Result SetMaterial(const Material& m) override;
    Result SetLight(std::uint32_t index, const Light& light) override;
    Result LightEnable(std::uint32_t index, bool enable) override;
    // Texture stages (GfxGLDeviceStages.cpp).
    Result SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) override;
    Result GetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t& value) override;
    Result SetTexture(std::uint32_t stage, Surface* texture) override;
    Result ValidateDevice(std::uint32_t& passes) override;
    const char* GetDriverIdentity() const override;
    // Draws (GfxGLDeviceDraw.cpp).
    Result DrawPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices, std::uint32_t count,
                         std::uint32_t) override;
    Result DrawIndexedPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                                std::uint32_t vertexCount, const std::uint16_t* indices,
                                std::uint32_t indexCount, std::uint32_t) override;
    Result DrawPrimitiveVB(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start, std::uint32_t count,
                           std::uint32_t) override;
    Result DrawIndexedPrimitiveVB(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start,
                                  std::uint32_t count, const std::uint16_t* indices, std::uint32_t indexCount,
                                  std::uint32_t) override;
    Result BeginVisibilityQuery(std::uint32_t slot) override;
    Result EndVisibilityQuery(std::uint32_t slot) override;
    Result GetVisibilityQueryResult(std::uint32_t slot, std::uint32_t& samples) override;

private:
    // GL occlusion queries of the visibility slots, made on first use.
    struct QueryPool {
        GLuint ids[VISIBILITY_QUERY_SLOTS] = {};
        bool ended[VISIBILITY_QUERY_SLOTS] = {};
        bool made = false;
        std::int32_t open = -1;
        ~QueryPool();
    };

    struct LightSlot {
        Light light{};
        bool set = false;
        bool enabled = false;
    };
    void LoadMatrix(const Matrix& m) { glLoadMatrixf(&m.m[0][0]); }
    void MultMatrix(const Matrix& m) { glMultMatrixf(&m.m[0][0]); }
    // What this device last handed GL, beyond its dirty groups. Reset to
    // unknown whenever GL may hold something else.
    struct Shadow {
        bool fixed = false; // the states every draw expects are set
        GLuint framebuffer = 0;
        int mode = -1;                          // transforms set up for 0: transformed, 1: screen vertices
        Switch stencilTarget = Switch::UNKNOWN; // whether the target had a stencil buffer
        Switch lighting = Switch::UNKNOWN;
        GLenum colorMaterial = ~0u; // the material colour tracking vertex colours, 0: none
        Switch colorSum = Switch::UNKNOWN;
        Switch normalArray = Switch::UNKNOWN, colorArray = Switch::UNKNOWN, secondaryArray = Switch::UNKNOWN;
        // The current normal (0, 0, 0), colour white and secondary colour
        // black, as draws without those arrays want them. A draw with the
        // array leaves the current value undefined.
        bool zeroNormal = false, whiteColor = false, blackSecondary = false;
        Switch unit[8] = {};     // a texture unit in use
        Switch texArray[8] = {}; // a unit's coordinate array
        // The material GL holds, as handed to it (valid with material set).
        bool material = false;
        ColorValue materialColors[4]{}; // diffuse, ambient, specular, emission
        float shininess = 0;
        // Whether a light GL holds has a specular colour (the material's
        // power reaches GL only then).
        bool specularLights = true;
        // The transforms GL holds for transformed vertices (when mode is 0).
        Viewport viewport{};
        Matrix projection{}, view{}, world{};
    };

    // Everything goes to GL again at the next draw.
    void ForgetGL();
    // Takes the shared context for this device's GL calls: after another
    // user, nothing of what GL holds is trusted. Binds the target.
    void BeginGL();
    void ApplyRenderStates();
    void ApplyCulling();
    void ApplyTransforms(bool screen);

    // Lights GL is given: the first enabled ones.
    static constexpr GLint kMaxGLLights = 8;
    // The material colour that vertex colours stand in for, 0 for none.
    GLenum ColorMaterial(std::uint32_t fvf) const;
    // Whether a light GL is given has a specular colour.
    bool SpecularLights() const;
    // Returns whether the draw is lit.
    bool ApplyLighting(std::uint32_t fvf);

    GLenum Source(std::uint32_t arg, std::uint32_t stage) const;
    static GLenum Operand(std::uint32_t arg, bool alpha);
    // One combiner (colour or alpha) of a unit from a stage operation.
    void Combiner(std::uint32_t stage, bool alpha, std::uint32_t op, std::uint32_t a1, std::uint32_t a2);
    void SamplerValues(std::uint32_t stage, bool mipmapped, GLint v[4]) const;
    // Sets the sampler of the texture bound to the current unit where its
    // cache says it differs.
    void Sampler(std::uint32_t stage, GLint* cache, bool mipmapped);
    // The GL texture a stage samples and its sampler cache; the white
    // stand-in, without a cache, when the stage has no texture, and a blank
    // one when its texels were never written.
    GLuint StageTexture(std::uint32_t stage, GLint*& cache, bool& mipmapped) const;
    // The leading stages that do something, as many as there are units.
    std::uint32_t ActiveStages() const;
    // Whether a stage hands on the colour and alpha that came before it
    // unchanged, so that its unit may stay off.
    bool PassesThrough(std::uint32_t stage) const;
    // Paletted textures whose palette changed are expanded again. An upload
    // is a GL use of its own, so this runs before the draw takes GL.
    void RefreshPalettes(std::uint32_t active);
    // Binds a stage's texture to the current unit and sets its sampler.
    void BindStageTexture(std::uint32_t s);
    // A unit's texture, sampler, combiners, generated coordinates and
    // texture transform; the unit is current.
    void ApplyStage(std::uint32_t s);
    // Sets up the texture units: what changed of each stage, and the
    // coordinate arrays of this draw's vertices.
    void ApplyStages(std::uint32_t active, std::uint32_t fvf, const VertexSource& source,
                     std::uint32_t stride, std::uint32_t texOffset);

    Result DrawBuffer(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start, std::uint32_t count,
                      const std::uint16_t* indices, std::uint32_t indexCount);
    // Draws vertices [start, start + count) of base, or of buffer where
    // vertex start lies at vertexOffset; indices from memory, or from
    // elements at elementOffset. What GL does not hold goes through the
    // stream ring.
    Result Draw(std::uint32_t type, std::uint32_t fvf, const std::uint8_t* base, std::uint32_t start,
                std::uint32_t count, const std::uint16_t* indices, std::uint32_t indexCount,
                GLuint buffer = 0, std::size_t vertexOffset = 0, GLuint elements = 0,
                std::size_t elementOffset = 0);

    bool m_bHardware;
    TargetSurface* m_pkTarget;
    std::uint32_t m_auiRS[RS_COUNT] = {};
    std::uint32_t m_aauiTSS[8][TSS_COUNT] = {};
    Surface* m_apkTextures[8] = {};
    Matrix m_akTransforms[24];
    Viewport m_kViewport;
    Material m_kMaterial;
    // Any light index, as the engine numbers its lights process-wide.
    std::map<std::uint32_t, LightSlot> m_kLights;
    std::vector<float> m_kScratch;
    bool m_bInScene = false;
    // State groups changed since they last reached GL, and what GL holds.
    std::uint32_t m_uiDirty = DIRTY_ALL;
    Shadow m_kGL;
    GLint m_iUnits = 4;
    ContextRef m_kRef;
    QueryPool m_kQueries;
};

} // namespace gfx::gl
