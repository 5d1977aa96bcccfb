// Saving a surface as PNG to a name that cannot be opened as a file: the save
// fails, the file layer says why, and the PNG writer adds no line of its own
// (it has written nothing); a write that fails once the file is open still
// gets the writer's line.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "platform/LoadSave.h"

namespace Ck43Resolve {

using builtincalls::Real;
using testval::Num;
using testval::Str;

class Ck43ResolvePngOpen : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        char dir[] = "/tmp/ck43resolve_png_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_folder = std::filesystem::canonical(dir).string();
        LoadSave_SetSaveFolder(m_folder.c_str());
    }
    void TearDown() override
    {
        LoadSave_SetSaveFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        SurfaceBuiltinTest::TearDown();
    }
    static void Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    std::string m_folder;
};

TEST_F(Ck43ResolvePngOpen, NamesThatCannotBeOpenedGetNoWriterLine)
{
    const double id = Real("surface_create", {Num(4), Num(4)});
    ASSERT_GE(id, 0);
    std::filesystem::create_directory(m_folder + "/folder");
    ASSERT_EQ(mkfifo((m_folder + "/pipe.png").c_str(), 0666), 0);
    struct Case {
        const char* name;
        const char* layerLine;  // what the file layer says, or null for nothing
    };
    const Case cases[] = {
        {"folder", nullptr},
        {"shots/", "names a folder"},
        {"pipe.png", "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.error.Clear();
        Call("surface_save", {Num(id), Str(c.name)});
        const std::string text = capture.error.m_text;
        EXPECT_EQ(text.find("[write_png_file]"), std::string::npos) << text;
        if (c.layerLine)
            EXPECT_NE(text.find(c.layerLine), std::string::npos) << text;
        else
            EXPECT_EQ(text, "");
    }
    EXPECT_TRUE(std::filesystem::is_directory(m_folder + "/folder"));
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/shots"));
}

TEST_F(Ck43ResolvePngOpen, AWriteFailingAfterTheOpenGetsTheWriterLine)
{
    const double id = Real("surface_create", {Num(64), Num(64)});
    ASSERT_GE(id, 0);
    const std::string path = m_folder + "/big.png";
    capture.error.Clear();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit capped = saved;
    capped.rlim_cur = 16;
    void (*savedSignal)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    Call("surface_save", {Num(id), Str("big.png")});
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedSignal);
    EXPECT_NE(capture.error.m_text.find("[write_png_file] Error during close\n"), std::string::npos) << capture.error.m_text;
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace Ck43Resolve
