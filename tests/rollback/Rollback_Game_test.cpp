// The rollback built-ins, the listener's events and the frame hook over the
// small managed game, with the runner's steps stood in for by the test.
#include <gtest/gtest.h>

#include <functional>

#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "RollbackGame.h"
#include "animation/AnimCurve.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "library/Function_Math.h"
#include "rollback/Function_Rollback.h"
#include "rollback/Rollback_Input.h"
#include "rollback/Rollback_State.h"
#include "rooms/Layer.h"
#include "services/Function_File.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

using namespace rollback_test;

namespace {

// What the stand-in update does each frame: every managed instance's "t"
// grows by 1 + a random draw, and, when set, "leak" follows an outside count.
bool s_leak = false;
// Counts every call of TestUpdate, runs of a frame made again included. No saved state holds it,
// so a load does not put it back, and that is what makes "leak" differ between two runs of one
// frame.
int32_t s_outside = 0;
// What the stand-in update does more to each managed instance, when set.
std::function<void(CInstance*)> s_more;

// Moves each managed instance that is not skipped by values the saved state can reproduce: "t" and
// m_x come from the instance itself and the draw from the random state. A frame run again
// therefore gives the same result only if the load restored all of these.
void TestUpdate()
{
    ++s_outside;
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) {
        if (!(i->m_instanceFlags & INSTANCE_MANAGED) || i->IsSkipped()) continue;
        RValue* t = i->FindValue("t");
        // An instance without "t" yet, such as a newly created player, starts from 0.
        const double now = t ? t->val : 0;
        i->AddReal("t", now + 1 + Random_Int(10), PROP_DEFAULT);
        i->m_x += 1;
        if (s_leak) i->AddReal("leak", s_outside, PROP_DEFAULT);
        if (s_more) s_more(i);
    }
}

// Puts the rollback built-ins and the listener over the small game, with TestUpdate as the
// runner's step. Each test starts without a session and with the file's switches off, since those
// are globals that outlast a test.
struct GameRollbackTest : RollbackGameTest {
    std::vector<std::string> saved;
    void SetUp() override
    {
        RollbackGameTest::SetUp();
        // The multiplayer built-ins are entered only if a lookup fails, because the function table
        // outlives the fixture and an earlier test may have filled it.
        if (Function_FindBuiltin("rollback_create_game") < 0) EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        Run_AttachBuiltins();
        Variable_BuiltIn_Init();
        g_Rollback = RollbackState{};
        g_RollbackInputs = RollbackInputs{};
        g_RollbackRunnerSteps = {};
        g_RollbackRunnerSteps.update = TestUpdate;
        // Room index 2 is no accident for ListenerEventsAndStateHeader, which looks for it in the
        // saved header.
        g_RollbackRunnerSteps.roomIndex = [] { return 2; };
        s_leak = false;
        s_outside = 0;
        s_more = nullptr;
    }
    void TearDown() override
    {
        ResetRollback();
        // ApiServerReadsTheCommandLineHostOnly points this at a vector on its own stack, so it
        // must not outlive the test.
        g_pFileProgramArguments = nullptr;
        RollbackGameTest::TearDown();
    }
    // Reads a built-in variable by name, with no instance behind it. The caller owns the value and
    // releases it when it holds a text or a struct.
    static RValue Read(const char* name)
    {
        RValue r;
        RValue_InitUndefined(&r);
        Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find(name), 0, &r);
        return r;
    }
    // Null when the session runs another backend. A session must exist, since the pointer to it is
    // followed unchecked.
    SyncTestBackend* SyncTest() { return dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend); }
};

// The arguments pick the session: a player count alone gives the sync test, one player with false
// as the second argument gives single player, and two players with false are refused with a
// report.
TEST_F(GameRollbackTest, CreateGameChoosesTheSession)
{
    RValue confirmed = Read("rollback_confirmed_frame");
    EXPECT_EQ(confirmed.kind, VALUE_INT64);
    EXPECT_EQ(confirmed.v64, -1) << "no session yet";
    {
        ConsoleCapture out;
        CallBuiltin("rollback_create_game", {testval::Num(2)});
        EXPECT_NE(std::string(out.error.Text()).find("Starting in local synctest mode, all events will fire twice."),
                  std::string::npos);
    }
    EXPECT_EQ(g_Rollback.sessionType, ROLLBACK_SYNC_TEST);
    ASSERT_NE(SyncTest(), nullptr);
    EXPECT_EQ(g_Rollback.playerInfo[0].name, "player 0");
    EXPECT_FALSE(g_Rollback.playerInfo[0].guest);
    EXPECT_TRUE(g_Rollback.playerInfo[1].guest);
    // Each player has an avatar sprite of its own; without a display nothing
    // is drawn into it.
    const int32_t avatar0 = g_Rollback.playerInfo[0].avatarSprite, avatar1 = g_Rollback.playerInfo[1].avatarSprite;
    EXPECT_NE(avatar0, avatar1);
    for (int32_t avatar : {avatar0, avatar1}) {
        ASSERT_NE(Sprite_Data(avatar), nullptr);
        EXPECT_TRUE(Sprite_Data(avatar)->m_bitmaps.empty());
    }
    EXPECT_TRUE(g_RandomSeedReadOnly);
    // Each way of creating a game is tried from a reset state, so that no session, player or
    // sprite of the previous one can satisfy the checks that follow.
    Rollback_ResetGameState();

    EXPECT_EQ(ReportOf([] { CallBuiltin("rollback_create_game", {testval::Num(2), testval::Bool(0)}); }),
              "Multiplayer rollback is only supported in the vantikweb target.");
    // The refused request must leave no session behind, not even a partly made one.
    EXPECT_EQ(g_RollbackSession, nullptr);
    Rollback_ResetGameState();

    CallBuiltin("rollback_create_game", {testval::Num(1), testval::Bool(0)});
    EXPECT_EQ(g_Rollback.sessionType, ROLLBACK_SINGLE_PLAYER);
    EXPECT_NE(dynamic_cast<SinglePlayerBackend*>(g_RollbackSession->backend), nullptr);
    EXPECT_EQ(Rollback_InputBytes(), 2) << "the default definition";
}

// The avatar sprites a session makes for its players go when the session is
// reset: by leaving the game (reset at the next frame) and by a reset itself.
TEST_F(GameRollbackTest, AResetSessionFreesItsPlayersAvatarSprites)
{
    // Counts are compared with this baseline rather than with 0, so sprites loaded before the test
    // do not matter.
    const int32_t before = Sprite_CountLoaded();
    CallBuiltin("rollback_create_game", {testval::Num(2)});
    const int32_t avatar0 = g_Rollback.playerInfo[0].avatarSprite, avatar1 = g_Rollback.playerInfo[1].avatarSprite;
    ASSERT_NE(Sprite_Data(avatar0), nullptr);
    ASSERT_NE(Sprite_Data(avatar1), nullptr);
    EXPECT_EQ(Sprite_CountLoaded(), before + 2);
    CallBuiltin("rollback_leave_game", {});
    // Leaving only asks for the reset; this hook carries it out and frees the two sprites.
    Rollback_FrameHook();
    EXPECT_EQ(g_RollbackSession, nullptr);
    EXPECT_EQ(Sprite_Data(avatar0), nullptr);
    EXPECT_EQ(Sprite_Data(avatar1), nullptr);
    EXPECT_EQ(Sprite_CountLoaded(), before);

    CallBuiltin("rollback_create_game", {testval::Num(1), testval::Bool(0)});
    const int32_t single = g_Rollback.playerInfo[0].avatarSprite;
    ASSERT_NE(Sprite_Data(single), nullptr);
    Rollback_ResetGameState();
    EXPECT_EQ(Sprite_Data(single), nullptr);
    EXPECT_EQ(Sprite_CountLoaded(), before);
}

// A refused join answers false and warns on the console instead of raising an error, and no
// session is made.
TEST_F(GameRollbackTest, RequestsForOtherMachinesAreRefused)
{
    ConsoleCapture out;
    RValue joined = CallBuiltin("rollback_join_game", {});
    EXPECT_EQ(joined.kind, VALUE_BOOL);
    EXPECT_EQ(joined.val, 0);
    EXPECT_NE(std::string(out.error.Text()).find("Warning: You can only join multiplayer games in the vantikweb target."),
              std::string::npos);
    EXPECT_EQ(g_RollbackSession, nullptr);
    // There is no session here, yet defining inputs is already too late: the join attempt alone
    // closes the time for it, even though it was refused.
    EXPECT_EQ(ReportOf([] { CallBuiltin("rollback_define_input", {testval::Num(1)}); }),
              "rollback_define_input must be called before rollback_create_game and rollback_join_game.");
}

TEST_F(GameRollbackTest, ApiServerReadsTheCommandLineHostOnly)
{
    // The bare "api_env" comes first on purpose: an argument without an equals sign must be passed
    // over in favour of the one that carries a value.
    std::vector<std::string> args = {"ostrel", "api_env", "api_env=play.example.org"};
    g_pFileProgramArguments = &args;
    RValue server = Read("rollback_api_server");
    EXPECT_STREQ(RValue_GetText(&server), "https://play.example.org");
    RValue_Release(&server);
    // The vector is changed in place and the variable read again, so the second read has to work
    // the host out anew. A slash or an at sign does not belong in a host name, and the whole value
    // is dropped for the fallback rather than cut short.
    args[2] = "api_env=evil.example/path@x";
    server = Read("rollback_api_server");
    EXPECT_STREQ(RValue_GetText(&server), "https://api.invalid") << "not a host name";
    RValue_Release(&server);
    EXPECT_EQ(Rollback_CommandLineValue("missing"), "");
}

// Calls the listener directly, without a session: first the head of a saved state, then two event
// records laid out as a backend would send them.
TEST_F(GameRollbackTest, ListenerEventsAndStateHeader)
{
    g_Rollback.currentFrame = 5;
    uint8_t* state = nullptr;
    int32_t* list = nullptr;
    int32_t length = 0, listSize = 0;
    ASSERT_TRUE(Rollback_Listener()->SaveGameState(&state, &length, &list, &listSize));
    const std::vector<uint8_t> head(state, state + 12);
    // The bytes are little-endian: the frame, 5, starts at byte 0 and the room index, 2, at byte
    // 8.
    EXPECT_EQ(head, (std::vector<uint8_t>{5, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
    // Both blocks were allocated by the listener, so they go back through its own FreeBuffer.
    Rollback_Listener()->FreeBuffer(state);
    Rollback_Listener()->FreeBuffer(list);

    ConsoleCapture out;
    // After the event code come the player and two counts; 1 of 4 is printed as 25%.
    const int32_t sync[] = {ROLLBACK_EVENT_SYNCHRONIZING, 1, 1, 4};
    Rollback_Listener()->OnEvent(reinterpret_cast<const uint8_t*>(sync), sizeof sync);
    EXPECT_NE(std::string(out.error.Text()).find("Synchronizing with player 1, progress: 25%\n"), std::string::npos);
    EXPECT_EQ(g_Rollback.eventId, ROLLBACK_EVENT_SYNCHRONIZING);

    // A chat record is three 32-bit fields followed by the text and its terminator, so "hi" makes
    // 12 + 2 + 1 = 15 bytes. The -1 in the last field addresses everyone.
    std::vector<uint8_t> chat(12, 0);
    const int32_t fields[] = {ROLLBACK_EVENT_CHAT, 0, -1};
    memcpy(chat.data(), fields, 12);
    for (char c : std::string("hi")) chat.push_back(static_cast<uint8_t>(c));
    chat.push_back(0);
    Rollback_Listener()->OnEvent(chat.data(), static_cast<int32_t>(chat.size()));
    EXPECT_NE(std::string(out.error.Text()).find("Received chat message from player 0 to everyone: \"hi\".\n"),
              std::string::npos);
    // The last event's details stay readable by scripts, as a struct whose "message" holds the
    // text without the 12 bytes before it.
    RValue param = Read("rollback_event_param");
    ASSERT_EQ(KindOf(&param), VALUE_STRUCT);
    EXPECT_STREQ(RValue_GetText(param.pObj->FindValue("message")), "hi");
    RValue_Release(&param);
}

// A text of 900 characters does not fit the preferences record and must leave it marked invalid,
// not cut short. The short text sent next shows that a refusal does not block later preferences,
// and it has to survive the way back from the record.
TEST_F(GameRollbackTest, PreferencesOverTheRecordAreRefused)
{
    CallBuiltin("rollback_use_player_prefs", {});
    RValue big;
    RValue_InitString(&big, std::string(900, 'x').c_str());
    ConsoleCapture out;
    CallBuiltin("rollback_set_player_prefs", {big});
    EXPECT_FALSE(g_Rollback.defaultPrefs.valid);
    RValue small;
    RValue_InitString(&small, "blue");
    CallBuiltin("rollback_set_player_prefs", {small});
    ASSERT_TRUE(g_Rollback.defaultPrefs.valid);
    RValue back;
    Rollback_ValueFromPrefs(g_Rollback.defaultPrefs, &back);
    EXPECT_STREQ(RValue_GetText(&back), "blue");
    RValue_Release(&back);
}

// A player count no session can hold starts nothing, from a script and from
// the player assignment a server sends; a count in range is taken.
TEST_F(GameRollbackTest, PlayerCountsNoSessionCanHoldAreRefused)
{
    {
        ConsoleCapture out;
        // The largest 32-bit integer, which would overflow any size worked out by multiplying it;
        // the count has to be refused before it is used.
        CallBuiltin("rollback_create_game", {testval::Num(2147483647)});
        EXPECT_NE(std::string(out.error.Text()).find("must be in the range 1 to 4."), std::string::npos);
        EXPECT_EQ(g_RollbackSession, nullptr);
        EXPECT_EQ(g_Rollback.players, 0);
    }
    Rollback_ResetGameState();

    struct Case {
        int32_t player, players;
        bool taken;
    } cases[] = {{0, 2147483647, false}, {0, -3, false}, {2, 2, false}, {-1, 2, false}, {1, 2, true}};
    for (const Case& c : cases) {
        // Without the reset, a refused case could show the values of the case before it.
        ResetRollback();
        ConsoleCapture out;
        const int32_t event[] = {ROLLBACK_EVENT_PLAYER_ASSIGNED, c.player, c.players, -1};
        Rollback_Listener()->OnEvent(reinterpret_cast<const uint8_t*>(event), sizeof event);
        EXPECT_EQ(g_Rollback.assigned, c.taken) << c.player << " of " << c.players;
        // A refused assignment leaves the values of a fresh state: no players, local player -1 and
        // no input records.
        EXPECT_EQ(g_Rollback.players, c.taken ? c.players : 0);
        EXPECT_EQ(g_Rollback.localPlayer, c.taken ? c.player : -1);
        EXPECT_EQ(g_RollbackInputs.players, c.taken ? c.players : 0);
    }
}

// A server that assigns fewer players than the sync test runs sets up input
// records for that many: the frames read the inputs of those players only.
TEST_F(GameRollbackTest, FramesAfterAnAssignmentOfFewerPlayersStayInTheirRecords)
{
    ConsoleCapture out;
    Layer_CreateInRoom(room, 0, "Instances");
    // Manual start keeps the game waiting until rollback_start_game, which leaves room for the
    // assignment to arrive after the session exists but before its first frame.
    CallBuiltin("rollback_use_manual_start", {});
    CallBuiltin("rollback_create_game", {testval::Num(2)});
    Rollback_FrameHook();
    const int32_t event[] = {ROLLBACK_EVENT_PLAYER_ASSIGNED, 0, 1, -1};
    Rollback_Listener()->OnEvent(reinterpret_cast<const uint8_t*>(event), sizeof event);
    CallBuiltin("rollback_start_game", {});
    for (int32_t f = 0; f < 3; ++f) Rollback_FrameHook();
    // The hook called before the start did not count as a frame; only the three after it did.
    EXPECT_EQ(g_Rollback.currentFrame, 3);
    // One player's record in the default definition takes 2 bytes, so this is a single record
    // although the session was created for two players.
    EXPECT_EQ(g_RollbackInputs.synced.size(), 2u);
}

// A two-player sync test of the small game through the frame hook.
struct SyncGameTest : GameRollbackTest {
    void Start()
    {
        // The player objects are placed on the layer of this name, so it is made before the game
        // is created.
        Layer_CreateInRoom(room, 0, "Instances");
        Create(1);  // a managed rock
        CallBuiltin("rollback_define_player", {testval::Num(0)});
        CallBuiltin("rollback_create_game", {testval::Num(2)});
    }
    // Runs the frames through the hook; what the sync test's checks wrote on
    // standard error.
    static std::string RunFrames(int32_t frames)
    {
        // Checksum lines go to the process's standard error, the rest to the console that
        // ConsoleCapture holds. Googletest allows one such capture at a time, so RunFrames must
        // not be called inside another.
        testing::internal::CaptureStderr();
        for (int32_t f = 0; f < frames; ++f) Rollback_FrameHook();
        return testing::internal::GetCapturedStderr();
    }
};

// The baseline for the tests below: 120 frames with a random draw in each give no mismatch. Each
// hook moves the game on by one frame, however often the sync test runs a frame inside it.
TEST_F(SyncGameTest, DeterministicGameRunsWithoutChecksumLines)
{
    ConsoleCapture out;
    Start();
    const std::string err = RunFrames(120);
    EXPECT_EQ(err.find("Checksum for frame"), std::string::npos) << err;
    EXPECT_EQ(SyncTest()->Mismatches(), 0);
    EXPECT_EQ(g_Rollback.currentFrame, 120);
    ASSERT_EQ(g_Rollback.playerObjects.size(), 2u);
    CInstance* p0 = Instance_FindById(g_Rollback.playerObjects[0]);
    CInstance* p1 = Instance_FindById(g_Rollback.playerObjects[1]);
    ASSERT_NE(p0, nullptr);
    ASSERT_NE(p1, nullptr);
    EXPECT_STREQ(RValue_GetText(p0->FindValue("player_type")), "User");
    EXPECT_STREQ(RValue_GetText(p1->FindValue("player_type")), "Guest");
    EXPECT_STREQ(RValue_GetText(p0->FindValue("player_name")), "player 0");
    // No preferences were set, so the member is there but undefined rather than missing.
    EXPECT_EQ(p1->FindValue("player_prefs")->kind, VALUE_UNDEFINED);
    EXPECT_EQ(Room_GetInstanceLayerId(room, p0->m_id), Room_FindLayerByName(room, "Instances")->m_id);
}

// A curve a managed instance holds comes back from every load equal, so the
// frames run again match; the loads add nothing to the curve table.
TEST_F(SyncGameTest, CurveHeldByAManagedInstanceKeepsTheFramesEqual)
{
    ConsoleCapture out;
    CInstance* rock = Create(1);
    auto curve = AnimCurve_Create();
    auto channel = std::make_shared<CAnimCurveChannel>();
    channel->points = {std::make_shared<CCurvePoint>(), std::make_shared<CCurvePoint>()};
    channel->points[1]->posx = channel->points[1]->value = 1;
    curve->channels.push_back(channel);
    RValue shown;
    RValue_InitUndefined(&shown);
    SequenceScript_SetSharedValue(&shown, curve);
    rock->AddRValue("curve", &shown, PROP_DEFAULT);
    RValue_Release(&shown);
    // Counted after the test's own curve is in the table, so any growth comes from the loads made
    // during the 30 frames.
    const int32_t curves = AnimCurve_Count();
    Start();
    const std::string err = RunFrames(30);
    EXPECT_EQ(err.find("Checksum for frame"), std::string::npos) << err;
    EXPECT_EQ(SyncTest()->Mismatches(), 0);
    EXPECT_EQ(AnimCurve_Count(), curves);
    // Compares addresses: the member must still lead to the very curve made above, not to an equal
    // copy.
    EXPECT_EQ(SequenceScript_FromValue(rock->FindValue("curve"), SEQKIND_CURVE), curve.get());
    // The curve table is global, so the curve is freed here rather than left for the next test.
    AnimCurve_FreeAll();
}

// Every frame a struct's number grows and, in the first frames, a text
// changes: the frames run again stay equal. Once the texts stay, each load
// sets only what differs from the state the room is in, so the array the
// instance holds keeps its identity.
TEST_F(SyncGameTest, StructsAndTextsChangingEveryFrameKeepTheFramesEqual)
{
    ConsoleCapture out;
    CInstance* rock = Create(1);
    RValue path, state;
    RValue_InitArray(&path);
    RValue_InitUndefined(&state);
    RValue_SetNewStruct(&state)->AddReal("n", 0, PROP_DEFAULT);
    rock->AddRValue("path", &path, PROP_DEFAULT);
    rock->AddRValue("state", &state, PROP_DEFAULT);
    // The rock now holds both values, so the local references are dropped.
    RValue_Release(&path);
    RValue_Release(&state);
    s_more = [](CInstance* i) {
        RValue* st = i->FindValue("state");
        // The step runs for the player objects too; they have no "state" and are left alone.
        if (st == nullptr || KindOf(st) != VALUE_STRUCT) return;
        st->pObj->AddReal("n", st->pObj->FindValue("n")->val + 1, PROP_DEFAULT);
        // The text is built from the frame number, which a load restores, so running the frame
        // again writes the same text. A counter kept outside the state would not.
        const int64_t f = g_Rollback.currentFrame;
        if (f < 10) i->AddString("tag", ("frame " + std::to_string(f)).c_str(), PROP_DEFAULT);
    };
    Start();
    std::string err = RunFrames(12);
    // Taken after 12 frames, two past the last change of "tag" in frame 9, because the array is
    // expected to keep its identity only once the texts stay the same. The pointer is held for
    // comparison and owns nothing.
    RefArray* held = rock->FindValue("path")->pRefArray;
    err += RunFrames(48);
    EXPECT_EQ(err.find("Checksum for frame"), std::string::npos) << err;
    EXPECT_EQ(SyncTest()->Mismatches(), 0);
    EXPECT_EQ(rock->FindValue("path")->pRefArray, held);
    // 12 + 48 frames give 60. The step ran more often than that, since frames are run again, but
    // each load puts "n" back first.
    EXPECT_EQ(rock->FindValue("state")->pObj->FindValue("n")->val, 60);
    EXPECT_STREQ(RValue_GetText(rock->FindValue("tag")), "frame 9");
}

// Turns the leak on so that runs of one frame disagree: if one call of TestUpdate writes 1, the
// next writes 2, whatever was loaded between them. The mismatch line is looked for on standard
// error, the diff and the summary on the console.
TEST_F(SyncGameTest, OutsideValueGivesTheChecksumLineAndADiffNamingIt)
{
    ConsoleCapture out;
    Start();
    s_leak = true;
    const std::string err = RunFrames(3);
    EXPECT_NE(err.find("Checksum for frame 2 does not match saved ("), std::string::npos) << err;
    const std::string text = out.error.Text();
    EXPECT_NE(text.find("============= Diff ============="), std::string::npos);
    EXPECT_NE(text.find("diff in varMap.leak:"), std::string::npos) << text;
    EXPECT_NE(text.find("** state summary **"), std::string::npos);
}

// A step that starts a new game replaces the backend, in the frame's first
// run and while the sync test runs it again; the old backend ends its frame
// and the new one plays from its own first frame.
TEST_F(SyncGameTest, CreatingAGameFromAStepReplacesTheBackendSafely)
{
    ConsoleCapture out;
    Start();
    // Static, so the step below can use them without a capture.
    static int32_t s_calls, s_at;
    for (int32_t at : {1, 2}) {  // the first run, the run again
        SCOPED_TRACE(at);
        // The first round ends in a three-player game, so the second begins again with two
        // players.
        if (at == 2) {
            Rollback_ResetGameState();
            CallBuiltin("rollback_create_game", {testval::Num(2)});
        }
        // Puts the plain step back, as the first round leaves its own installed, and plays three
        // frames before the calls are counted.
        g_RollbackRunnerSteps.update = TestUpdate;
        RunFrames(3);
        s_calls = 0;
        s_at = at;
        g_RollbackRunnerSteps.update = [] {
            TestUpdate();
            // Exactly one call matches, so the game is replaced once and the step stays harmless
            // for the frames that follow.
            if (++s_calls == s_at) CallBuiltin("rollback_create_game", {testval::Num(3)});
        };
        RunFrames(2);
        ASSERT_NE(SyncTest(), nullptr);
        EXPECT_EQ(g_Rollback.players, 3);
        const std::string err = RunFrames(10);
        EXPECT_EQ(err.find("Checksum for frame"), std::string::npos) << err;
        EXPECT_EQ(SyncTest()->Mismatches(), 0);
        EXPECT_EQ(g_RollbackInputs.players, 3);
        // The new backend counts from its own start; frames played by the old one are not carried
        // over.
        EXPECT_EQ(SyncTest()->GetConfirmedFrame(), 10);
    }
}

// Leaving is done in two stages: running goes false at once, while the session stays until the
// next hook, which resets everything and takes the frame hook out.
TEST_F(SyncGameTest, LeavingResetsOnTheNextFrame)
{
    ConsoleCapture out;
    Start();
    Rollback_FrameHook();
    CallBuiltin("rollback_leave_game", {});
    EXPECT_FALSE(g_Rollback.running);
    Rollback_FrameHook();
    EXPECT_NE(std::string(out.error.Text()).find("Resetting the game state\n"), std::string::npos);
    EXPECT_FALSE(g_Rollback.hookInstalled) << "the runner's own step runs again";
    EXPECT_EQ(g_RollbackSession, nullptr);
    EXPECT_EQ(g_Rollback.sessionType, ROLLBACK_NO_SESSION);
}

TEST_F(SyncGameTest, DiffOfEqualStatesPrintsOnlyTheFrame)
{
    Start();
    for (int32_t f = 0; f < 3; ++f) Rollback_FrameHook();
    // This refers to a frame inside the sync test's own store, so no further frame may run while
    // it is in use.
    const SavedFrame& last = Sync_GetLastSavedFrame(&SyncTest()->SyncState());
    ConsoleCapture out;
    Rollback_DiffStates(last.state, last.stateSize, last.state, last.stateSize, false);
    // With nothing to report, the position equals the state's size: the comparison reached the end
    // without finding a difference.
    EXPECT_EQ(std::string(out.error.Text()), "============= Diff =============\nDiff at byte position " +
                                                 std::to_string(last.stateSize) +
                                                 "\n=========== End Diff ===========\n");
}

// The seed is read-only in the game step and writable in the draw; managed
// instances are locked in the draw.
std::vector<std::string> s_stepReports, s_drawReports;

// Adds one report for each run of the step, so a frame run again adds another. That is why the
// test checks every entry but not their number.
void SeedInStep()
{
    s_stepReports.push_back(ReportOf([] { CallBuiltin("random_set_seed", {testval::Num(3)}); }));
}

// Adds two reports for each draw, the seed first and the write to an instance second; the test
// relies on that order. An empty report means the call was accepted.
void SeedAndWriteInDraw()
{
    s_drawReports.push_back(ReportOf([] { CallBuiltin("random_set_seed", {testval::Num(3)}); }));
    s_drawReports.push_back(ReportOf([] {
        RValue v;
        RValue_InitReal(&v, 1);
        Variable_SetValue(g_RunRoom->m_active.first, Code_Variable_Lookup("hp"), NO_ARRAY_INDEX, &v);
    }));
}

TEST_F(SyncGameTest, SeedReportsInAStepNotInADrawAndTheDrawLocksManagedObjects)
{
    // The seed function belongs to the math area, which the fixture does not enter.
    if (Function_FindBuiltin("random_set_seed") < 0) EnterBuiltinArea(BUILTIN_AREA_MATH);
    s_stepReports.clear();
    s_drawReports.clear();
    ConsoleCapture out;
    Start();
    g_RollbackRunnerSteps.update = SeedInStep;
    g_RollbackRunnerSteps.draw = SeedAndWriteInDraw;
    for (int32_t f = 0; f < 2; ++f) Rollback_FrameHook();
    ASSERT_FALSE(s_stepReports.empty());
    for (const std::string& r : s_stepReports) EXPECT_EQ(r, "The random number seed is set to be read-only");
    // Two frames with two reports each: the draw runs once a frame, even when the step is run
    // again.
    ASSERT_EQ(s_drawReports.size(), 4u);
    EXPECT_EQ(s_drawReports[0], "") << "the draw may set the seed";
    // The write in the draw goes to the first active instance, so the report means something only
    // if that one is managed.
    ASSERT_TRUE(g_RunRoom->m_active.first->m_instanceFlags & INSTANCE_MANAGED);
    EXPECT_NE(s_drawReports[1].find("which is read-only. Managed object can't be changed during the draw event"),
              std::string::npos)
        << s_drawReports[1];
}

}  // namespace
