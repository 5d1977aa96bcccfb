// Saved games loaded through game_load_buffer in the running two-room game,
// called through the built-in table with the frame run after.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SaveRoomGame.h"
#include "input/IO_VirtualKeys.h"
#include "library/Buffer_Manager.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "platform/LoadSave.h"
#include "runner/Run_Frame.h"
#include "runner/Run_SaveGame.h"

namespace {

using Ck48SaveGame = SaveRoomGameTest;

RValue Ck48SaveGameNum(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

void Ck48SaveGameCall(const char* name, double arg)
{
    RValue none = CallBuiltin(name, {Ck48SaveGameNum(arg)});
    RValue_Release(&none);
}

void Ck48SaveGameCallName(const char* name, const char* file)
{
    RValue text;
    RValue_InitString(&text, file);
    RValue none = CallBuiltin(name, {text});
    RValue_Release(&none);
}

std::string Ck48SaveGameFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The running game's save, as game_save_buffer writes it into a growing buffer.
std::vector<uint8_t> Ck48SaveGameBytes()
{
    const int32_t index = Buffer_Create(16, buffer_grow, 1);
    Ck48SaveGameCall("game_save_buffer", index);
    const IBuffer* b = Buffer_Get(index);
    std::vector<uint8_t> bytes(b->Data(), b->Data() + b->Position());
    Buffer_Free(index);
    return bytes;
}

int32_t Ck48SaveGameInstances()
{
    int32_t n = 0;
    for (const CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) ++n;
    return n;
}

}  // namespace

// A wrapping buffer's reads go on from its start past its end: a save cut
// short in one of just its length was read on into its own first bytes and
// could be taken as whole. Each cut is refused with a line and the game goes
// on as it was; the whole save in such a buffer loads.
TEST_F(Ck48SaveGame, ACutSaveInAWrappingBufferIsRefused)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    g_GlobalGame.score = 250;
    const std::vector<uint8_t> good = Ck48SaveGameBytes();
    ASSERT_GT(good.size(), 1024u);
    const int32_t savedInstances = Ck48SaveGameInstances();

    g_GlobalGame.score = 9;
    CInstance* first = g_RunRoom->m_active.first;
    ASSERT_NE(first, nullptr);
    first->SetPosition(5, 6);
    const int32_t firstId = first->m_id;

    // The key block ends the save: its header (tag, count), then 44 bytes a key.
    const size_t keyBytes = 8 + static_cast<size_t>(IO_VirtualKeyCount()) * 44;
    ASSERT_GT(IO_VirtualKeyCount(), 0);
    ASSERT_LT(keyBytes, good.size());
    const size_t keysAt = good.size() - keyBytes;
    int32_t head[2] = {};
    memcpy(head, good.data() + keysAt, sizeof head);
    ASSERT_EQ(head[0], IO_VIRTUAL_KEY_SAVE_TAG);
    ASSERT_EQ(head[1], IO_VirtualKeyCount());
    // Every 61st length, each within 64 bytes of the keys' start and each
    // that ends a key (the first just after the block's header).
    std::vector<size_t> cuts;
    for (size_t keep = 1; keep < good.size(); keep += 61) cuts.push_back(keep);
    for (size_t keep = keysAt - 64; keep < keysAt + 64; ++keep) cuts.push_back(keep);
    for (size_t keep = keysAt + 8; keep < good.size(); keep += 44) cuts.push_back(keep);
    cuts.push_back(good.size() - 1);
    for (size_t keep : cuts) {
        const int32_t index = Buffer_Create(static_cast<int32_t>(keep), buffer_wrap, 1);
        memcpy(Buffer_Get(index)->Data(), good.data(), keep);
        ConsoleCapture consoles;
        Ck48SaveGameCall("game_load_buffer", index);
        Run_Frame();
        const std::string text = consoles.error.Text();
        Buffer_Free(index);
        ASSERT_NE(text.find("Saved game refused"), std::string::npos) << keep << ": " << text;
        ASSERT_EQ(g_GlobalGame.score, 9) << keep;
        ASSERT_EQ(Instance_FindById(firstId), first) << keep;
        ASSERT_EQ(first->m_x, 5) << keep;
    }

    const int32_t index = Buffer_Create(static_cast<int32_t>(good.size()), buffer_wrap, 1);
    memcpy(Buffer_Get(index)->Data(), good.data(), good.size());
    ConsoleCapture consoles;
    Ck48SaveGameCall("game_load_buffer", index);
    Run_Frame();
    EXPECT_EQ(std::string(consoles.error.Text()).find("refused"), std::string::npos) << consoles.error.Text();
    EXPECT_EQ(g_GlobalGame.score, 250);
    EXPECT_EQ(Ck48SaveGameInstances(), savedInstances);
    const CInstance* back = Instance_FindById(firstId);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->m_x, 5);
    Buffer_Free(index);
}

// Before the first room starts (the state the global initialisation code runs
// in) no room is running: a save made there names none and could never be
// loaded, yet it was written, in place of the file's earlier save. Both
// forms are refused with a line, the file and the buffer left as they were;
// once the first room runs the same save is made and loads.
TEST_F(Ck48SaveGame, ASaveBeforeTheFirstRoomIsRefusedAndKeepsTheEarlierFile)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    svc_test::TempDir area;
    LoadSave_SetSaveFolder(area.path.c_str());
    ASSERT_EQ(g_RunRoom, nullptr);
    const std::string path = area.path + "/slot.sav";
    const std::string earlier = "the earlier save";
    std::ofstream(path, std::ios::binary) << earlier;

    const int32_t index = Buffer_Create(16, buffer_grow, 1);
    {
        ConsoleCapture consoles;
        Ck48SaveGameCallName("game_save", "slot.sav");
        Ck48SaveGameCall("game_save_buffer", index);
        const std::string text = consoles.error.Text();
        EXPECT_NE(text.find("game_save: the game cannot be saved while no room is running"), std::string::npos)
            << text;
        EXPECT_NE(text.find("game_save_buffer: the game cannot be saved while no room is running"), std::string::npos)
            << text;
    }
    EXPECT_EQ(Ck48SaveGameFile(path), earlier);
    EXPECT_EQ(Buffer_Get(index)->Position(), 0);

    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    g_GlobalGame.score = 77;
    ConsoleCapture consoles;
    Ck48SaveGameCallName("game_save", "slot.sav");
    EXPECT_NE(Ck48SaveGameFile(path), earlier) << consoles.error.Text();
    g_GlobalGame.score = 1;
    Ck48SaveGameCallName("game_load", "slot.sav");
    Run_Frame();
    EXPECT_EQ(std::string(consoles.error.Text()).find("refused"), std::string::npos) << consoles.error.Text();
    EXPECT_EQ(g_GlobalGame.score, 77);
    Buffer_Free(index);
}
