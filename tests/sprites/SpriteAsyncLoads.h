// Asynchronous image loads for a sprite test: run on two workers of their own,
// the image events they post handed to the test's recorder. End puts the
// engine's job manager and event hook back and drops what is still queued.
#pragma once

#include "library/Async_Queue.h"
#include "objects/Event_Steps.h"
#include "platform/JobManager.h"
#include "render/Texture_LoadManager.h"

struct SpriteAsyncLoads {
    using EventRecorder = void (*)(CRoom* room, int32_t type, int32_t sub);
    JobManager jobs;
    JobManager* previousJobs = nullptr;
    EventRecorder previousDispatch = nullptr;

    void Begin(EventRecorder record)
    {
        jobs.Init(2);
        jobs.StartWorkers();
        previousJobs = g_pJobManager;
        g_pJobManager = &jobs;
        previousDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = record;
        Async_ClearRequests();
    }
    void End()
    {
        g_TextureLoadManager.Clear();
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = previousDispatch;
        g_pJobManager = previousJobs;
    }
};
