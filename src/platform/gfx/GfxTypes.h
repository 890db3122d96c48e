// Values and records of the graphics device layer: result codes, surface,
// pixel-format and capability records, and the flag words of display, surface,
// device and vertex-buffer operations. Callers fill and read these exactly as
// the renderer expects; both back ends (OpenGL and the scriptable fake) honour them.
#pragma once

#include <cstdint>

namespace gfx {

using Result = std::int32_t;

// Results. Failures are negative; OK is the only success code.
enum : Result {
    // Zero, so a value-initialised Result already reads as success.
    OK = 0,
    ERR_GENERIC = -1,
    ERR_INVALIDPARAMS = -2,
    ERR_NOTFOUND = -3,
    ERR_WASSTILLDRAWING = -4,
    ERR_SURFACELOST = -5,
    ERR_OUTOFVIDEOMEMORY = -6,
    ERR_OUTOFMEMORY = -7,
    ERR_UNSUPPORTED = -8,
    ERR_INVALIDMODE = -9,
    // On the fake display this comes back from SetDisplayMode, and from creating a flippable
    // primary surface, when SCL_EXCLUSIVE is not part of the current level.
    ERR_NOCOOPERATIVELEVELSET = -10,
    ERR_SURFACEBUSY = -11,
    ERR_NOTLOCKED = -12,
    ERR_NO3D = -13,
    ERR_TOOMANYOPERATIONS = -14,
    ERR_UNSUPPORTEDCOLOROPERATION = -15,
    ERR_CONFLICTINGTEXTUREFILTER = -16,
};
// Only the sign is tested, so a positive value would count as success too. A new failure code
// therefore has to be negative or callers will miss it.
inline bool Failed(Result r) { return r < 0; }
inline bool Succeeded(Result r) { return r >= 0; }

// 16-byte identifier of a display driver or device type.
struct Guid {
    std::uint32_t data1;
    std::uint16_t data2, data3;
    std::uint8_t data4[8];
};
// Two identifiers are equal when all sixteen bytes agree. Device and driver lookups match by value
// through this operator, so copies of an identifier work as well as the original.
inline bool operator==(const Guid& a, const Guid& b)
{
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return false;
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3;
}

// Device types a display's 3D interface can create.
extern const Guid DEVICE_TNLHAL; // hardware rasterisation, transform and lighting
extern const Guid DEVICE_HAL;    // hardware rasterisation
extern const Guid DEVICE_RGB;    // software rasterisation

// Opaque window: an SDL window on the OpenGL back end, a fake window on the fake one.
struct WindowTag;
using Window = WindowTag*;

struct Rect {
    std::int32_t left, top, right, bottom;
};

// Pixel format record (32 bytes). For z-buffer formats bitCount is the total
// depth including stencil, redMask the stencil depth, greenMask the z mask and
// blueMask the stencil mask.
struct PixelFormat {
    // The field order is part of the contract: the format helpers of the fake back end fill this
    // record by position, as in {32, PF_RGB, 0, 16, red, green, blue, alpha}. Reordering or
    // inserting a field would silently shift the masks.
    std::uint32_t size = 32;
    std::uint32_t flags = 0;
    std::uint32_t fourCC = 0;
    std::uint32_t bitCount = 0;
    // Check PF_ZBUFFER in flags before reading the masks as colours. A depth format of 24 z bits
    // and 8 stencil bits holds bitCount 32, redMask 8, greenMask 0xFFFFFF00 and blueMask 0xFF.
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;
};
enum : std::uint32_t {
    PF_ALPHAPIXELS = 0x1,
    PF_FOURCC = 0x4,
    PF_PALETTEINDEXED8 = 0x20,
    PF_RGB = 0x40,
    PF_ZBUFFER = 0x400,
    PF_ZPIXELS = 0x2000,
    PF_STENCILBUFFER = 0x4000,
};
// Packs the first character into the lowest byte, so D, X, T, 1 gives 0x31545844. Each character
// goes through an unsigned byte first, because a negative char would otherwise sign-extend into
// the bytes above it.
constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}
constexpr std::uint32_t FOURCC_DXT1 = MakeFourCC('D', 'X', 'T', '1');
constexpr std::uint32_t FOURCC_DXT3 = MakeFourCC('D', 'X', 'T', '3');
constexpr std::uint32_t FOURCC_DXT5 = MakeFourCC('D', 'X', 'T', '5');

// Surface capability bits.
enum : std::uint32_t {
    SCAPS_BACKBUFFER = 0x4,
    SCAPS_COMPLEX = 0x8,
    SCAPS_FLIP = 0x10,
    SCAPS_FRONTBUFFER = 0x20,
    SCAPS_OFFSCREENPLAIN = 0x40,
    SCAPS_PALETTE = 0x100,
    SCAPS_PRIMARYSURFACE = 0x200,
    SCAPS_3DDEVICE = 0x2000,
    SCAPS_SYSTEMMEMORY = 0x800,
    SCAPS_TEXTURE = 0x1000,
    SCAPS_VIDEOMEMORY = 0x4000,
    SCAPS_ZBUFFER = 0x20000,
    SCAPS_MIPMAP = 0x400000,
    SCAPS_LOCALVIDMEM = 0x10000000,
    SCAPS_NONLOCALVIDMEM = 0x20000000,
};

// Which fields of a surface description are valid.
enum : std::uint32_t {
    SD_CAPS = 0x1,
    SD_HEIGHT = 0x2,
    SD_WIDTH = 0x4,
    SD_PITCH = 0x8,
    SD_BACKBUFFERCOUNT = 0x20,
    SD_MIPMAPCOUNT = 0x20000,
    SD_PIXELFORMAT = 0x1000,
    SD_LINEARSIZE = 0x80000,
    SD_TEXTURESTAGE = 0x100000,
    // Of a display mode: not one of the display's own, but shown full screen
    // scaled in the smallest larger one.
    SD_SCALEDMODE = 0x80000000,
};

// The flags word says which of the other fields hold data, so set the matching SD_ bit along with
// a field. The fake display, for example, replaces the pixel format of a non-primary surface with
// the display's own when SD_PIXELFORMAT is absent.
struct SurfaceDesc {
    // A fixed number and not sizeof of this struct, whose real size depends on pointer width. Do
    // not use it as a copy length.
    std::uint32_t size = 124;
    std::uint32_t flags = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::int32_t pitch = 0;
    std::uint32_t linearSize = 0;
    // Counts the back buffers only, without the front one; the fake display compares it with the
    // profile's limit when a flippable primary is created.
    std::uint32_t backBufferCount = 0;
    std::uint32_t mipMapCount = 0;
    std::uint32_t textureStage = 0;
    void* surface = nullptr; // lock result
    PixelFormat pixelFormat;
    std::uint32_t caps = 0;
};

// Display driver capabilities (hardware or emulation).
struct DisplayCaps {
    // A fixed number far larger than the five words stored here, so it must not serve as a copy
    // length either.
    std::uint32_t size = 380;
    std::uint32_t caps = 0;
    std::uint32_t caps2 = 0;
    std::uint32_t videoMemoryTotal = 0;
    std::uint32_t videoMemoryFree = 0;
};
enum : std::uint32_t {
    DCAPS_3D = 0x1,
    DCAPS_BLT = 0x40,
    DCAPS2_CANRENDERWINDOWED = 0x80000,
};

struct DeviceIdentifier {
    // The fields have no defaults, so a new record holds garbage until a display fills it in. Both
    // strings have room for 511 characters and the terminator.
    char driver[512];
    char description[512];
    std::uint32_t vendorId, deviceId;
    Guid deviceIdentifier;
};

// Primitive capabilities of a 3D device.
struct PrimCaps {
    std::uint32_t miscCaps = 0;
    std::uint32_t rasterCaps = 0;
    std::uint32_t zCmpCaps = 0;
    std::uint32_t srcBlendCaps = 0;
    std::uint32_t destBlendCaps = 0;
    std::uint32_t alphaCmpCaps = 0;
    std::uint32_t shadeCaps = 0;
    std::uint32_t textureCaps = 0;
    std::uint32_t textureFilterCaps = 0;
    std::uint32_t textureBlendCaps = 0;
    std::uint32_t textureAddressCaps = 0;
};

struct DeviceDesc {
    std::uint32_t devCaps = 0;
    PrimCaps lineCaps;
    PrimCaps triCaps;
    std::uint32_t renderBitDepth = 0; // BD_* bits
    std::uint32_t zBufferBitDepth = 0;
    std::uint32_t minTextureWidth = 1, minTextureHeight = 1;
    // The maxima start at zero while the minima start at one, so an unfilled record describes a
    // device that accepts no texture size at all.
    std::uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
    std::uint32_t maxTextureRepeat = 0, maxTextureAspectRatio = 0;
    std::uint32_t maxAnisotropy = 0;
    std::uint32_t stencilCaps = 0;
    std::uint32_t fvfCaps = 0;
    std::uint32_t textureOpCaps = 0;
    // Blend stages and simultaneous textures are separate limits. A profile that restricts a
    // device to single texturing lowers both together.
    std::uint16_t maxTextureBlendStages = 0;
    std::uint16_t maxSimultaneousTextures = 0;
    std::uint32_t maxActiveLights = 0;
    std::uint16_t maxUserClipPlanes = 0;
    std::uint16_t maxVertexBlendMatrices = 0;
    // The key by which a device is chosen: the fake looks up the type passed to CreateDevice
    // against this field, so devices of one driver need distinct values.
    Guid deviceType{};
};
enum : std::uint32_t {
    // The bits run opposite to the depths, with the deepest format on the lowest bit. Test them
    // with a mask; comparing them as numbers gives the wrong order.
    BD_8 = 0x800,
    BD_16 = 0x400,
    BD_24 = 0x200,
    BD_32 = 0x100,
};
enum : std::uint32_t {
    DEVCAPS_TEXTUREVIDEOMEMORY = 0x200,
    DEVCAPS_SEPARATETEXTUREMEMORIES = 0x4000,
    DEVCAPS_HWTRANSFORMANDLIGHT = 0x10000,
    DEVCAPS_HWRASTERIZATION = 0x80000,
};
enum : std::uint32_t {
    RASTERCAPS_DITHER = 0x1,
    RASTERCAPS_ZTEST = 0x10,
    RASTERCAPS_FOGVERTEX = 0x80,
    RASTERCAPS_FOGTABLE = 0x100,
    RASTERCAPS_ZFOG = 0x100000,
    RASTERCAPS_WBUFFER = 0x40000,
    // Evaluates to 0x200000, the bit just above RASTERCAPS_ZFOG.
    RASTERCAPS_WFOG = 0x100000 << 1,
};
enum : std::uint32_t {
    SHADECAPS_COLORGOURAUDRGB = 0x8,
};
enum : std::uint32_t {
    TEXCAPS_PERSPECTIVE = 0x1,
    // This bit and TEXCAPS_SQUAREONLY state restrictions, not abilities: when set, texture sizes
    // must be adjusted before creation.
    TEXCAPS_POW2 = 0x2,
    TEXCAPS_ALPHA = 0x4,
    TEXCAPS_SQUAREONLY = 0x20,
    TEXCAPS_PROJECTED = 0x400,
};
enum : std::uint32_t {
    FILTERCAPS_NEAREST = 0x1,
    FILTERCAPS_LINEAR = 0x2,
    FILTERCAPS_MIPNEAREST = 0x4,
    FILTERCAPS_MIPLINEAR = 0x8,
    FILTERCAPS_LINEARMIPNEAREST = 0x10,
    FILTERCAPS_LINEARMIPLINEAR = 0x20,
    // From here on the minify, mip and magnify filters have a byte each, starting at 0x100,
    // 0x10000 and 0x1000000, so each can be tested on its own. The six bits before them combine
    // minify and mip choices.
    FILTERCAPS_MINFPOINT = 0x100,
    FILTERCAPS_MINFLINEAR = 0x200,
    FILTERCAPS_MIPFPOINT = 0x10000,
    FILTERCAPS_MIPFLINEAR = 0x20000,
    FILTERCAPS_MAGFPOINT = 0x1000000,
    FILTERCAPS_MAGFLINEAR = 0x2000000,
};
enum : std::uint32_t {
    TBLENDCAPS_DECALALPHA = 0x2,
    TBLENDCAPS_MODULATEALPHA = 0x8,
    TBLENDCAPS_MODULATE = 0x10,
};
enum : std::uint32_t {
    TADDRESSCAPS_WRAP = 0x1,
    TADDRESSCAPS_MIRROR = 0x2,
    TADDRESSCAPS_CLAMP = 0x4,
    TADDRESSCAPS_INDEPENDENTUV = 0x10,
};
// Blend capability bit of a blend value v is 1 << (v - 1).
constexpr std::uint32_t BlendCap(std::uint32_t blend) { return 1u << (blend - 1); }

// Texture operation capability bit of an operation v is 1 << (v - 1).
constexpr std::uint32_t TexOpCap(std::uint32_t op) { return 1u << (op - 1); }

// Cooperative levels.
enum : std::uint32_t {
    SCL_FULLSCREEN = 0x1,
    SCL_ALLOWREBOOT = 0x2,
    SCL_NORMAL = 0x8,
    // Has to be in force before a display mode is set or a flippable primary surface is created.
    SCL_EXCLUSIVE = 0x10,
    SCL_MULTITHREADED = 0x400,
    SCL_FPUPRESERVE = 0x1000,
    SCL_SETFOCUSWINDOW = 0x80,
    SCL_CREATEDEVICEWINDOW = 0x200,
};

// Driver enumeration flags.
enum : std::uint32_t {
    ENUM_ATTACHEDSECONDARYDEVICES = 0x1,
    ENUM_DETACHEDSECONDARYDEVICES = 0x2,
    ENUM_NONDISPLAYDEVICES = 0x4,
};

// Lock flags.
enum : std::uint32_t {
    LOCK_WAIT = 0x1,
    LOCK_READONLY = 0x10,
    LOCK_WRITEONLY = 0x20,
    // Gives up the old contents of the whole buffer, whereas LOCK_NOOVERWRITE promises to leave
    // alone the vertices already used by earlier draws.
    LOCK_DISCARDCONTENTS = 0x2000,
    LOCK_NOOVERWRITE = 0x1000,
};

// Blit flags and effects.
enum : std::uint32_t {
    BLT_COLORFILL = 0x400,
    BLT_DDFX = 0x800,
    BLT_WAIT = 0x1000000,
};
enum : std::uint32_t {
    BLTFX_NOTEARING = 0x8,
};
struct BltFx {
    // Again a fixed number, not the size of the three words below.
    std::uint32_t size = 100;
    std::uint32_t fx = 0;
    std::uint32_t fillColor = 0;
};

// Flip flags.
enum : std::uint32_t {
    FLIP_WAIT = 0x1,
};

// Palette capability bits.
enum : std::uint32_t {
    PCAPS_8BIT = 0x4,
    PCAPS_ALLOW256 = 0x40,
};
// One palette entry as the device takes it: red, green, blue, flags/alpha.
struct PaletteEntry {
    std::uint8_t red, green, blue, flags;
};

// Clear flags.
enum : std::uint32_t {
    // The three bits combine in one call; on the fake device only this one changes pixels.
    CLEAR_TARGET = 0x1,
    CLEAR_ZBUFFER = 0x2,
    CLEAR_STENCIL = 0x4,
};

struct Viewport {
    std::uint32_t x, y, width, height;
    float minZ, maxZ;
};

// Row-vector 4x4 matrix, m[row][column].
struct Matrix {
    // With row vectors a point is multiplied from the left, so translation sits in the last row,
    // m[3][0] to m[3][2].
    float m[4][4];
};

struct ColorValue {
    float r, g, b, a;
};
struct Vector3 {
    float x, y, z;
};

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power;
};

enum : std::uint32_t {
    // Counting starts at one, so a zero-filled Light has no valid type until it is set.
    LIGHT_POINT = 1,
    LIGHT_SPOT = 2,
    LIGHT_DIRECTIONAL = 3,
};
struct Light {
    std::uint32_t type;
    ColorValue diffuse, specular, ambient;
    Vector3 position, direction;
    float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};

// Transform state types.
enum : std::uint32_t {
    TS_WORLD = 1,
    TS_VIEW = 2,
    TS_PROJECTION = 3,
    // With stage 7 the highest index is 16 + 7 = 23, so a table of transforms indexed by type
    // needs 24 slots.
    TS_TEXTURE0 = 16, // + stage, 0..7
};

// Render states (the subset the renderer uses).
enum : std::uint32_t {
    RS_ANTIALIAS = 2,
    RS_TEXTUREPERSPECTIVE = 4,
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_SHADEMODE = 9,
    RS_LINEPATTERN = 10,
    RS_MONOENABLE = 11,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_LASTPIXEL = 16,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_DITHERENABLE = 26,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_SPECULARENABLE = 29,
    RS_STIPPLEDALPHA = 33,
    RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35,
    RS_FOGSTART = 36,
    RS_FOGEND = 37,
    RS_FOGDENSITY = 38,
    RS_COLORKEYENABLE = 41,
    RS_ZBIAS = 47,
    RS_RANGEFOGENABLE = 48,
    // The list is not strictly in numeric order; check the values and not the neighbours before
    // adding a state.
    RS_STIPPLEENABLE = 39,
    RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53,
    RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,
    RS_STENCILREF = 57,
    RS_STENCILMASK = 58,
    RS_STENCILWRITEMASK = 59,
    RS_TEXTUREFACTOR = 60,
    RS_WRAP0 = 128,
    RS_WRAP1 = 129,
    RS_CLIPPING = 136,
    RS_LIGHTING = 137,
    RS_EXTENTS = 138,
    RS_AMBIENT = 139,
    RS_FOGVERTEXMODE = 140,
    RS_COLORVERTEX = 141,
    RS_LOCALVIEWER = 142,
    RS_NORMALIZENORMALS = 143,
    RS_COLORKEYBLENDENABLE = 144,
    RS_DIFFUSEMATERIALSOURCE = 145,
    RS_SPECULARMATERIALSOURCE = 146,
    RS_AMBIENTMATERIALSOURCE = 147,
    RS_EMISSIVEMATERIALSOURCE = 148,
    RS_VERTEXBLEND = 151,
    RS_CLIPPLANEENABLE = 152,
    // Size of a table indexed directly by state, and the bound that the fake device checks. It is
    // above the highest state listed, so gaps in the numbering are harmless.
    RS_COUNT = 256,
};
enum : std::uint32_t {
    // Not a plain boolean: the third value turns depth testing on with w in place of z.
    ZB_FALSE = 0,
    ZB_TRUE = 1,
    ZB_USEW = 2,
};
enum : std::uint32_t {
    FILL_POINT = 1,
    FILL_WIREFRAME = 2,
    FILL_SOLID = 3,
};
enum : std::uint32_t {
    SHADE_FLAT = 1,
    SHADE_GOURAUD = 2,
};
enum : std::uint32_t {
    // Values start at one because BlendCap shifts by the value minus one: BLEND_SRCALPHA, 5, gives
    // bit 0x10. Zero is not a blend value and must not be passed to it.
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
    BLEND_SRCALPHASAT = 11,
};
enum : std::uint32_t {
    CULL_NONE = 1,
    CULL_CW = 2,
    CULL_CCW = 3,
};
enum : std::uint32_t {
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_GREATER = 5,
    CMP_NOTEQUAL = 6,
    CMP_GREATEREQUAL = 7,
    CMP_ALWAYS = 8,
};
enum : std::uint32_t {
    FOG_NONE = 0,
    FOG_EXP = 1,
    FOG_EXP2 = 2,
    FOG_LINEAR = 3,
};
enum : std::uint32_t {
    STENCILOP_KEEP = 1,
    STENCILOP_ZERO = 2,
    STENCILOP_REPLACE = 3,
    // The two SAT operations stop at the ends of the stencil range instead of wrapping round.
    STENCILOP_INCRSAT = 4,
    STENCILOP_DECRSAT = 5,
    STENCILOP_INVERT = 6,
};
enum : std::uint32_t {
    // Selects where lighting takes a material colour from: the material itself, or the vertex's
    // diffuse or specular colour.
    MCS_MATERIAL = 0,
    MCS_COLOR1 = 1,
    MCS_COLOR2 = 2,
};

// Texture-stage states.
enum : std::uint32_t {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TSS_TEXCOORDINDEX = 11,
    // Shorthand for the two states that follow. Setting it on the fake device also overwrites
    // TSS_ADDRESSU and TSS_ADDRESSV, so a later single-axis set has to come after it.
    TSS_ADDRESS = 12,
    TSS_ADDRESSU = 13,
    TSS_ADDRESSV = 14,
    TSS_MAGFILTER = 16,
    TSS_MINFILTER = 17,
    TSS_MIPFILTER = 18,
    TSS_MIPMAPLODBIAS = 19,
    TSS_MAXMIPLEVEL = 20,
    TSS_TEXTURETRANSFORMFLAGS = 24,
    // Column count of a per-stage state table, and the exclusive upper bound for a state type.
    TSS_COUNT = 28,
};
enum : std::uint32_t {
    // One-based like the blend values, for TexOpCap: TOP_DOTPRODUCT3, 24, maps to bit 0x800000.
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
    TOP_MODULATE2X = 5,
    TOP_MODULATE4X = 6,
    TOP_ADD = 7,
    TOP_ADDSIGNED = 8,
    TOP_ADDSIGNED2X = 9,
    TOP_SUBTRACT = 10,
    TOP_ADDSMOOTH = 11,
    TOP_BLENDDIFFUSEALPHA = 12,
    TOP_BLENDTEXTUREALPHA = 13,
    TOP_BLENDFACTORALPHA = 14,
    TOP_BLENDTEXTUREALPHAPM = 15,
    TOP_BLENDCURRENTALPHA = 16,
    TOP_PREMODULATE = 17,
    TOP_MODULATEALPHA_ADDCOLOR = 18,
    TOP_MODULATECOLOR_ADDALPHA = 19,
    TOP_MODULATEINVALPHA_ADDCOLOR = 20,
    TOP_MODULATEINVCOLOR_ADDALPHA = 21,
    TOP_BUMPENVMAP = 22,
    TOP_BUMPENVMAPLUMINANCE = 23,
    TOP_DOTPRODUCT3 = 24,
};
enum : std::uint32_t {
    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2,
    TA_TFACTOR = 3,
    TA_SPECULAR = 4,
    // This and TA_ALPHAREPLICATE are modifiers to be combined with one of the sources above, so
    // TA_TEXTURE | TA_COMPLEMENT is 0x12. Mask them off before comparing a source.
    TA_COMPLEMENT = 0x10,
    TA_ALPHAREPLICATE = 0x20,
};
enum : std::uint32_t {
    TADDRESS_WRAP = 1,
    TADDRESS_MIRROR = 2,
    TADDRESS_CLAMP = 3,
    TADDRESS_BORDER = 4,
};
enum : std::uint32_t {
    TFG_POINT = 1,
    TFG_LINEAR = 2,
    TFN_POINT = 1,
    TFN_LINEAR = 2,
    // Mip filters have an extra first value for no mipmapping, which moves point and linear up by
    // one. TFG_POINT and TFP_POINT are therefore not interchangeable.
    TFP_NONE = 1,
    TFP_POINT = 2,
    TFP_LINEAR = 3,
};
enum : std::uint32_t {
    TTFF_DISABLE = 0,
    TTFF_COUNT1 = 1,
    TTFF_COUNT2 = 2,
    TTFF_COUNT3 = 3,
    TTFF_COUNT4 = 4,
    // A flag added to one of the counts: three coordinates with projection is 3 + 256 = 259.
    TTFF_PROJECTED = 256,
};
enum : std::uint32_t {
    TCI_PASSTHRU = 0,
    // The generation mode is in the upper sixteen bits and leaves the lower ones for a coordinate
    // set index, as in 0x20000 | 1.
    TCI_CAMERASPACENORMAL = 0x10000,
    TCI_CAMERASPACEPOSITION = 0x20000,
    TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000,
};

// Flexible vertex formats.
enum : std::uint32_t {
    FVF_XYZ = 0x2,
    FVF_XYZRHW = 0x4,
    // Position is a multi-bit field. Mask the format with this and compare the result with FVF_XYZ
    // or FVF_XYZRHW instead of testing one bit.
    FVF_POSITION_MASK = 0xE,
    FVF_NORMAL = 0x10,
    FVF_DIFFUSE = 0x40,
    FVF_SPECULAR = 0x80,
    FVF_TEXCOUNT_MASK = 0xF00,
    FVF_TEXCOUNT_SHIFT = 8,
    FVF_TEX1 = 0x100,
};
// Two sets give 0x200, and FvfTex(1) equals FVF_TEX1. The field is four bits wide, so a count
// above 15 would spill out of FVF_TEXCOUNT_MASK.
constexpr std::uint32_t FvfTex(std::uint32_t n) { return n << FVF_TEXCOUNT_SHIFT; }
// Bytes of one vertex of a format (positions, normal, colours, 2D coordinate sets).
std::uint32_t FvfStride(std::uint32_t fvf);

enum : std::uint32_t {
    // The type decides how many primitives a vertex count yields: six vertices are two triangles
    // as a list but four as a strip or fan.
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};
enum : std::uint32_t {
    DP_WAIT = 0x1,
};

// Vertex-buffer capabilities and description.
enum : std::uint32_t {
    VBCAPS_SYSTEMMEMORY = 0x800,
    VBCAPS_WRITEONLY = 0x10000,
    VBCAPS_OPTIMIZED = 0x80000000,
    VBCAPS_DONOTCLIP = 0x1,
};
struct VertexBufferDesc {
    std::uint32_t size = 16;
    std::uint32_t caps = 0;
    std::uint32_t fvf = 0;
    // Counted in vertices, not bytes; the byte size follows from the stride of fvf. The fake
    // refuses a buffer with zero vertices or a format of zero stride.
    std::uint32_t numVertices = 0;
};

// Available-memory query caps for textures.
constexpr std::uint32_t MEMQUERY_TEXTURE = SCAPS_TEXTURE;

} // namespace gfx
