// The GL device's draws: vertex arrays from memory or a buffer, after the
// states, lights, transforms and stages that changed reached GL.
#include "platform/gfx/gl/GfxGLDevice.h"

#include <cstring>

namespace gfx::gl {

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
    auto* vb = dynamic_cast<VertexBufferGL*>(buffer);
    if (!vb || vb->IsLocked())
        return ERR_INVALIDPARAMS;
    VertexBufferDesc d;
    vb->GetVertexBufferDesc(d);
    if (std::uint64_t(start) + count > d.numVertices)
        return ERR_INVALIDPARAMS;
    // Screen vertices are rewritten on the CPU; the buffer keeps a copy.
    const GLuint source = (d.fvf & FVF_POSITION_MASK) == FVF_XYZRHW || count == 0 ? 0 : vb->DrawSource();
    // Indices drawn with vertices in GL are kept in GL beside them.
    std::size_t offset = 0;
    const GLuint elements = source && indices ? vb->Elements(indices, indexCount, count, offset) : 0;
    return Draw(type, d.fvf, source ? nullptr : vb->Data(), start, count, indices, indexCount, source,
                elements, offset);
}

Result DeviceGL::Draw(std::uint32_t type, std::uint32_t fvf, const std::uint8_t* base, std::uint32_t start,
                      std::uint32_t count, const std::uint16_t* indices, std::uint32_t indexCount,
                      GLuint buffer, GLuint elements, std::size_t elementOffset)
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
    BeginGL();
    // The first vertex: an address in memory, or a byte offset into the buffer.
    const VertexSource source{buffer ? nullptr : base, std::size_t(start) * stride};
    bool screen = (fvf & FVF_POSITION_MASK) == FVF_XYZRHW;
    ApplyRenderStates();
    const bool lit = ApplyLighting(fvf);
    ApplyTransforms(screen);

    // Vertex arrays: from the buffer when one is given, else from memory.
    std::uint32_t offset = 0;
    if (buffer)
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (screen) {
        // x, y, z, rhw: send homogeneous (x, y, z, 1) / rhw for perspective-correct texturing.
        m_kScratch.resize(std::size_t(count) * 4);
        for (std::uint32_t i = 0; i < count; ++i) {
            float p[4];
            std::memcpy(p, base + source.offset + std::size_t(i) * stride, 16);
            float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
            m_kScratch[i * 4 + 0] = p[0] * w;
            m_kScratch[i * 4 + 1] = p[1] * w;
            m_kScratch[i * 4 + 2] = p[2] * w;
            m_kScratch[i * 4 + 3] = w;
        }
        glVertexPointer(4, GL_FLOAT, 0, m_kScratch.data());
        offset = 16;
    } else {
        glVertexPointer(3, GL_FLOAT, GLsizei(stride), source.At(0));
        offset = 12;
    }
    EnableArray(m_kGL.normalArray, GL_NORMAL_ARRAY, fvf & FVF_NORMAL);
    if (fvf & FVF_NORMAL) {
        glNormalPointer(GL_FLOAT, GLsizei(stride), source.At(offset));
        offset += 12;
    } else {
        glNormal3f(0, 0, 0);
    }
    EnableArray(m_kGL.colorArray, GL_COLOR_ARRAY, fvf & FVF_DIFFUSE);
    if (fvf & FVF_DIFFUSE) {
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(stride), source.At(offset));
        offset += 4;
    } else {
        glColor4f(1, 1, 1, 1);
    }
    EnableArray(m_kGL.secondaryArray, GL_SECONDARY_COLOR_ARRAY, fvf & FVF_SPECULAR);
    if (fvf & FVF_SPECULAR) {
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(stride), source.At(offset));
        offset += 4;
    } else {
        glSecondaryColor3f(0, 0, 0);
    }
    Enable(m_kGL.colorSum, GL_COLOR_SUM, m_auiRS[RS_SPECULARENABLE] && (fvf & FVF_SPECULAR) && !lit);
    ApplyStages(active, fvf, source, stride, offset);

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
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
        glDrawElements(mode, GLsizei(indexCount), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(std::uintptr_t(elementOffset)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else if (indices) {
        glDrawElements(mode, GLsizei(indexCount), GL_UNSIGNED_SHORT, indices);
    } else {
        glDrawArrays(mode, 0, GLsizei(count));
    }
    // Only draws from a buffer bind one.
    if (buffer)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_pkTarget->MarkChanged();
    return OK;
}

} // namespace gfx::gl
