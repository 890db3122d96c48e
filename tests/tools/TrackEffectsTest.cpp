// The demo track's node effects: every effect node names an effect type and
// finds what it refers to, and the falling sign's fade settings match it.
#include "TrackEffects.h"
#include "TrackMaker.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "effects/Effect.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskWildCard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(TrackEffectsTest, EveryEffectTypeStandsBesideTheTrack)
{
    const content::TrackScene track = content::MakeTrackScene(content::TrackVariant::Plain);
    // Only the row's presence is checked; the nodes below are looked up from the track root, not
    // from the row.
    NiAVObject* row = track.root->FindByName("EffectRow");
    ASSERT_NE(row, nullptr);
    std::set<std::string> types;
    const char* const nodes[] = {"Windmill", "StreetLamp",  "Beacon",       "Building",
                                 "Arc",      "Transformer", "FallingSign01"};
    for (const char* name : nodes) {
        NiAVObject* node = track.root->FindByName(name);
        // Stops the test at a missing node, since the next line reads a property from it.
        ASSERT_NE(node, nullptr) << name;
        types.insert(GetNodeProperty(node, "General", "Type", "").GetChars());
    }
    // Built from CEffect's own type list, so a type added there needs no change here.
    std::set<std::string> known;
    for (std::uint32_t i = 0; i < CEffect::kTypeCount; ++i)
        known.insert(CEffect::GetTypeName(i));
    for (const std::string& type : types)
        EXPECT_TRUE(known.count(type)) << type;
    // The set drops duplicates, so seven entries from seven nodes means no two nodes share a type.
    EXPECT_EQ(types.size(), 7u);
    // The references resolve: the bolt's pylons, the lamp's ground.
    NiAVObject* arc = track.root->FindByName("Arc");
    EXPECT_NE(CEffect::FindReferencedNode(arc, GetNodeProperty(arc, "Effect", "SourceName", "")), nullptr);
    EXPECT_NE(CEffect::FindReferencedNode(arc, GetNodeProperty(arc, "Effect", "TargetName", "")), nullptr);
    NiAVObject* lamp = track.root->FindByName("StreetLamp");
    // Unlike the arc's names, this path is written out here, not read from the node, so renaming
    // the ground means changing it too.
    EXPECT_NE(CEffect::FindReferencedNode(lamp, VoskString("..\\LampGround")), nullptr);
}

TEST(TrackEffectsTest, TheSignsFadeSectionComesFirst)
{
    const content::IniText ini = content::EffectFadeIni();
    // front() below needs at least one section.
    ASSERT_FALSE(ini.sections.empty());
    const auto& lines = ini.sections.front().lines;
    ASSERT_EQ(lines.front().first, "Wildcard");
    CVoskWildCard wildcard(lines.front().second.c_str());
    // The pattern must take the sign yet leave other objects alone: a bare "*" would pass this
    // check and fail the next.
    EXPECT_TRUE(wildcard.Match("FallingSign01"));
    EXPECT_FALSE(wildcard.Match("TyreStack0"));
}
