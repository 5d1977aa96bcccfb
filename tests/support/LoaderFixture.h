// A fixture for tests that load data files: launch settings, chunk loaders,
// the built-in function table and the loaded file start clean and are reset
// afterwards; the error console is collected in `errors`.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ConsoleCapture.h"
#include "core/Code_Function.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"

struct LoaderFixture : testing::Test {
    ConsoleCapture capture;
    TErrStreamConsole& errors = capture.error;

    void SetUp() override
    {
        LaunchSettings_Reset();
        UnloadGame();
        Form_ResetChunkLoaders();
    }
    void TearDown() override
    {
        UnloadGame();
        LaunchSettings_Reset();
        Form_ResetChunkLoaders();
    }

    // What the runner's shut-down does between two games: the first pass
    // registers the built-in functions again, so their table goes too (else
    // every load adds another copy of it).
    static void UnloadGame()
    {
        RunnerUnloadGame();
        Function_Free();
    }

    // Runs both chunk passes over a file image; true only when both succeed.
    bool LoadPasses(const std::vector<uint8_t>& f, bool* first = nullptr, bool* second = nullptr)
    {
        const uint8_t* data = f.empty() ? nullptr : f.data();
        bool a = Code_Load(data, static_cast<uint32_t>(f.size()));
        bool b = LoadGameChunks(data, static_cast<uint32_t>(f.size()));
        if (first) *first = a;
        if (second) *second = b;
        return a && b;
    }
};
