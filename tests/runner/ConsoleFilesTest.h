// A fixture whose release and error consoles write to their own temporary
// "-output" and "-debugoutput" files, removed after each test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Console.h"

// The whole content of a file, as bytes.
inline std::string ConsoleFiles_Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct ConsoleFilesTest : testing::Test {
    std::string out, dbg;
    void SetUp() override
    {
        char a[] = "/tmp/ostrel_out_XXXXXX", b[] = "/tmp/ostrel_dbg_XXXXXX";
        close(mkstemp(a));
        close(mkstemp(b));
        out = a;
        dbg = b;
        g_ConsoleSettings.outputFile = out;
        g_ConsoleSettings.debugOutputFile = dbg;
    }
    void TearDown() override
    {
        g_ConsoleSettings = ConsoleSettings();
        unlink(out.c_str());
        unlink(dbg.c_str());
    }
};
