// The block a runner shares with the game it starts: an anonymous 56-byte
// shared memory object whose descriptor a started game inherits, its number
// passed in hexadecimal in the environment. g_SharedRunnerBlock
// (platform/Window_State.h) is the view of it.
#pragma once

#include <cstdint>

#include "platform/Window_State.h"

constexpr const char* SHARED_RUNNER_BLOCK_VARIABLE = "TESSEL_RUNNER_BLOCK_HANDLE";
// Set beside it only in the environment of a game this one starts: this
// game's working folder (an absolute path), which the started game may write
// into as it is (platform/LoadSave.h). The block's layout has no room for it.
constexpr const char* PARENT_WORKING_DIR_VARIABLE = "OSTREL_PARENT_WORKING_DIR";
constexpr int32_t SHARED_RUNNER_BLOCK_SIZE = static_cast<int32_t>(sizeof(SharedRunnerBlock));

// The values a new shared block starts with.
SharedRunnerBlock SharedRunnerBlock_Default();

// Pre-initialisation. With the variable set, maps the inherited block (only
// an anonymous shared memory object of exactly 56 bytes is accepted); false,
// after "Unable to map inherited SharedRunnerBlock (error %u)!", when it
// cannot: the runner then exits with code 1. Without it, creates the block
// (inheritable), fills in the defaults and sets the variable for a started
// game; when that fails the process keeps its own block (with a console
// line) and the result is still true.
bool SharedRunnerBlock_Init();
// Whether g_SharedRunnerBlock is a view of a shared mapping.
bool SharedRunnerBlock_IsShared();
// Whether the block came from a parent runner.
bool SharedRunnerBlock_IsInherited();
// The descriptor of the shared block, -1 without one.
int32_t SharedRunnerBlock_Descriptor();
