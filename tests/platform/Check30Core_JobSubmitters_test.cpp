// The job manager used from several threads at once, and shut down with
// jobs still queued and one still running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/JobManager.h"

namespace {

struct Check30CoreGroup {
    int size = 0;
    std::atomic<int> done{0};
    std::atomic<int> followUpEarly{0};
    std::atomic<bool> followedUp{false};
};

void Check30CoreMember(void* data) { static_cast<Check30CoreGroup*>(data)->done.fetch_add(1); }

void Check30CoreFollowUp(void* data)
{
    auto* group = static_cast<Check30CoreGroup*>(data);
    if (group->done.load() != group->size) group->followUpEarly.fetch_add(1);
    group->followedUp.store(true);
}

bool Check30CoreWaitFor(const std::vector<std::unique_ptr<Check30CoreGroup>>& groups)
{
    for (int i = 0; i < 20000; ++i) {
        bool all = true;
        for (const auto& g : groups) all = all && g->followedUp.load();
        if (all) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::atomic<int> s_check30CoreRan{0};
std::atomic<bool> s_check30CoreRunning{false};

void Check30CoreCount(void*) { s_check30CoreRan.fetch_add(1); }

// Runs while the manager shuts down and queues more work on the way out.
void Check30CoreSlowJob(void* data)
{
    s_check30CoreRunning.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto* jm = static_cast<JobManager*>(data);
    for (int i = 0; i < 20; ++i) jm->AddJob(Check30CoreCount, nullptr, -1, nullptr, 0, false);
}

}  // namespace

// Three threads submit token groups and their follow-ups at once: every
// follow-up runs, and only after all jobs of its group.
TEST(Check30CoreJobs, GroupsSubmittedFromSeveralThreads)
{
    JobManager jm;
    jm.Init(6);
    jm.StartWorkers();
    std::vector<std::unique_ptr<Check30CoreGroup>> groups;
    std::mutex groupsLock;
    std::vector<std::thread> submitters;
    for (int t = 0; t < 3; ++t) {
        submitters.emplace_back([&jm, &groups, &groupsLock, t] {
            for (int i = 0; i < 200; ++i) {
                auto group = std::make_unique<Check30CoreGroup>();
                group->size = 1 + (i + t) % 7;
                Check30CoreGroup* g = group.get();
                {
                    std::lock_guard<std::mutex> lock(groupsLock);
                    groups.push_back(std::move(group));
                }
                const int32_t token = jm.CreateTaskToken();
                for (int k = 0; k < g->size; ++k) jm.AddJob(Check30CoreMember, g, token, nullptr, 0, false);
                jm.ReleaseTaskToken(token);
                jm.AddJob(Check30CoreFollowUp, g, -1, &token, 1, false);
            }
        });
    }
    for (std::thread& s : submitters) s.join();
    ASSERT_TRUE(Check30CoreWaitFor(groups));
    int early = 0;
    for (const auto& g : groups) early += g->followUpEarly.load();
    EXPECT_EQ(early, 0);
}

// Shutting down waits for the running job, which may still add jobs; the
// queued ones (waiting for a token that is never released, or on the
// main-thread queue) are dropped without running and without leaking.
TEST(Check30CoreJobs, ShutDownWithJobsPendingAndOneRunning)
{
    s_check30CoreRan.store(0);
    s_check30CoreRunning.store(false);
    {
        JobManager jm;
        jm.Init(3);  // one worker
        jm.StartWorkers();
        const int32_t never = jm.CreateTaskToken();
        jm.AddJob(Check30CoreSlowJob, &jm, -1, nullptr, 0, false);
        for (int i = 0; i < 10; ++i) jm.AddJob(Check30CoreCount, nullptr, never, &never, 1, false);
        for (int i = 0; i < 10; ++i) jm.AddJob(Check30CoreCount, nullptr, -1, nullptr, 0, true);
        while (!s_check30CoreRunning.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_LE(s_check30CoreRan.load(), 20);
}
