// Task token ids wrap to 0 after the largest id: a token still alive then is
// passed over, so that a new token never takes over its references and a job
// waiting for it keeps waiting until it really goes.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/JobManager.h"

namespace Ck47LeadJobTokens {

int g_ck47LeadTokenJobsRun = 0;
void Ck47LeadTokenJob(void*) { ++g_ck47LeadTokenJobsRun; }

TEST(Ck47LeadJobTokens, TheWrapPassesOverLiveTokens)
{
    JobManager jobs;
    jobs.Init(3);
    g_ck47LeadTokenJobsRun = 0;
    const int32_t live = jobs.CreateTaskToken();
    const int32_t alsoLive = jobs.CreateTaskToken();
    ASSERT_EQ(live, 0);
    ASSERT_EQ(alsoLive, 1);

    jobs.SetNextTaskToken(INT32_MAX);
    EXPECT_EQ(jobs.CreateTaskToken(), INT32_MAX);
    const int32_t wrapped = jobs.CreateTaskToken();
    EXPECT_EQ(wrapped, 2);  // 0 and 1 are alive

    // A job waiting for the live token does not run when the new one goes.
    ASSERT_GE(jobs.AddJob(Ck47LeadTokenJob, nullptr, -1, &live, 1, true), 0);
    jobs.ReleaseTaskToken(wrapped);
    EXPECT_TRUE(jobs.TokenExists(live));
    jobs.RunMainThreadJobs(1000);
    EXPECT_EQ(g_ck47LeadTokenJobsRun, 0);
    jobs.ReleaseTaskToken(live);
    jobs.RunMainThreadJobs(1000);
    EXPECT_EQ(g_ck47LeadTokenJobsRun, 1);

    // Freed ids are taken again after the wrap.
    jobs.SetNextTaskToken(INT32_MAX);
    jobs.ReleaseTaskToken(INT32_MAX);
    EXPECT_EQ(jobs.CreateTaskToken(), INT32_MAX);
    EXPECT_EQ(jobs.CreateTaskToken(), 0);
    EXPECT_EQ(jobs.CreateTaskToken(), 2);
    EXPECT_TRUE(jobs.TokenExists(alsoLive));
}

}  // namespace Ck47LeadJobTokens
