// The demo car's shadow model as the content maker writes it: the shadow
// volume's caster build finds its "ShadowNode" and makes one hull per part,
// and seen from above the silhouette has a loop per part.
#include "ShadowModelMaker.h"

#include "effects/VoskShadowSilhouette.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ShadowModelTest : public EngineFileTest {};

} // namespace

TEST_F(ShadowModelTest, CasterHasAHullPerPart)
{
    NiRegisterEngineClasses();
    std::filesystem::create_directories(Dir() / "data" / "nif");
    NiStream saver;
    saver.InsertObject(content::MakeShadowModel());
    ASSERT_TRUE(saver.Save(content::kShadowModelFile)) << NiStream::GetLastErrorMessage();

    NiPointer<NiTriShape> caster =
        BuildCasterMesh(VoskString("shadow.nif"), VoskString("ShadowNode"), 18, 42);
    ASSERT_NE(caster, nullptr);
    NiGeometryData* data = caster->GetModelData();
    ASSERT_EQ(data->GetVertexCount(), 16);
    // The cabin (smaller bound) comes first.
    for (std::uint16_t i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(std::abs(data->GetVertices()[i].x), 6.0f);
        EXPECT_FLOAT_EQ(std::abs(data->GetVertices()[i + 8].x), 7.0f);
    }
    CVoskShadowSilhouette silhouette(caster);
    const NiPoint3* const* list = silhouette.FindSilhouette(NiPoint3(0, 0, 1000));
    int loops = 0;
    for (std::size_t i = 0; list[i]; ++i) {
        while (list[i])
            ++i;
        ++loops;
    }
    EXPECT_EQ(loops, 2);
    EXPECT_FALSE(silhouette.WasSearchCut());
}
