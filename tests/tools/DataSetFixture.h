// Tests over the whole demo data set: each test copies the build's set
// (TestDataSet.h) into its own folder, which is then the "file:" root the
// game reads from.
#pragma once

#include "support/EngineFileFixture.h"
#include "tools/TestDataSet.h"

#include <gtest/gtest.h>

#include <string>

class DemoDataSetTest : public EngineFileTest {
protected:
    void SetUp() override
    {
        EngineFileTest::SetUp();
        std::string error;
        ASSERT_TRUE(CopyTestDataSet(Dir(), error)) << error;
        VfsShutdown();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    }
};
