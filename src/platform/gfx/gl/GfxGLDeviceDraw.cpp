// The GL device's draws: vertex arrays from memory or a buffer, after the
// states, lights, transforms and stages that changed reached GL.
#include "platform/gfx/gl/GfxGLDevice.h"

#include <cstring>

namespace gfx::gl {

namespace {
// Screen vertices (x, y, z, rhw) as GL takes them: (x, y, z, 1) / rhw, four
// floats each.
void WriteScreenPositions(const std::uint8_t* vertices, std::uint32_t stride, std::uint32_t count, float* out)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        float p[4];
        // Copied out because the vertex bytes need not be aligned for float access.
        std::memcpy(p, vertices + std::size_t(i) * stride, 16);
        // rhw is 1/w, so GL's own divide by the fourth value gives the screen position back: x =
        // 100 with rhw = 0.5 becomes 200 with w = 2, and 200 / 2 is 100 again. An rhw of zero
        // takes w = 1 to avoid dividing by zero.
        const float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
        out[i * 4 + 0] = p[0] * w;
        out[i * 4 + 1] = p[1] * w;
        out[i * 4 + 2] = p[2] * w;
        out[i * 4 + 3] = w;
    }
}
} // namespace

Result DeviceGL::DrawPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                               std::uint32_t count, std::uint32_t)
{
    return Draw(type, fvf, static_cast<const std::uint8_t*>(vertices), 0, count, nullptr, 0);
}

Result DeviceGL::DrawIndexedPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                                      std::uint32_t vertexCount, const std::uint16_t* indices,
                                      std::uint32_t indexCount, std::uint32_t)
{
    return Draw(type, fvf, static_cast<const std::uint8_t*>(vertices), 0, vertexCount, indices, indexCount);
}

Result DeviceGL::DrawPrimitiveVB(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start,
                                 std::uint32_t count, std::uint32_t)
{
    return DrawBuffer(type, buffer, start, count, nullptr, 0);
}

Result DeviceGL::DrawIndexedPrimitiveVB(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start,
                                        std::uint32_t count, const std::uint16_t* indices,
                                        std::uint32_t indexCount, std::uint32_t)
{
    return DrawBuffer(type, buffer, start, count, indices, indexCount);
}

Result DeviceGL::DrawBuffer(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start,
                            std::uint32_t count, const std::uint16_t* indices, std::uint32_t indexCount)
{
    // The cast yields null for a null buffer as well as for one of another class, so both are
    // refused here.
    auto* vb = dynamic_cast<VertexBufferGL*>(buffer);
    if (!vb || vb->IsLocked())
        return ERR_INVALIDPARAMS;
    VertexBufferDesc d;
    vb->GetVertexBufferDesc(d);
    // Summed in 64 bits: a start of 0xFFFFFFFF with a count of 2 would wrap to 1 in 32 bits and
    // pass. This runs before the empty check, so an empty draw still fails when start lies past
    // the end.
    if (std::uint64_t(start) + count > d.numVertices)
        return ERR_INVALIDPARAMS;
    if (!FvfStride(d.fvf) || count == 0)
        return count == 0 ? OK : ERR_INVALIDPARAMS;
    // Screen vertices are rewritten on the CPU; the buffer keeps a copy.
    std::size_t offset = 0;
    // A source of 0 makes Draw read the vertices from vb->Data() instead.
    const GLuint source =
        (d.fvf & FVF_POSITION_MASK) == FVF_XYZRHW ? 0 : vb->DrawSource(start, count, offset);
    // Indices drawn with vertices in GL are kept in GL beside them.
    std::size_t elementOffset = 0;
    // Without a source, or without indices, this stays 0, and Draw then checks the indices itself
    // and streams them.
    const GLuint elements = source && indices ? vb->Elements(indices, indexCount, count, elementOffset) : 0;
    return Draw(type, d.fvf, vb->Data(), start, count, indices, indexCount, source, offset, elements,
                elementOffset);
}

namespace {
// Rounds up to a multiple of 16: 20 gives 32, and 32 stays 32.
constexpr std::size_t Align16(std::size_t bytes) { return (bytes + 15) & ~std::size_t(15); }
} // namespace

// The entry points above all lead here. Indices count from start, not from the beginning of base,
// so each must be below count. base must not be null when buffer is 0 or the vertices are screen
// vertices, because they are then read on the CPU.
Result DeviceGL::Draw(std::uint32_t type, std::uint32_t fvf, const std::uint8_t* base, std::uint32_t start,
                      std::uint32_t count, const std::uint16_t* indices, std::uint32_t indexCount,
                      GLuint buffer, std::size_t vertexOffset, GLuint elements, std::size_t elementOffset)
{
    std::uint32_t stride = FvfStride(fvf);
    if (!stride || count == 0)
        return count == 0 ? OK : ERR_INVALIDPARAMS;
    // A kept element list was checked when it was kept.
    if (indices && !elements)
        for (std::uint32_t i = 0; i < indexCount; ++i)
            if (indices[i] >= count)
                return ERR_INVALIDPARAMS;
    const std::uint32_t active = ActiveStages();
    RefreshPalettes(active);
    const bool screen = (fvf & FVF_POSITION_MASK) == FVF_XYZRHW;
    // Null when every vertex is in GL (a buffer without its memory copy).
    const std::uint8_t* first = base ? base + std::size_t(start) * stride : nullptr;

    // What GL does not hold yet goes through the stream ring in one write:
    // screen positions made homogeneous, (x, y, z, 1) / rhw for
    // perspective-correct texturing; vertices from memory; index lists not
    // kept beside their vertices.
    const std::size_t positionBytes = screen ? std::size_t(count) * 16 : 0;
    const std::size_t vertexBytes = buffer ? 0 : std::size_t(count) * stride;
    const std::size_t indexBytes = indices && !elements ? std::size_t(indexCount) * 2 : 0;
    Context* ctx = Context::Get();
    StreamRing& ring = ctx->m_kStream;
    std::size_t at = 0;
    GLuint positions = 0;
    std::size_t positionOffset = 0;
    // The parts lie in the order positions, vertices, indices, the first two padded to 16 bytes.
    // Three screen vertices of stride 24 with three indices need 48 + 80 + 6 = 134 bytes, with the
    // vertices at 48 and the indices at 128.
    void* mapped = ring.Map(Align16(positionBytes) + Align16(vertexBytes) + indexBytes, at);
    if (mapped) {
        auto* out = static_cast<std::uint8_t*>(mapped);
        if (screen)
            WriteScreenPositions(first, stride, count, reinterpret_cast<float*>(out));
        if (vertexBytes)
            std::memcpy(out + Align16(positionBytes), first, vertexBytes);
        if (indexBytes)
            std::memcpy(out + Align16(positionBytes) + Align16(vertexBytes), indices, indexBytes);
        // The handles change only once the unmap succeeds. If mapping or unmapping fails they keep
        // their values, and whatever has no buffer is drawn from memory below.
        if (ring.Unmap()) {
            if (screen) {
                positions = ring.Buffer();
                positionOffset = at;
            }
            if (!buffer) {
                buffer = ring.Buffer();
                vertexOffset = at + Align16(positionBytes);
            }
            if (indexBytes) {
                elements = ring.Buffer();
                elementOffset = at + Align16(positionBytes) + Align16(vertexBytes);
            }
        }
    }
    if (screen && !positions) {
        // GL reads client arrays at the draw call, so these positions sit in a member that stays
        // valid until then.
        m_kScratch.resize(std::size_t(count) * 4);
        WriteScreenPositions(first, stride, count, m_kScratch.data());
    }

    BeginGL();
    // The first vertex: an address in memory, or a byte offset into the buffer.
    const VertexSource source{buffer ? nullptr : first, buffer ? vertexOffset : 0};
    ApplyRenderStates();
    const bool lit = ApplyLighting(fvf);
    ApplyTransforms(screen);

    // Vertex arrays: from the buffer when one is given, else from memory
    // (with no buffer bound).
    std::uint32_t offset = 0;
    if (screen) {
        // A pointer call remembers the array buffer bound when it is made, so positions can come
        // from one place and the other fields from another. The rewritten positions are tightly
        // packed, hence stride 0.
        ctx->BindArrayBuffer(positions);
        glVertexPointer(4, GL_FLOAT, 0,
                        positions ? reinterpret_cast<const void*>(std::uintptr_t(positionOffset))
                                  : static_cast<const void*>(m_kScratch.data()));
        // The other fields are still read from the original vertices, past their x, y, z and rhw.
        offset = 16;
    }
    ctx->BindArrayBuffer(buffer);
    if (!screen) {
        glVertexPointer(3, GL_FLOAT, GLsizei(stride), source.At(0));
        offset = 12;
    }
    // offset walks the vertex in the order position, normal, diffuse, specular, coordinates. With
    // an untransformed position, a normal and a diffuse colour, these lie at 0, 12 and 24, and the
    // coordinates start at 28.
    EnableArray(m_kGL.normalArray, GL_NORMAL_ARRAY, fvf & FVF_NORMAL);
    if (fvf & FVF_NORMAL) {
        glNormalPointer(GL_FLOAT, GLsizei(stride), source.At(offset));
        offset += 12;
        // Drawing with a normal array leaves GL's current normal undefined, so the flag is cleared
        // and the next draw without normals sets zero again. The two colours below follow the same
        // scheme.
        m_kGL.zeroNormal = false;
    } else if (!m_kGL.zeroNormal) {
        glNormal3f(0, 0, 0);
        m_kGL.zeroNormal = true;
    }
    EnableArray(m_kGL.colorArray, GL_COLOR_ARRAY, fvf & FVF_DIFFUSE);
    if (fvf & FVF_DIFFUSE) {
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(stride), source.At(offset));
        offset += 4;
        m_kGL.whiteColor = false;
    } else if (!m_kGL.whiteColor) {
        glColor4f(1, 1, 1, 1);
        m_kGL.whiteColor = true;
    }
    EnableArray(m_kGL.secondaryArray, GL_SECONDARY_COLOR_ARRAY, fvf & FVF_SPECULAR);
    if (fvf & FVF_SPECULAR) {
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(stride), source.At(offset));
        offset += 4;
        m_kGL.blackSecondary = false;
    } else if (!m_kGL.blackSecondary) {
        glSecondaryColor3f(0, 0, 0);
        m_kGL.blackSecondary = true;
    }
    Enable(m_kGL.colorSum, GL_COLOR_SUM, m_auiRS[RS_SPECULARENABLE] && (fvf & FVF_SPECULAR) && !lit);
    // Must run while buffer is still bound, since the coordinate pointers set inside refer to it.
    // offset has reached the first coordinate set by now.
    ApplyStages(active, fvf, source, stride, offset);

    // A type without a case below is drawn as a triangle list.
    GLenum mode = GL_TRIANGLES;
    switch (type) {
    case PT_POINTLIST:
        mode = GL_POINTS;
        break;
    case PT_LINELIST:
        mode = GL_LINES;
        break;
    case PT_LINESTRIP:
        mode = GL_LINE_STRIP;
        break;
    case PT_TRIANGLESTRIP:
        mode = GL_TRIANGLE_STRIP;
        break;
    case PT_TRIANGLEFAN:
        mode = GL_TRIANGLE_FAN;
        break;
    default:
        break;
    }
    if (elements) {
        ctx->BindElementBuffer(elements);
        glDrawElements(mode, GLsizei(indexCount), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(std::uintptr_t(elementOffset)));
    } else if (indices) {
        // With an element buffer bound GL would take the pointer as an offset into it, so it is
        // unbound for indices in memory. The range 0 to count - 1 holds because these indices were
        // checked above.
        ctx->BindElementBuffer(0);
        glDrawRangeElements(mode, 0, count - 1, GLsizei(indexCount), GL_UNSIGNED_SHORT, indices);
    } else {
        // The first vertex is 0 because start already went into first or into DrawSource.
        glDrawArrays(mode, 0, GLsizei(count));
    }
    m_pkTarget->MarkChanged();
    return OK;
}

} // namespace gfx::gl
