// The record's buffer creation (entry 53) called from a library's own thread
// while a frame runs: a new buffer may move the registry's slots, which the
// frame reads without a lock, so the creation waits for the frame boundary
// (the frame's buffer lock), as the record's copies do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "NativeGameTest.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "platform/Mutex.h"
#include "runner/Run_Extensions.h"

namespace Ck43Ext {

using Ck43ExtBufferCreate = int32_t (*)(int32_t size, int32_t type, int32_t alignment);

struct Ck43ExtBufferCreateWaits : NativeGameTest {};

TEST_F(Ck43ExtBufferCreateWaits, ACreationFromAnotherThreadWaitsForTheFrameBoundary)
{
    const auto create = reinterpret_cast<Ck43ExtBufferCreate>(Run_ExtensionInterface().entries[53]);
    std::atomic<int32_t> made{-2};
    std::thread library;
    {
        // The frame's work holds the lock; the library's thread asks meanwhile.
        MutexGuard frame(Buffer_FrameMutex());
        library = std::thread([&] { made = create(64, buffer_grow, 1); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(made.load(), -2) << "the buffer was made while the frame held the registry";
    }
    library.join();
    ASSERT_GE(made.load(), 0);
    IBuffer* b = Buffer_Get(made.load());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_size, 64);
    // Called on the frame's own thread (inside an external call) it does not wait.
    const int32_t inside = [&] {
        MutexGuard frame(Buffer_FrameMutex());
        return create(8, buffer_fixed, 1);
    }();
    EXPECT_GE(inside, 0);
    Buffer_Free(inside);
    Buffer_Free(made.load());
}

}  // namespace Ck43Ext
