// The record's copy into a buffer (entry 52) given a grow buffer that
// something reads in place (a sound playing from it, a zip built from it on
// a worker): the buffer keeps its block and the copy answers -1 with a line
// on the error console (a library may call from a thread of its own, where
// no script error may be raised); a copy that fits still lands.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ConsoleCapture.h"
#include "NativeGameTest.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "runner/Run_Extensions.h"

namespace {

using Ck34BufExtCopy = int32_t (*)(int32_t index, int32_t offset, const uint8_t* source, int32_t count, bool grow,
                                   bool wrap);

struct Ck34BufExtCopyHeld : NativeGameTest {};

TEST_F(Ck34BufExtCopyHeld, AHeldGrowBufferKeepsItsBlock)
{
    const auto copy = reinterpret_cast<Ck34BufExtCopy>(Run_ExtensionInterface().entries[52]);
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const int32_t index = Buffer_Create(8, buffer_grow, 1);
    ASSERT_GE(index, 0);
    IBuffer* held = Buffer_Get(index);
    ++held->m_pendingOperations;  // read in place, as a buffer sound does
    const uint8_t* block = held->m_data;
    {
        ConsoleCapture console;
        EXPECT_EQ(copy(index, 0, bytes, 16, true, false), -1);
        EXPECT_NE(std::string(console.error.Text()).find("Cannot grow buffer"), std::string::npos);
    }
    EXPECT_EQ(held->m_data, block);
    EXPECT_EQ(held->m_size, 8);
    // Eight bytes fit: they are copied into the block as it is.
    EXPECT_GE(copy(index, 0, bytes + 8, 8, true, false), 0);
    EXPECT_EQ(held->m_data, block);
    EXPECT_EQ(held->m_data[0], 9);
    // Let go, the same copy grows the buffer.
    --held->m_pendingOperations;
    EXPECT_GE(copy(index, 0, bytes, 16, true, false), 0);
    EXPECT_GE(held->m_size, 16);
    EXPECT_EQ(held->m_data[15], 16);
    Buffer_Free(index);
}

}  // namespace
