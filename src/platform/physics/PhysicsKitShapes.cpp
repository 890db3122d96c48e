// The kit's collision shapes: hulls built with qhull, and triangle soups
// (see PhysicsKit.h).
#include "platform/physics/PhysicsKit.h"

#include "platform/physics/PhysicsKitInternal.h"

#include <BulletCollision/Gimpact/btGImpactShape.h>
#include <LinearMath/btGeometryUtil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

using namespace physkit;

bool PhysKitBuildHull(const float* points, std::uint32_t count, std::vector<float>& vertices,
                      std::vector<std::uint32_t>& triangles)
{
    vertices.clear();
    triangles.clear();
    if (!points || count < 4 || count > (1u << 24))
        return false;
    std::vector<coordT> coords(std::size_t(count) * 3);
    for (std::size_t i = 0; i < coords.size(); ++i) {
        if (!std::isfinite(points[i]))
            return false;
        coords[i] = points[i];
    }
    static FILE* s_pkNull = std::fopen("/dev/null", "w");
    qhT qhStorage;
    qhT* qh = &qhStorage;
    qh_zero(qh, s_pkNull);
    char flags[] = "qhull Qt";
    const int exitCode =
        qh_new_qhull(qh, 3, static_cast<int>(count), coords.data(), False, flags, nullptr, s_pkNull);
    bool ok = exitCode == 0;
    if (ok) {
        std::vector<std::int32_t> remap(count, -1);
        facetT* facet;
        vertexT* vertex;
        vertexT** vertexp;
        FORALLfacets
        {
            if (facet->upperdelaunay)
                continue;
            std::uint32_t tri[3];
            int n = 0;
            FOREACHvertex_(facet->vertices)
            {
                if (n >= 3)
                    break;
                const int id = qh_pointid(qh, vertex->point);
                if (id < 0 || id >= static_cast<int>(count))
                    continue;
                if (remap[id] < 0) {
                    remap[id] = static_cast<std::int32_t>(vertices.size() / 3);
                    vertices.push_back(points[id * 3]);
                    vertices.push_back(points[id * 3 + 1]);
                    vertices.push_back(points[id * 3 + 2]);
                }
                tri[n++] = static_cast<std::uint32_t>(remap[id]);
            }
            if (n != 3)
                continue;
            // Outward: the triangle's normal agrees with the facet's.
            const float* p0 = &vertices[tri[0] * 3];
            const float* p1 = &vertices[tri[1] * 3];
            const float* p2 = &vertices[tri[2] * 3];
            btVector3 e1 = V(p1) - V(p0), e2 = V(p2) - V(p0);
            btVector3 nrm = e1.cross(e2);
            if (nrm.dot(btVector3(facet->normal[0], facet->normal[1], facet->normal[2])) < 0)
                std::swap(tri[1], tri[2]);
            triangles.insert(triangles.end(), tri, tri + 3);
        }
        ok = !triangles.empty();
    }
    qh_freeqhull(qh, !qh_ALL);
    int curlong = 0, totlong = 0;
    qh_memfreeshort(qh, &curlong, &totlong);
    if (!ok) {
        vertices.clear();
        triangles.clear();
    }
    return ok;
}

PhysKitShape* PhysKitCreateHullShape(const float* points, std::uint32_t count)
{
    if (!points || count == 0)
        return nullptr;
    for (std::size_t i = 0; i < std::size_t(count) * 3; ++i)
        if (!std::isfinite(points[i]))
            return nullptr;
    const float margin = g_fDefaultMargin;
    auto* shape = new PhysKitShape();
    std::vector<float> vertices;
    std::vector<std::uint32_t> triangles;
    btConvexHullShape* hull = new btConvexHullShape();
    if (PhysKitBuildHull(points, count, vertices, triangles)) {
        // The margin lies outside the points: move the planes in by it, so the
        // surface with its margin is where the points say.
        btAlignedObjectArray<btVector3> corners, planes, shrunk;
        for (std::size_t i = 0; i < vertices.size(); i += 3)
            corners.push_back(V(&vertices[i]));
        btGeometryUtil::getPlaneEquationsFromVertices(corners, planes);
        for (int i = 0; i < planes.size(); ++i)
            planes[i][3] += margin;
        btGeometryUtil::getVerticesFromPlaneEquations(planes, shrunk);
        const btAlignedObjectArray<btVector3>& use = shrunk.size() >= 4 ? shrunk : corners;
        for (int i = 0; i < use.size(); ++i)
            hull->addPoint(use[i], false);
    } else {
        for (std::uint32_t i = 0; i < count; ++i)
            hull->addPoint(V(points + i * 3), false);
    }
    hull->recalcLocalAabb();
    hull->setMargin(margin);
    shape->m_pkShape = hull;
    return shape;
}

PhysKitShape* PhysKitCreateSoupShape(const float* vertices, std::uint32_t vertexCount,
                                     const std::uint32_t* indices, std::uint32_t triangleCount, bool movable)
{
    if (!vertices || !indices || vertexCount == 0 || triangleCount == 0)
        return nullptr;
    for (std::size_t i = 0; i < std::size_t(vertexCount) * 3; ++i)
        if (!std::isfinite(vertices[i]))
            return nullptr;
    for (std::size_t i = 0; i < std::size_t(triangleCount) * 3; ++i)
        if (indices[i] >= vertexCount)
            return nullptr;
    auto* shape = new PhysKitShape();
    shape->m_bSoup = true;
    shape->m_kVertices.assign(vertices, vertices + std::size_t(vertexCount) * 3);
    shape->m_kIndices.assign(indices, indices + std::size_t(triangleCount) * 3);
    shape->m_pkMesh = new btTriangleIndexVertexArray(
        static_cast<int>(triangleCount), shape->m_kIndices.data(), 3 * sizeof(int),
        static_cast<int>(vertexCount), shape->m_kVertices.data(), 3 * sizeof(float));
    if (movable) {
        auto* gimpact = new btGImpactMeshShape(shape->m_pkMesh);
        gimpact->setMargin(0.0f);
        gimpact->updateBound();
        shape->m_pkShape = gimpact;
    } else {
        shape->m_pkShape = new btBvhTriangleMeshShape(shape->m_pkMesh, true);
    }
    return shape;
}

void PhysKitDeleteShape(PhysKitShape* shape)
{
    if (!shape)
        return;
    delete shape->m_pkShape;
    delete shape->m_pkMesh;
    delete shape;
}

bool PhysKitIsSoupShape(const PhysKitShape* shape) { return shape && shape->m_bSoup; }
