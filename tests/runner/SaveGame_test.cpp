// Saving and loading the running game: the two-room game with a persistent
// room, globals, captions, a camera and virtual keys saved into a buffer and a
// file and read back; damaged saves refused whole; the load queue's warnings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "RoomGame.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "input/IO_State.h"
#include "input/IO_VirtualKeys.h"
#include "library/Buffer_Manager.h"
#include "objects/CollisionTree.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "platform/LoadSave.h"
#include "rooms/Layer.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Room.h"
#include "runner/Run_SaveGame.h"
#include "scene/Graphics_Camera.h"

namespace {

std::string ValueText(const RValue* v)
{
    if (v == nullptr) return "-";
    if (KindOf(v) == VALUE_STRING) return std::string("\"") + RValue_GetText(v) + "\"";
    if (KindOf(v) != VALUE_NUMBER) return "kind" + std::to_string(KindOf(v));
    std::ostringstream out;
    out << RValue_AsReal(v);
    return out.str();
}

std::string Caption(const RefString* s) { return s && s->text ? s->text : "<none>"; }

void DescribeInstances(std::ostringstream& out, const RoomInstanceList& list, bool running)
{
    // Bounding boxes and tree entries brought up to date first.
    if (running) Instance_UpdateDirtyBoundingBoxes();
    for (CInstance* i = list.first; i; i = i->m_roomNext) {
        out << " [" << i->m_id << " obj" << i->m_objectIndex << " " << i->m_x << "," << i->m_y << " hp="
            << ValueText(i->FindValue("hp"));
        // The running room's instances are found by id; the others are not.
        if (running) out << (Instance_FindById(i->m_id) == i ? " mapped" : " UNMAPPED")
                         << ((i->m_instanceFlags & INSTANCE_IN_COLLISION_TREE) ? " in-tree" : "");
        out << "]";
    }
}

// Everything a load replaces, as text: compared before and after.
std::string Snapshot()
{
    std::ostringstream out;
    const GlobalGameState& g = g_GlobalGame;
    out << "room " << g_RunState.roomIndex << " score " << g.score << " lives " << g.lives << " health " << g.health
        << " captions " << Caption(g.captionScore) << "|" << Caption(g.captionLives) << "|" << Caption(g.captionHealth)
        << " ids " << g_InstanceIdCounter << "\n";
    out << "global flags " << Variable_Global_FlagCount() << "\n";
    for (int32_t c = 0; c < g_CameraManager.slotCount; ++c)
        if (const CCamera* cam = g_CameraManager.slots[c])
            out << "camera " << cam->id << " " << cam->viewX << "," << cam->viewY << " " << cam->viewWidth << "\n";
    for (int32_t k = 0; k < IO_VirtualKeyCount(); ++k) {
        const IOVirtualKey* key = IO_GetVirtualKey(k);
        if (key->flags) out << "key " << k << " " << key->left << "," << key->top << " " << key->key << "\n";
    }
    const std::vector<CRoom*>& rooms = Run_RoomSlots();
    for (size_t r = 0; r < rooms.size(); ++r) {
        out << "slot " << r << ":";
        if (const CRoom* room = rooms[r]) {
            out << " persistent " << room->m_persistent << " speed " << room->m_speed << " current "
                << (room == g_RunRoom);
            DescribeInstances(out, room->m_active, room == g_RunRoom);
            DescribeInstances(out, room->m_inactive, false);
        }
        out << "\n";
    }
    return out.str();
}

void SetMember(CInstance* i, double value)
{
    RValue v;
    RValue_InitReal(&v, value);
    i->AddRValue("hp", &v, PROP_DEFAULT);
}

CInstance* FindInRoom(int32_t id)
{
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (i->m_id == id) return i;
    return nullptr;
}

struct SaveGameTest : roomtest::TwoRoomGameTest {
    svc_test::TempDir saveArea, bundle;
    int32_t cameraId = -1;  // the camera Play makes

    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        Variable_Global_Init();
        IO_CreateVirtualKeys();
    }
    void TearDown() override
    {
        Game_DropPendingLoad();
        roomtest::TwoRoomGameTest::TearDown();
        Buffer_FreeAll();
        IO_FreeVirtualKeys();
        Variable_Global_FreeFlags();
        Variable_GlobalFree();
        g_GlobalGame = GlobalGameState{};
        g_CameraManager.Clear();
    }

    void Frame(int32_t roomGoto = -1)
    {
        if (roomGoto >= 0) Command_RoomGoto(roomGoto);
        Run_Frame();
    }

    // Room 0, then the persistent room 1 (its instance moved and given a
    // member), then room 0 again: two slots hold rooms. The game-wide values,
    // globals, a camera and a virtual key are set.
    void Play()
    {
        objtest::ObjectDef a("obj_a", -1, {});
        objtest::ObjectDef b("obj_b", -1, {});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
        // Loading the game's header named its own folders.
        LoadSave_SetSaveFolder(saveArea.path.c_str());
        LoadSave_SetBundleFolder(bundle.path.c_str());
        Run_Start();
        ASSERT_EQ(g_RunState.running, 1);
        Frame(1);
        ASSERT_EQ(g_RunState.roomIndex, 1);
        CInstance* far = FindInRoom(100003);
        ASSERT_NE(far, nullptr);
        far->SetPosition(40, 50);
        SetMember(far, 9);
        Frame(0);
        ASSERT_EQ(g_RunState.roomIndex, 0);
        SetMember(FindInRoom(100001), 3);
        FindInRoom(100002)->SetPosition(7, 8);
        g_GlobalGame.score = 1200;
        g_GlobalGame.lives = 3;
        g_GlobalGame.health = 42.5;
        ReplaceCaption(&g_GlobalGame.captionScore, "Points: ");
        ReplaceCaption(&g_GlobalGame.captionHealth, "Shield: ");
        CCamera* cam = g_CameraManager.CreateCamera();
        ASSERT_NE(cam, nullptr);
        cameraId = cam->id;
        cam->viewX = 12;
        cam->viewY = 34;
        IOVirtualKey* key = IO_GetVirtualKey(5);
        key->flags = 1;
        key->left = 16;
        key->top = 24;
        key->key = 32;
    }
    static void ReplaceCaption(RefString** stored, const char* text)
    {
        if (*stored) RefString_Release(*stored);
        *stored = RefString_New(text);
    }

    // Changes every part a load replaces, and moves to room 1.
    void Disturb()
    {
        g_GlobalGame.score = 0;
        g_GlobalGame.health = 1;
        ReplaceCaption(&g_GlobalGame.captionScore, "changed");
        // The camera made above: earlier games may have left cameras after it.
        g_CameraManager.GetCamera(cameraId)->viewX = 99;
        IO_GetVirtualKey(5)->left = 1;
        SetMember(FindInRoom(100001), 77);
        Command_Destroy(FindInRoom(100002));
        Command_Create(1, 1, 1, 0, nullptr, nullptr);
        Frame(1);
        ASSERT_EQ(g_RunState.roomIndex, 1);
        FindInRoom(100003)->SetPosition(0, 0);
    }

    std::vector<uint8_t> SaveToBytes()
    {
        const int32_t index = Buffer_Create(16, buffer_grow, 1);
        EXPECT_TRUE(Game_SaveBuffer(index));
        IBuffer* b = Buffer_Get(index);
        std::vector<uint8_t> bytes(b->Data(), b->Data() + b->Position());
        Buffer_Free(index);
        return bytes;
    }
    int32_t BufferOf(const std::vector<uint8_t>& bytes)
    {
        const int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), buffer_grow, 1);
        if (!bytes.empty()) memcpy(Buffer_Get(index)->Data(), bytes.data(), bytes.size());
        return index;
    }
};

int32_t S32At(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t v;
    memcpy(&v, bytes.data() + at, 4);
    return v;
}

TEST_F(SaveGameTest, SavedGameBeginsWithMarkerGameIdAndRoom)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    g_GameHeader.gameId = 4242;
    const std::vector<uint8_t> bytes = SaveToBytes();
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(S32At(bytes, 0), 852);
    EXPECT_EQ(S32At(bytes, 4), 4242);
    EXPECT_EQ(S32At(bytes, 8), 0);
    g_GameHeader.gameId = 0;
}

TEST_F(SaveGameTest, BufferRoundTripRestoresEveryPart)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    const std::string before = Snapshot();
    const int32_t index = Buffer_Create(16, buffer_grow, 1);
    ASSERT_TRUE(Game_SaveBuffer(index));
    ASSERT_NO_FATAL_FAILURE(Disturb());
    ASSERT_NE(Snapshot(), before);

    // Typed text, a key and a button held as the load is asked for.
    IO_SetKeyboardString("typed");
    IO_SetLastKey(65);
    IO_SetMouseButton(1, 0);
    ASSERT_TRUE(Game_QueueLoadBuffer(index));
    ASSERT_TRUE(Game_ApplyPendingLoad());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_NE(Buffer_Get(index), nullptr);  // the script's buffer stays
    // The loaded game starts with none of them.
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    // The game plays on: a frame, then the persistent room is entered again.
    Frame(1);
    ASSERT_EQ(g_RunState.roomIndex, 1);
    CInstance* far = FindInRoom(100003);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->m_x, 40);
    EXPECT_EQ(ValueText(far->FindValue("hp")), "9");
    EXPECT_EQ(Instance_FindById(100003), far);
}

TEST_F(SaveGameTest, FileRoundTripThroughTheQueueAtTheNextStep)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    const std::string before = Snapshot();
    ASSERT_TRUE(Game_Save("slot1.sav"));
    EXPECT_TRUE(std::filesystem::exists(saveArea / "slot1.sav"));
    ASSERT_NO_FATAL_FAILURE(Disturb());
    ConsoleCapture consoles;
    Game_QueueLoad("slot1.sav");
    Game_QueueLoad("slot1.sav");  // a second load in the same frame
    EXPECT_NE(std::string(consoles.error.Text()).find(
                  "WARNING: Load game being ignored due to load game already queued\n"),
              std::string::npos);
    Run_Frame();  // applied at the start of the step
    // The step after the load advanced the previous positions only.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(Game_ApplyPendingLoad());  // nothing left queued
}

TEST_F(SaveGameTest, LoadWarningsLeaveTheGameAsItIs)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    const std::string before = Snapshot();
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* line;
    };
    const Case cases[] = {
        {"missing file", [] { Game_QueueLoad("nothing.sav"); }, "WARNING: Game load failed, nothing.sav not found\n"},
        {"null name", [] { Game_QueueLoad(nullptr); }, "WARNING: Game load failed, null filename passed\n"},
        {"no buffer", [] { EXPECT_FALSE(Game_QueueLoadBuffer(57)); }, "WARNING: No buffer available for 57\n"},
        {"negative index", [] { EXPECT_FALSE(Game_QueueLoadBuffer(-3)); }, "WARNING: No buffer available for -3\n"},
    };
    for (const Case& c : cases) {
        ConsoleCapture consoles;
        c.call();
        EXPECT_EQ(std::string(consoles.error.Text()), c.line) << c.what;
        EXPECT_FALSE(Game_ApplyPendingLoad()) << c.what;
        EXPECT_EQ(Snapshot(), before) << c.what;
    }
    EXPECT_FALSE(Game_SaveBuffer(57));
    // A queued script buffer freed before the step is noticed, not read.
    const int32_t index = Buffer_Create(16, buffer_grow, 1);
    ASSERT_TRUE(Game_QueueLoadBuffer(index));
    Buffer_Free(index);
    ConsoleCapture consoles;
    EXPECT_FALSE(Game_ApplyPendingLoad());
    EXPECT_NE(std::string(consoles.error.Text()).find("No buffer available"), std::string::npos);
    EXPECT_EQ(Snapshot(), before);
}

// Offsets of the blocks in a save of the played game.
struct Layout {
    size_t globals, cameras, rooms, firstRoom, keys, end;
};

TEST_F(SaveGameTest, DamagedSavesAreRefusedWholeAndChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    const std::vector<uint8_t> good = SaveToBytes();
    // The block boundaries, found by writing the blocks one by one.
    Layout at{};
    {
        IBuffer b(16, buffer_grow, 1);
        Game_SerialiseState(&b);
        at.globals = static_cast<size_t>(b.Position());
        Variable_Global_Serialise(&b);
        at.cameras = static_cast<size_t>(b.Position());
        g_CameraManager.Serialise(&b);
        at.rooms = static_cast<size_t>(b.Position());
        at.firstRoom = at.rooms + 4 * 4;  // slots, ids, tile ids, the first slot's flag
        at.end = good.size();
        at.keys = at.end - 8 - 44 * static_cast<size_t>(IO_VirtualKeyCount());
    }
    ASSERT_EQ(S32At(good, at.keys), 852);
    // Game values that differ from the save, so a partial load would show.
    g_GlobalGame.score = 5;
    const std::string before = Snapshot();

    struct Damage {
        const char* what;
        size_t keep;       // bytes kept
        size_t patchAt;    // SIZE_MAX: none
        int32_t value;
        const char* block;
    };
    constexpr size_t none = SIZE_MAX;
    const Damage cases[] = {
        {"empty", 0, none, 0, "game values"},
        {"cut in the game values", 10, none, 0, "game values"},
        {"wrong marker", good.size(), 0, 853, "game values"},
        // The room switch pending at the save: a room the game lacks was
        // switched to at the next step, the room table grown to its number.
        {"a switch to a room the game lacks", good.size(), 12, 2, "game values"},
        {"a switch to room 2^31 - 1", good.size(), 12, 0x7FFFFFFF, "game values"},
        // A negative code the frame does not carry out stayed set for good:
        // every event batch stopped early and the game froze.
        {"an unknown switch code", good.size(), 12, -7, "game values"},
        {"the load code nothing saves", good.size(), 12, ROOM_SWITCH_LOAD, "game values"},
        {"cut before the globals", at.globals, none, 0, "global variables"},
        {"another number of globals", good.size(), at.globals, 5, "global variables"},
        {"huge flag count", good.size(), at.cameras - 4 * GLOBAL_FLAG_COUNT - 4, 0x7FFFFFFF, "global variables"},
        {"cut before the cameras", at.cameras, none, 0, "cameras"},
        {"huge camera count", good.size(), at.cameras, 0x7FFFFFFF, "cameras"},
        {"cut before the rooms", at.rooms, none, 0, "rooms"},
        {"huge room count", good.size(), at.rooms, 0x7FFFFFFF, "rooms"},
        {"more rooms than the game has", good.size(), at.rooms, 3, "rooms"},
        {"slot flag neither 0 nor 1", good.size(), at.firstRoom - 4, 2, "rooms"},
        {"cut inside the first room", at.firstRoom + 30, none, 0, "rooms"},
        {"cut inside the last room", at.keys - 20, none, 0, "rooms"},
        {"cut before the keys", at.keys, none, 0, "virtual keys"},
        {"wrong key marker", good.size(), at.keys, 7, "virtual keys"},
        {"huge key count", good.size(), at.keys + 4, 0x7FFFFFFF, "virtual keys"},
        {"cut inside the keys", at.end - 3, none, 0, "virtual keys"},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(d.keep));
        if (d.patchAt != none) memcpy(bad.data() + d.patchAt, &d.value, 4);
        const int32_t index = BufferOf(bad);
        ConsoleCapture consoles;
        ASSERT_TRUE(Game_QueueLoadBuffer(index));
        EXPECT_FALSE(Game_ApplyPendingLoad()) << d.what;
        const std::string text = consoles.error.Text();
        EXPECT_NE(text.find(std::string("Saved game refused: the ") + d.block + " block"), std::string::npos)
            << d.what << ": " << text;
        EXPECT_EQ(Snapshot(), before) << d.what;
        Buffer_Free(index);
    }
}

// A layer whose shader the game does not have would end the game with an
// error at its first draw: a save that names one is refused whole.
TEST_F(SaveGameTest, LayerNamingAMissingShaderIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    ASSERT_NE(g_RunRoom, nullptr);
    CLayer* layer = Layer_Create(g_RunRoom, 50, "shaded");
    ASSERT_NE(layer, nullptr);
    layer->m_shader = 4000;  // as layer_shader would set it
    const std::vector<uint8_t> bad = SaveToBytes();
    layer->m_shader = -1;
    const std::string before = Snapshot();
    const int32_t index = BufferOf(bad);
    ConsoleCapture consoles;
    ASSERT_TRUE(Game_QueueLoadBuffer(index));
    EXPECT_FALSE(Game_ApplyPendingLoad());
    const std::string text = consoles.error.Text();
    EXPECT_NE(text.find("Saved room record refused: a layer names a shader the game does not have"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Saved game refused: the rooms block"), std::string::npos) << text;
    EXPECT_EQ(Snapshot(), before);
    Buffer_Free(index);
}

// The object and sprite indices of the first saved instance (room 0's).
TEST_F(SaveGameTest, OutOfRangeInstanceIndicesAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    std::vector<uint8_t> good = SaveToBytes();
    const std::string before = Snapshot();
    // Find the first instance record by its id, 100001 or 100002, in room 0.
    size_t record = 0;
    for (size_t k = 0; k + 4 <= good.size() && record == 0; ++k) {
        const int32_t v = S32At(good, k);
        if ((v == 100001 || v == 100002) && k + 12 <= good.size() && S32At(good, k + 8) >= 0 &&
            S32At(good, k + 8) <= 1)
            record = k;
    }
    ASSERT_NE(record, 0u);
    struct Patch {
        const char* what;
        size_t offset;  // from the record's start
        int32_t value;
    };
    const Patch patches[] = {{"object index past the table", 8, 50}, {"negative object index", 8, -1},
                             {"sprite index below -1", 12, -2}};
    for (const Patch& p : patches) {
        std::vector<uint8_t> bad = good;
        memcpy(bad.data() + record + p.offset, &p.value, 4);
        const int32_t index = BufferOf(bad);
        ConsoleCapture consoles;
        ASSERT_TRUE(Game_QueueLoadBuffer(index));
        EXPECT_FALSE(Game_ApplyPendingLoad()) << p.what;
        EXPECT_NE(std::string(consoles.error.Text()).find("Saved game refused: the rooms block"), std::string::npos)
            << p.what;
        EXPECT_EQ(Snapshot(), before) << p.what;
        Buffer_Free(index);
    }
}

TEST_F(SaveGameTest, FailedSaveKeepsTheOldFileAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    ASSERT_TRUE(Game_Save("slot.sav"));
    const std::string path = saveArea / "slot.sav";
    std::ifstream in(path, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(old.size(), 12u);
    g_GlobalGame.score = 1;

    auto failing = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    g_pLoadSaveWriteCall = failing;
    ConsoleCapture consoles;
    Function_Free();
    EnterBuiltinArea(BUILTIN_AREA_GAME);
    RValue name;
    RValue_InitString(&name, "slot.sav");
    RValue result = CallBuiltin("game_save", {name});
    g_pLoadSaveWriteCall = ::write;
    RValue_Release(&result);
    Function_Free();
    EXPECT_NE(std::string(consoles.error.Text()).find("game_save: the game could not be saved to slot.sav"),
              std::string::npos);
    std::ifstream again(path, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, old);
    // Nothing but the save itself is left in the folder.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(saveArea.path)) {
        ++files;
        EXPECT_EQ(e.path().filename(), "slot.sav");
    }
    EXPECT_EQ(files, 1u);
}

}  // namespace

// A room whose data turns physics on is reported once, before anything is written.
TEST_F(SaveGameTest, PhysicsRoomIsReportedOnceBeforeWriting)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    const std::vector<uint8_t> plain = SaveToBytes();
    g_RunRoom->m_physicsOn = true;  // the settings only: no world is made
    Run_GetRoom(1)->m_physicsOn = true;
    struct Restore {
        ~Restore()
        {
            g_RunRoom->m_physicsOn = false;
            Run_GetRoom(1)->m_physicsOn = false;
            g_ErrorSuppress = false;
        }
    } restore;
    const std::string path = saveArea / "physics.sav";

    // The report unwinds (a script's try block catches it): no file.
    EXPECT_EQ(ReportOf([] { Game_Save("physics.sav"); }), "ERROR: game_save unavailable for rooms using physics");
    EXPECT_FALSE(std::filesystem::exists(path));
    const int32_t index = Buffer_Create(16, buffer_grow, 1);
    EXPECT_EQ(ReportOf([&] { Game_SaveBuffer(index); }), "ERROR: game_save unavailable for rooms using physics");
    EXPECT_EQ(Buffer_Get(index)->Position(), 0);

    // The report returns: the whole save is written, without physics state.
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    EXPECT_TRUE(Game_Save("physics.sav"));
    EXPECT_TRUE(g_ErrorFlag);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, plain);
}

// A load queued by a game that ends (or restarts) is not applied to the next run.
TEST_F(SaveGameTest, LoadQueuedByAnEndingGameIsDropped)
{
    ASSERT_NO_FATAL_FAILURE(Play());
    ASSERT_TRUE(Game_Save("end.sav"));
    Game_QueueLoad("end.sav");
    int32_t last = 0, capacity = 0;
    const int32_t inUse = Buffer_CountInUse(&last, &capacity);
    Run_EndGame();
    EXPECT_FALSE(Game_ApplyPendingLoad());
    EXPECT_EQ(Buffer_CountInUse(&last, &capacity), inUse - 1);  // the engine's buffer went with it
}
