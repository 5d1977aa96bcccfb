// A services test whose asynchronous events (HTTP answers and the like) go to
// Record in place of the room's objects, with the requests cleared around
// each test and the "File.." area entered.
#pragma once

#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "objects/Event_Steps.h"

namespace services_test {

template <void (*Record)(CRoom*, int32_t, int32_t)>
struct HttpEventsTest : ServicesTest {
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("http_get") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        Async_ClearRequests();
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = Record;
    }
    void TearDown() override
    {
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        ServicesTest::TearDown();
    }
};

}  // namespace services_test
