/*
 * Checks that the application's embedded options record starts with its defaults and is the same
 * object at each request, and that the skip handler turns key states into single skips.
 */
#include "app/frame/Application.h"
#include "app/input/AppSkipActionHandler.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

namespace {

class AppRecordsTest : public TempDirTest {};

TEST_F(AppRecordsTest, ApplicationRecords)
{
    CApplication application(4, "Korvu04", "Korvu04", "Korvu04.ini");
    CAppRenderOptions* options = application.GetEmbeddedRecord();
    EXPECT_EQ(options->GetRecordFlagByte(), 0);
    EXPECT_EQ(options->m_ucWorldSpaceEnvMapping, 1);
    options->m_ucShowDialog = 1;
    EXPECT_EQ(application.GetEmbeddedRecord()->GetRecordFlagByte(), 1);

    CAppSkipActionHandler skip;
    const bool pressed[] = {false, true, true, true, false, false, true, false};
    // A skip shows on release: held at 1 to 3, reported at 4, gone at 5.
    const int skipped[] = {0, 0, 0, 0, 1, 0, 0, 1};
    for (int i = 0; i < 8; ++i) {
        skip.ProcessSkipInput(pressed[i]);
        EXPECT_EQ(skip.IsSkipped(), skipped[i]) << i;
    }
}

} // namespace
