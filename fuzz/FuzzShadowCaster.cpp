// Shadow models and light positions: a scene file (its "ShadowNode" or first
// object) becomes a caster mesh, whose silhouette is searched and cut into
// polygons from two lights taken from the input's last 24 bytes. Every loop
// is closed, the list stays in its bound and the pools in their capacities.
#include "FuzzCommon.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "effects/VoskNiPolygon.h"
#include "effects/VoskShadowSilhouette.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"
#include "support/MemoryBinaryStream.h"

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // These positions stand when the input is shorter than 24 bytes or when a light's own three
    // values are not all finite.
    NiPoint3 lights[2] = {NiPoint3(0, 0, 1000), NiPoint3(500, -300, 40)};
    std::size_t sceneSize = size;
    if (size >= 24) {
        // Six floats of 4 bytes are cut off the end. An input of 100 bytes gives a scene of 76
        // bytes with the lights read from offset 76; one of exactly 24 bytes gives an empty scene.
        sceneSize = size - 24;
        float values[6];
        // Copied rather than cast, since nothing aligns this offset for a float.
        std::memcpy(values, data + sceneSize, sizeof(values));
        for (int i = 0; i < 2; ++i) {
            // Each light is judged alone: a NaN in values[4] leaves the second light at (500,
            // -300, 40), while the first still takes values 0 to 2.
            if (std::isfinite(values[i * 3]) && std::isfinite(values[i * 3 + 1]) &&
                std::isfinite(values[i * 3 + 2]))
                lights[i] = NiPoint3(values[i * 3], values[i * 3 + 1], values[i * 3 + 2]);
        }
    }
    NiStream stream;
    MemoryBinaryStream input(reinterpret_cast<const char*>(data), sceneSize);
    stream.SetInputStream(&input);
    const bool loaded = stream.LoadFromStream();
    stream.SetInputStream(nullptr);
    NiPointer<NiAVObject> model;
    if (loaded && stream.GetObjectCount() > 0) {
        NiObject* top = stream.GetObjectAt(0);
        // A "ShadowNode" that is missing or is no NiNode falls back to the first object. If that
        // is no NiAVObject either, the model stays null.
        model = NiDynamicCast<NiNode>(FindObjectByNameFrom(top, "ShadowNode", 0));
        if (!model)
            model = NiDynamicCast<NiAVObject>(top);
        if (model)
            model->Update(0.0f, true);
    }
    // Reached with a null model too, after a failed load for instance, and a mesh is demanded even
    // then.
    NiPointer<NiTriShape> caster = BuildCasterFromModel(model, 50.0f, 80.0f);
    FUZZ_CHECK(caster);
    CVoskShadowSilhouette silhouette(caster);
    for (const NiPoint3& light : lights) {
        const NiPoint3* const* list = silhouette.FindSilhouette(light);
        std::size_t i = 0;
        // Each loop is a run of point pointers ended by a null, and one more null ends the list.
        // For A B C A null null the inner loop stops with n = 4 at index 4, the step past the null
        // gives 5, and the outer loop ends there.
        while (list[i]) {
            const NiPoint3* first = list[i];
            std::size_t n = 0;
            while (list[i]) {
                ++i;
                ++n;
            }
            // Closed means the same pointer at both ends, not equal coordinates. A lone point
            // would match itself, hence the minimum of two.
            FUZZ_CHECK(n >= 2 && list[i - 1] == first);
            ++i;
        }
        // Here i is the index of the final null, so i + 1 entries are in use. An empty list is
        // exempt.
        FUZZ_CHECK(i + 1 <= silhouette.GetListCapacity() || i == 0);
        silhouette.BuildSilhouettePolygons(light);
        FUZZ_CHECK(CVoskNiPolygonPool::GetUsedVertices() <= CVoskNiPolygonPool::kVertexCapacity);
        FUZZ_CHECK(CVoskNiPolygonPool::GetUsedPlanes() <= CVoskNiPolygonPool::kPlaneCapacity);
        for (std::uint32_t k = 0; k < CVoskNiPolygonPool::GetListCount(); ++k) {
            const CVoskNiPolygonRecord* record = CVoskNiPolygonPool::GetListAt(k);
            FUZZ_CHECK(record && record->m_pkPolygon && record->m_pkPlanes);
        }
    }
    return 0;
}
