// Tests over the whole demo data set: each test writes it into its own
// folder, which is then the "file:" root the game reads from.
#pragma once

#include "DataSet.h"

#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

#include <string>

class DemoDataSetTest : public EngineFileTest {
protected:
    void SetUp() override
    {
        EngineFileTest::SetUp();
        std::string error;
        ASSERT_TRUE(content::MakeDataSet(Dir().string(), error)) << error;
        VfsShutdown();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    }
};
