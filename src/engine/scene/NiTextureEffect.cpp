// Texture effect: world projection and plane, record, copy, comparison and
// debug lines.
#include "engine/scene/NiTextureEffect.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiPropertyClass.h"
#include "engine/scene/NiTexturingProperty.h"

// Keeps a texture effect's projection and clipping plane in model space and derives the
// world-space versions from them. The path runs from the model values through UpdateWorldTransform
// into UpdateProjection, which writes the world values and raises the revision number. Loading
// takes two steps: the record is read first, with the texture only as a link, and the link is
// turned into a pointer once ResolveLinks runs. Only model values are saved and compared, since
// the world ones can be recomputed. Reading and writing must keep the same field order.
NiImplementTypeRecord(NiTextureEffect, NiDynamicEffect);

namespace {

// Files before 4.1.0.16 end the record with a u16 that is dropped.
constexpr unsigned int kNoTrailerSince = NiMakeVersion(4, 1, 0, 16);

} // namespace

// Model and world values start out equal, which agrees with an effect that has no rotation or
// translation and a scale of 1. The plane begins disabled, passing through the origin and facing
// along x, and no texture is set.
NiTextureEffect::NiTextureEffect()
    : NiDynamicEffect(TEXTURE_EFFECT), m_kModelProjMat(NiMatrix3::IDENTITY),
      m_kModelProjTrans(NiPoint3::ZERO), m_kWorldProjMat(NiMatrix3::IDENTITY),
      m_kWorldProjTrans(NiPoint3::ZERO), m_eFilter(NiTexturingProperty::FILTER_NEAREST),
      m_eClamp(NiTexturingProperty::WRAP_S_WRAP_T), m_eTextureMode(PROJECTED_LIGHT),
      m_eCoordMode(WORLD_PARALLEL), m_bPlaneEnable(false), m_kModelPlane(NiPoint3(1.0f, 0.0f, 0.0f), 0.0f),
      m_kWorldPlane(NiPoint3(1.0f, 0.0f, 0.0f), 0.0f), m_sL(0),
      m_sK(NiTexturingProperty::DEFAULT_K), m_auiUserValues{128, 2}
{
}

NiTextureEffect::~NiTextureEffect()
{
    // The purge comes first, while the effect and its texture reference are still intact for the
    // renderers that receive the pointer.
    NiRenderer::ForEachRenderer([this](NiRenderer* renderer) { renderer->PurgeLight(this); });
    m_spTexture = nullptr;
}

NiObject* NiTextureEffect::CreateObject() { return new NiTextureEffect; }

void NiTextureEffect::UpdateWorldTransform()
{
    // Must run before UpdateProjection, which reads the rotation, translation and scale from
    // m_kWorld.
    NiAVObject::UpdateWorldTransform();
    UpdateProjection();
}

void NiTextureEffect::UpdateProjection()
{
    const NiMatrix3& rotate = m_kWorld.m_Rotate;
    const NiPoint3& translate = m_kWorld.m_Translate;
    const float scale = m_kWorld.m_fScale;

    if (m_eCoordMode != SPHERE_MAP) {
        // Undoes the world transform and then applies the model projection, so a world point gets
        // the coordinates of its model point. With scale 2, translation (4,0,0), no rotation and
        // an identity projection, the matrix is 0.5 times identity and the offset is (-2,0,0):
        // world x 6 gives 3 - 2 = 1, the model x that was placed at 2 * 1 + 4 = 6. The scale must
        // not be zero.
        m_kWorldProjMat = (m_kModelProjMat * rotate.Transposed()) * (1.0f / scale);
        m_kWorldProjTrans = m_kModelProjTrans - m_kWorldProjMat * translate;
    } else {
        // Sphere maps ignore the model projection: the view of the effect's
        // y and z axes mapped into [0, 1].
        m_kWorldProjMat =
            NiMatrix3(0.5f * rotate.GetEntry(0, 2), 0.5f * rotate.GetEntry(1, 2),
                      0.5f * rotate.GetEntry(2, 2), -0.5f * rotate.GetEntry(0, 1),
                      -0.5f * rotate.GetEntry(1, 1), -0.5f * rotate.GetEntry(2, 1), 0.0f, 0.0f, 0.0f);
        // Moves the halved range [-0.5, 0.5] to [0, 1]. A unit direction along the effect's z axis
        // gives a first coordinate of 0.5 + 0.5 = 1, and one along its y axis a second coordinate
        // of -0.5 + 0.5 = 0. Translation and scale play no part in this mode.
        m_kWorldProjTrans = NiPoint3(0.5f, 0.5f, 0.0f);
    }

    m_kWorldPlane.m_kNormal = rotate * m_kModelPlane.m_kNormal;
    // The plane is the set of points whose dot product with the normal equals the constant, so the
    // constant must follow both scale and translation. With normal (1,0,0), constant 3, scale 2
    // and translation (4,0,0) it becomes 3 * 2 + 4 = 10, which is where model x 3 ends up. The
    // rotated normal has to be stored first, as it is used here.
    m_kWorldPlane.m_fConstant = m_kModelPlane.m_fConstant * scale + m_kWorldPlane.m_kNormal.Dot(translate);
    // Raised on every call, even when the results are the same; the setters for the model values
    // do not raise it themselves.
    ++m_uiRevisionID;
}

NiObject* NiTextureEffect::CreateCopy()
{
    NiTextureEffect* copy = new NiTextureEffect;
    CopyInto(copy);
    // The copy shares the texture object and holds its own reference to it.
    copy->m_spTexture = m_spTexture;
    copy->m_kModelProjMat = m_kModelProjMat;
    copy->m_kModelProjTrans = m_kModelProjTrans;
    copy->m_eFilter = m_eFilter;
    copy->m_eClamp = m_eClamp;
    copy->m_eTextureMode = m_eTextureMode;
    copy->m_eCoordMode = m_eCoordMode;
    copy->m_bPlaneEnable = m_bPlaneEnable;
    copy->m_kModelPlane = m_kModelPlane;
    copy->m_kWorldPlane = m_kWorldPlane;
    copy->m_sL = m_sL;
    copy->m_sK = m_sK;
    return copy;
}

// Leaves the world projection and plane alone; they follow from the model values when
// UpdateProjection next runs.
void NiTextureEffect::ReadFromStream(NiStream& stream)
{
    NiDynamicEffect::ReadFromStream(stream);
    m_kModelProjMat.ReadFromStream(stream);
    stream.Read(m_kModelProjTrans.x);
    stream.Read(m_kModelProjTrans.y);
    stream.Read(m_kModelProjTrans.z);
    stream.Read(m_eFilter);
    stream.Read(m_eClamp);
    stream.Read(m_eTextureMode);
    stream.Read(m_eCoordMode);
    // Only the link is taken here, at its place in the record; ResolveLinks fetches the object
    // later.
    stream.ReadLinkID();
    std::uint8_t planeEnable = 0;
    stream.Read(planeEnable);
    m_bPlaneEnable = planeEnable != 0;
    stream.Read(m_kModelPlane.m_kNormal.x);
    stream.Read(m_kModelPlane.m_kNormal.y);
    stream.Read(m_kModelPlane.m_kNormal.z);
    stream.Read(m_kModelPlane.m_fConstant);
    stream.Read(m_sL);
    stream.Read(m_sK);
    if (stream.GetFileVersion() < kNoTrailerSince) {
        std::uint16_t dropped = 0;
        stream.Read(dropped);
    }
}

void NiTextureEffect::ResolveLinks(NiStream& stream)
{
    NiDynamicEffect::ResolveLinks(stream);
    // The base class goes first because links are handed out in the order they were read, and its
    // part of the record precedes this one.
    m_spTexture = stream.GetNextLinkedObject<NiTexture>();
}

bool NiTextureEffect::RegisterForSave(NiStream& stream)
{
    // When the base class returns false the texture is not registered from here either.
    if (!NiDynamicEffect::RegisterForSave(stream))
        return false;
    if (m_spTexture)
        m_spTexture->RegisterForSave(stream);
    return true;
}

// Writes the layout without the trailing u16, in the order ReadFromStream expects; a field added
// to one must be added to the other at the same position.
void NiTextureEffect::WriteToStream(NiStream& stream) const
{
    NiDynamicEffect::WriteToStream(stream);
    m_kModelProjMat.WriteToStream(stream);
    stream.Write(m_kModelProjTrans.x);
    stream.Write(m_kModelProjTrans.y);
    stream.Write(m_kModelProjTrans.z);
    stream.Write(m_eFilter);
    stream.Write(m_eClamp);
    stream.Write(m_eTextureMode);
    stream.Write(m_eCoordMode);
    stream.WriteLinkID(m_spTexture);
    stream.Write(std::uint8_t(m_bPlaneEnable ? 1 : 0));
    stream.Write(m_kModelPlane.m_kNormal.x);
    stream.Write(m_kModelPlane.m_kNormal.y);
    stream.Write(m_kModelPlane.m_kNormal.z);
    stream.Write(m_kModelPlane.m_fConstant);
    stream.Write(m_sL);
    stream.Write(m_sK);
}

bool NiTextureEffect::IsSameAs(const NiObject* other) const
{
    if (!NiDynamicEffect::IsSameAs(other))
        return false;
    // The cast relies on the base comparison having turned away objects of another type.
    // Floating-point values are then compared exactly, with no tolerance.
    const NiTextureEffect* effect = static_cast<const NiTextureEffect*>(other);
    return m_kModelProjMat == effect->m_kModelProjMat && m_kModelProjTrans == effect->m_kModelProjTrans &&
           m_eFilter == effect->m_eFilter && m_eClamp == effect->m_eClamp &&
           m_eTextureMode == effect->m_eTextureMode && m_eCoordMode == effect->m_eCoordMode &&
           m_bPlaneEnable == effect->m_bPlaneEnable &&
           m_kModelPlane.m_kNormal == effect->m_kModelPlane.m_kNormal &&
           m_kModelPlane.m_fConstant == effect->m_kModelPlane.m_fConstant && m_sL == effect->m_sL &&
           m_sK == effect->m_sK;
}

void NiTextureEffect::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiDynamicEffect::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    const NiMatrix3& m = m_kModelProjMat;
    NiAppendDebugString(strings, "%s = ((%g,%g,%g),(%g,%g,%g),(%g,%g,%g))", "m_kModelProjMat",
                        double(m.GetEntry(0, 0)), double(m.GetEntry(0, 1)), double(m.GetEntry(0, 2)),
                        double(m.GetEntry(1, 0)), double(m.GetEntry(1, 1)), double(m.GetEntry(1, 2)),
                        double(m.GetEntry(2, 0)), double(m.GetEntry(2, 1)), double(m.GetEntry(2, 2)));
    NiAppendDebugString(strings, "%s = (%g,%g,%g)", "m_kModelProjTrans", double(m_kModelProjTrans.x),
                        double(m_kModelProjTrans.y), double(m_kModelProjTrans.z));
    // Indexed by the mode value, so the order of the strings must follow the numbering of the
    // modes.
    static const char* const s_apcTextureModes[NUM_TEXTURE_MODES] = {
        "%s = PROJECTED_LIGHT",
        "%s = PROJECTED_SHADOW",
        "%s = ENVIRONMENT_MAP",
        "%s = FOG_MAP",
    };
    NiAppendEnumDebugString(strings, "m_eTextureMode", m_eTextureMode, s_apcTextureModes, NUM_TEXTURE_MODES);
    NiTexturingProperty::AppendFilterDebugString(strings, "m_eFilter", m_eFilter);
    NiTexturingProperty::AppendClampDebugString(strings, "m_eClamp", m_eClamp);
    // Same rule as above: the rows follow CoordGenType from 0 to 4, and a new mode needs a row
    // here.
    static const char* const s_apcCoordModes[NUM_COORD_GEN] = {
        "%s = WORLD_PARALLEL",    "%s = WORLD_PERSPECTIVE", "%s = SPHERE_MAP",
        "%s = SPECULAR_CUBE_MAP", "%s = DIFFUSE_CUBE_MAP",
    };
    NiAppendEnumDebugString(strings, "m_eCoordMode", m_eCoordMode, s_apcCoordModes, NUM_COORD_GEN);
    NiAppendDebugString(strings, "%s = %u", "m_bPlaneEnable", unsigned(m_bPlaneEnable));
    NiAppendDebugString(strings, "(%g,%g,%g), %g", double(m_kModelPlane.m_kNormal.x),
                        double(m_kModelPlane.m_kNormal.y), double(m_kModelPlane.m_kNormal.z),
                        double(m_kModelPlane.m_fConstant));
    NiAppendDebugString(strings, "%s = %hd", "m_sL", m_sL);
    NiAppendDebugString(strings, "%s = %hd", "m_sK", m_sK);
}
