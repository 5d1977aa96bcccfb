// An input window for the recorder built-ins: a fresh temporary folder as
// both the save and the bundle folder, the recorder reset and the interaction
// built-ins registered; all of it undone at the end.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "input/IO_Recorder.h"
#include "platform/LoadSave.h"

struct RecorderFolderTest : InputWindow {
    std::filesystem::path root;

    // The folder is made under the temporary folder with that name and the
    // process id.
    explicit RecorderFolderTest(std::string folderPrefix) : m_folderPrefix(std::move(folderPrefix)) {}

    void SetUp() override
    {
        InputWindow::SetUp();
        root = std::filesystem::temp_directory_path() / (m_folderPrefix + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        LoadSave_SetSaveFolder(root.c_str());
        LoadSave_SetBundleFolder(root.c_str());
        IORecorder_Reset();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    }
    void TearDown() override
    {
        EndRecorderFolder();
        InputWindow::TearDown();
    }
    // The built-ins dropped, the recorder reset, the folders forgotten and
    // the temporary folder removed (the window is still open).
    void EndRecorderFolder()
    {
        Function_Free();
        IORecorder_Reset();
        LoadSave_SetSaveFolder(nullptr);
        LoadSave_SetBundleFolder(nullptr);
        std::filesystem::remove_all(root);
    }

    // The built-in's number result, -1000 for any other kind.
    static double Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : -1000;
        RValue_Release(&r);
        return v;
    }
    bool Logged(const char* text) const { return std::string(consoles.error.Text()).find(text) != std::string::npos; }

private:
    std::string m_folderPrefix;
};
