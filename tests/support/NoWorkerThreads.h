// A job manager whose worker threads cannot start, for child copies of a test
// program: thread creation is refused under a cap of the address space while
// the workers start, so every job goes to the main-thread queue. The parent
// checks what such a child printed with NoWorkerThreads_ExpectRan.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "platform/JobManager.h"

// Puts such a job manager in place for its life, then the one before back.
struct NoWorkerThreads {
    JobManager* before = g_pJobManager;
    NoWorkerThreads()
    {
        g_pJobManager = new JobManager();
        g_pJobManager->Init(4);
        HugeSizeCap cap(uint64_t(4) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        g_pJobManager->StartWorkers();
    }
    ~NoWorkerThreads()
    {
        delete g_pJobManager;
        g_pJobManager = before;
    }
    NoWorkerThreads(const NoWorkerThreads&) = delete;
    NoWorkerThreads& operator=(const NoWorkerThreads&) = delete;
};

// The child ran without worker threads, printed the expected line and ended
// cleanly.
inline void NoWorkerThreads_ExpectRan(const ChildRun& run, const std::string& what, const char* expected)
{
    const std::string shown = what + ": " + run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_NE(run.output.find("JobManager: no worker thread could be started"), std::string::npos) << shown;
    EXPECT_NE(run.output.find(expected), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
}
