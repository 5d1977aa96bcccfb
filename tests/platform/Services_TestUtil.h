// Helpers shared by the platform-service tests: temporary folders, captured
// error-console output, small file helpers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/Console.h"

namespace svc_test {

// A fresh folder under the temporary folder, removed with everything in it.
struct TempDir {
    std::string path;
    TempDir()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_svc_XXXXXX";
        char* made = mkdtemp(pattern.data());
        path = made ? made : "";
        // Canonical form: the sandbox compares resolved paths byte by byte.
        path = std::filesystem::canonical(path).string();
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Collects what is written on the error console while it lives.
struct CaptureErrors {
    TErrStreamConsole console;
    tagIConsole* saved;
    CaptureErrors() : saved(g_pErrorConsole) { g_pErrorConsole = &console; }
    ~CaptureErrors() { g_pErrorConsole = saved; }
    std::string Text() const { return console.m_text; }
    void Clear() { console.Clear(); }
};

// Runs in another current folder while it lives.
struct ChangeDir {
    std::string saved;
    explicit ChangeDir(const std::string& to)
    {
        saved = std::filesystem::current_path().string();
        std::filesystem::current_path(to);
    }
    ~ChangeDir() { std::filesystem::current_path(saved); }
};

// Sets (or, with null, unsets) an environment variable while it lives.
struct ScopedEnv {
    std::string name;
    bool had;
    std::string old;
    ScopedEnv(const char* n, const char* value) : name(n)
    {
        const char* o = getenv(n);
        had = o != nullptr;
        if (had) old = o;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnv()
    {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

}  // namespace svc_test
