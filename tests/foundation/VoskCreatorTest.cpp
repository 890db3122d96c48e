/*
 * Checks that creators held through their common base type build the derived class each was
 * instantiated with, and report the name passed to the constructor or "CBase" when none is passed.
 */
#include "foundation/VoskCreator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Device {
    virtual ~Device() = default;
    virtual int Kind() const = 0;
};
struct Keyboard : Device {
    int Kind() const override { return 1; }
};
struct Mouse : Device {
    int Kind() const override { return 2; }
};

TEST(VoskCreatorTest, CreatesTheDerivedClassByKind)
{
    std::unique_ptr<CBaseCreator<Device>> creators[] = {
        std::make_unique<CCommonCreator<Device, Keyboard>>(),
        std::make_unique<CCommonCreator<Device, Mouse>>(VoskString("Mouse")),
    };
    EXPECT_STREQ(creators[0]->GetName().GetChars(), "CBase");
    EXPECT_STREQ(creators[1]->GetName().GetChars(), "Mouse");
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<Device> device(creators[i]->Create());
        ASSERT_NE(device, nullptr);
        // Keyboard returns 1 and Mouse 2, so the creator at index i must give i + 1.
        EXPECT_EQ(device->Kind(), i + 1);
    }
}

} // namespace
