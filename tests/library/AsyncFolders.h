// What the tests of asynchronous file work share: temporary "run", "bundle"
// and "save" folders with the working folder moved into "run", the buffer
// table and the asynchronous queues emptied, and object events sent to a
// recorder for the test's length.
#pragma once

#include <filesystem>
#include <memory>

#include "../platform/Services_TestUtil.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Async.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "platform/LoadSave.h"

// A number of an asynchronous event's map by key; -99 when the map or the
// key is missing.
inline double AsyncMapField(int32_t map, const char* key)
{
    CDS_Map* m = DsMap_Get(map);
    if (m == nullptr) return -99;
    RValue k;
    RValue_InitString(&k, key);
    DsMapEntry* e = m->Find(&k);
    RValue_Release(&k);
    return e ? e->value.val : -99;
}

struct AsyncFolders {
    svc_test::TempDir root;
    std::unique_ptr<svc_test::ChangeDir> cwd;
    void (*saved)(CRoom*, int32_t, int32_t) = nullptr;

    void BeginFolders(void (*record)(CRoom*, int32_t, int32_t))
    {
        Buffer_FreeAll();
        Buffer_ResetAsync();
        Async_ClearRequests();
        for (const char* d : {"run", "bundle", "save"}) std::filesystem::create_directories(root / d);
        cwd = std::make_unique<svc_test::ChangeDir>(root / "run");
        LoadSave_SetBundleFolder((root / "bundle").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
        saved = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = record;
    }

    void EndFolders()
    {
        Async_ClearRequests();
        Buffer_ResetAsync();
        g_pSequenceDispatchObjectEvent = saved;
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        Buffer_FreeAll();
    }
};
