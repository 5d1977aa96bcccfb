// A sound fixture whose audio group 1 reads its side file, audiogroup1.dat,
// from a bundle folder of its own, made for the test and removed after it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Pack_Audio.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"

namespace audiotest {

template <class Fixture>
struct WithGroupFile : Fixture {
    std::string folder;

    void SetUp() override
    {
        Fixture::SetUp();
        char name[] = "/tmp/ostrel_groupfile_XXXXXX";
        folder = mkdtemp(name) ? name : "/tmp";
        LoadSave_SetBundleFolder(folder.c_str());
    }
    void TearDown() override
    {
        Fixture::TearDown();
        Buffer_FreeAll();
        unlink((folder + "/audiogroup1.dat").c_str());
        rmdir(folder.c_str());
        LoadSave_SetBundleFolder("");
    }
    // Writes the side file, one entry a sound of the group.
    void WriteGroupFile(const std::vector<std::optional<std::vector<uint8_t>>>& entries)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(Pack_WriteAudioGroupFile(entries, bytes, &error)) << error;
        std::ofstream out(folder + "/audiogroup1.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

}  // namespace audiotest
