// The GL driver in tests.
//
// Mesa's GL driver keeps allocations for the life of the process (LLVM
// options, shader caches) that LeakSanitizer reports at exit. Once the driver
// has been unloaded their frames can no longer be named, so the suppressions
// in test_main.cpp would not match them. A test that makes a GL context (or
// runs engine code that does) therefore loads the driver for good first, with
// GLDriver_Pin() or by deriving from GLTest.
//
// Loading the driver costs about a second, so only those tests do it: a test
// program whose tests make no context starts in milliseconds. A test that
// makes a context without pinning first fails with a message naming this file.
#pragma once

#include <gtest/gtest.h>

// Loads the Mesa driver and keeps it loaded until the process ends. Cheap after
// the first call.
void GLDriver_Pin();
// True when GLDriver_Pin() has run in this process.
bool GLDriver_Pinned();
// True when any part of the GL driver is loaded right now.
bool GLDriver_Loaded();

// A fixture for tests that make GL contexts.
struct GLTest : testing::Test {
    void SetUp() override { GLDriver_Pin(); }
};
