/*
 * Drives the rollback session through its global wrappers with a fake listener that counts saves,
 * loads, re-runs and dumps, then tests the parts beneath it directly: block copy, checksum,
 * saved-frame ring, input record, log and assertion. The session tests follow one order: start a
 * backend, poll until the running event arrives, add local input, read the merged input back,
 * advance. The session is a single global, so a test that starts one must end it before the
 * listener it was given goes out of scope. In the sync-test backend an advance also reloads an
 * earlier state, runs the frame again and compares checksums, which the listener's counters make
 * visible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "RollbackFakes.h"
#include "rollback/Rollback_Blocks.h"
#include "rollback/Rollback_Session.h"
#include "rollback/Rollback_Sync.h"
#include "sys/window/SysDialogs.h"

using namespace rollback_test;

namespace {

// TearDown runs before the fixture's members are destroyed, so the session goes away while its
// listener still exists, even when an ASSERT leaves a test early. The cast in SyncTest() is
// unchecked: call it only after Session_StartSyncTest, since another backend or no session makes
// it undefined.
struct SessionTest : testing::Test {
    FakeListener listener;
    void TearDown() override { Session_Destroy(); }
    SyncTestBackend* SyncTest() { return static_cast<SyncTestBackend*>(g_RollbackSession->backend); }
};

// The wrappers must be callable in two states: before a session exists, and after Session_Create
// when there is a session but no backend. Both answer 1 instead of touching a backend, while the
// confirmed frame uses -1 because 0 is a real frame.
TEST_F(SessionTest, WithoutBackendEveryWrapperAnswersOneAndConfirmedFrameIsMinusOne)
{
    uint8_t bytes[4] = {};
    int32_t handle = 0, flags = 0;
    EXPECT_EQ(Session_AddPlayer({0, 1}, &handle), 1);
    EXPECT_EQ(Session_AddLocalInput(0, bytes, 4), 1);
    EXPECT_EQ(Session_SyncInput(bytes, 4, &flags), 1);
    EXPECT_EQ(Session_AdvanceFrame(), 1);
    EXPECT_EQ(Session_Poll(), 1);
    EXPECT_EQ(Session_SetFrameDelay(2), 1);
    EXPECT_EQ(Session_SetRandomInput(true), 1);
    EXPECT_EQ(Session_SyncOnFrame(0), 1);
    EXPECT_EQ(Session_SetPlayerPrefs(bytes, 4, 0), 1);
    EXPECT_EQ(Session_SetLocalPlayerPrefs(bytes, 4), 1);
    EXPECT_EQ(Session_SetExtraNetworkLatency(1), 1);
    EXPECT_EQ(Session_GetConfirmedFrame(), -1);
    Session_Create();
    EXPECT_EQ(Session_Poll(), 1);
    EXPECT_EQ(Session_GetConfirmedFrame(), -1);
}

TEST_F(SessionTest, SinglePlayerRefusesInputBeforeTheStartThenCountsFrames)
{
    Session_StartSinglePlayer(&listener, false, false);
    int32_t handle = -1;
    // Player numbers count from one and handles from zero: number 2 is out of range with a single
    // player, and number 1 yields handle 0. The handle starts at -1 so that the 0 below has to
    // come from the call.
    EXPECT_EQ(Session_AddPlayer({0, 2}, &handle), ROLLBACK_PLAYER_OUT_OF_RANGE);
    EXPECT_EQ(Session_AddPlayer({0, 1}, &handle), 0);
    EXPECT_EQ(handle, 0);
    const uint8_t bits[2] = {0x05, 0x80};
    // Adding the player does not start the game. Input is refused until a poll has delivered the
    // running event, so the same call succeeds further down.
    EXPECT_EQ(Session_AddLocalInput(0, bits, 2), ROLLBACK_NOT_SYNCHRONIZED);
    EXPECT_EQ(Session_GetConfirmedFrame(), -1);
    EXPECT_EQ(Session_Poll(), 0);
    ASSERT_EQ(listener.events, std::vector<int32_t>{ROLLBACK_EVENT_RUNNING});
    Session_Poll();
    EXPECT_EQ(listener.events.size(), 1u) << "the start is announced once";
    EXPECT_EQ(Session_AddLocalInput(0, bits, 2), 0);
    uint8_t out[2] = {};
    EXPECT_EQ(Session_SyncInput(out, 2, nullptr), 0);
    EXPECT_EQ(out[0], 0x05);
    EXPECT_EQ(out[1], 0x80);
    EXPECT_EQ(Session_AdvanceFrame(), 0);
    EXPECT_EQ(Session_GetConfirmedFrame(), 0);
    // Nothing was added for this second frame, so a nonzero byte here would be the previous
    // frame's input leaking through.
    Session_SyncInput(out, 2, nullptr);
    EXPECT_EQ(out[0], 0) << "the advance clears the input";
    EXPECT_EQ(Session_SetRandomInput(true), ROLLBACK_UNSUPPORTED);
    EXPECT_EQ(Session_SetFrameDelay(1), ROLLBACK_UNSUPPORTED);
}

// Polling alone starts neither kind of session. With only the manual flag StartGame is accepted at
// once; with preferences expected it is refused until some have been set, whether or not the
// manual flag is on too.
TEST_F(SessionTest, ManualStartAndPreferencesGateTheStart)
{
    struct Case {
        bool manual, prefs;
        int32_t startBeforePrefs;
    } cases[] = {{true, false, 0}, {false, true, ROLLBACK_INVALID_REQUEST}, {true, true, ROLLBACK_INVALID_REQUEST}};
    for (const Case& c : cases) {
        FakeListener l;
        Session_StartSyncTest(&l, "game", 2, 2, c.manual, c.prefs);
        Session_Poll();
        EXPECT_TRUE(l.events.empty());
        EXPECT_EQ(g_RollbackSession->backend->StartGame(), c.startBeforePrefs);
        if (c.prefs) {
            uint8_t prefs[801] = {};
            // 800 bytes is the largest size accepted, so 801 is refused and the 800-byte call
            // after it does the work. Preferences for player 1 alone are enough for StartGame,
            // although the session has two players.
            EXPECT_EQ(Session_SetLocalPlayerPrefs(prefs, 801), ROLLBACK_PREFS_TOO_LARGE);
            EXPECT_EQ(Session_SetPlayerPrefs(prefs, 800, 1), 0);
            EXPECT_EQ(g_RollbackSession->backend->StartGame(), 0);
        }
        Session_Poll();
        // Looks at the last event rather than the whole list, because setting preferences reports
        // an event of its own before the running one.
        EXPECT_EQ(l.events.back(), ROLLBACK_EVENT_RUNNING);
        EXPECT_EQ(Session_SetLocalPlayerPrefs(reinterpret_cast<const uint8_t*>("x"), 1),
                  ROLLBACK_INVALID_REQUEST)
            << "preferences after the start";
        // The listener lives for one pass of the loop, so the session holding it has to end here
        // and not in TearDown.
        Session_Destroy();
    }
}

TEST_F(SessionTest, PreferencesEventCarriesPlayerLengthAndBytes)
{
    Session_StartSyncTest(&listener, "game", 2, 2, false, true);
    const uint8_t data[3] = {7, 8, 9};
    ASSERT_EQ(Session_SetPlayerPrefs(data, 3, 1), 0);
    // Four leading bytes are followed by the player (1) and the length (3) as little-endian 32-bit
    // values, then the data itself: 4 + 4 + 4 + 3 = 15 bytes, with no padding or terminator.
    const std::vector<uint8_t> expected = {0xF6, 0x03, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 7, 8, 9};
    EXPECT_EQ(listener.eventRecords.back(), expected);
    // A negative length gets the same answer as one that is too large, so it cannot slip past the
    // upper limit.
    EXPECT_EQ(Session_SetPlayerPrefs(data, -1, 1), ROLLBACK_PREFS_TOO_LARGE);
}

// Random input is on without being asked for in a sync test. The first player's two bytes must
// come back exactly as added, since they are the real local input.
TEST_F(SessionTest, RandomInputFillsEveryPlayerButTheFirst)
{
    for (int32_t players : {1, 3}) {
        FakeListener l;
        Session_StartSyncTest(&l, "game", players, 2, false, false);
        Session_Poll();
        const uint8_t mine[2] = {0x11, 0x22};
        bool othersChanged = false;
        // A random byte may happen to be zero, so the flag gathers over eight frames: with three
        // players that is 4 foreign bytes a frame, 32 in all, and one nonzero byte is enough. With
        // one player the inner loop has no bytes to look at and the flag stays false.
        for (int32_t frame = 0; frame < 8; ++frame) {
            ASSERT_EQ(Session_AddLocalInput(0, mine, 2), 0);
            uint8_t out[6] = {};
            Session_SyncInput(out, 6, nullptr);
            EXPECT_EQ(out[0], 0x11);
            EXPECT_EQ(out[1], 0x22);
            for (int32_t b = 2; b < players * 2; ++b) othersChanged |= out[b] != 0;
            Session_AdvanceFrame();
        }
        EXPECT_EQ(othersChanged, players == 3) << players;
        Session_Destroy();
    }
}

// The inputs of all players go out only as far as the buffer they are asked
// into holds whole players.
TEST_F(SessionTest, SyncTestInputFillsNoMoreThanTheBufferHolds)
{
    Session_StartSyncTest(&listener, "game", 3, 2, false, false);
    // With random input off the other players' bytes are zero, which makes the expected buffers
    // below exact.
    Session_SetRandomInput(false);
    Session_Poll();
    const uint8_t mine[2] = {0x11, 0x22};
    ASSERT_EQ(Session_AddLocalInput(0, mine, 2), 0);
    // Two bytes a player: length 0 takes nobody, length 3 takes the first player and leaves its
    // third byte at 0xEE, length 4 takes two players. No advance happens between the calls, so all
    // three read the same added input.
    for (int32_t length : {0, 3, 4}) {
        std::vector<uint8_t> out(static_cast<size_t>(length), 0xEE);
        EXPECT_EQ(Session_SyncInput(out.data(), length, nullptr), 0);
        std::vector<uint8_t> expected(static_cast<size_t>(length), 0xEE);
        if (length >= 2) expected[0] = 0x11, expected[1] = 0x22;
        if (length >= 4) expected[2] = expected[3] = 0;
        EXPECT_EQ(out, expected) << length;
    }
}

// With one frame of checking distance, n advances give n runs forward and n - 1 re-runs, because
// the first has no earlier frame to verify. Five advances therefore make 9 runs and 4 loads, and
// the confirmed frame trails the number of advances by one.
TEST_F(SessionTest, SyncTestRerunsEachFrameAndConfirmsTheOneBefore)
{
    Session_StartSyncTest(&listener, "game", 1, 1, false, false);
    Session_Poll();
    EXPECT_EQ(Session_GetConfirmedFrame(), 0);
    std::vector<int32_t> confirmed;
    for (int32_t i = 0; i < 5; ++i) {
        listener.AdvanceFrame();
        confirmed.push_back(Session_GetConfirmedFrame());
    }
    EXPECT_EQ(confirmed, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // Every frame after the first ran twice, each re-run from a loaded state.
    EXPECT_EQ(listener.frames, 5 + 4);
    EXPECT_EQ(listener.loads, 4);
    EXPECT_EQ(SyncTest()->Mismatches(), 0);
    EXPECT_EQ(listener.diffs, 0);
}

// A listener that finds the state a frame run again would save to be the
// first run's takes that block back into the ring instead of a new save; a
// state that differs is saved and compared as ever. Either way the ring's
// states load back and the checksums hold.
TEST_F(SessionTest, ARerunMatchingTheFirstRunTakesItsBlockBackInsteadOfASave)
{
    // The leak makes a re-run end in a different state, so nothing matches: 1 first save + 6
    // forward + 5 re-run = 12 saves and 5 mismatches. Without it the 5 re-runs hand their block
    // back, leaving 7 saves.
    for (const bool leak : {false, true}) {
        FakeListener l;
        l.matches = true;
        l.leak = leak;
        Session_StartSyncTest(&l, "game", 1, 1, false, false);
        Session_Poll();
        // The leaking pass reports its mismatches on standard error; capturing and dropping them
        // keeps the test output readable.
        testing::internal::CaptureStderr();
        for (int32_t i = 0; i < 6; ++i) l.AdvanceFrame();
        testing::internal::GetCapturedStderr();
        // The first frame's state, then two saves a frame before each is run
        // again (a frame saves once when it matches).
        EXPECT_EQ(l.matched, leak ? 0 : 5) << leak;
        EXPECT_EQ(l.saves, leak ? 1 + 6 + 5 : 1 + 6) << leak;
        EXPECT_EQ(SyncTest()->Mismatches(), leak ? 5 : 0) << leak;
        EXPECT_EQ(l.loads, 5) << leak;
        // A block taken back must still be owned by the ring and hold the bytes its checksum was
        // made from. A freed or overwritten block would show up here.
        const SavedFrame& last = Sync_GetLastSavedFrame(&SyncTest()->SyncState());
        ASSERT_NE(last.state, nullptr);
        EXPECT_EQ(Rollback_Checksum(last.state, last.stateSize), last.checksum) << leak;
        Session_Destroy();
    }
}

// Only the last verified frame is loaded again: the states before it are
// freed as soon as the next frame is verified (also across the frames after
// a sync on frame, which are not compared), their slots keeping the frame,
// checksum and list, and a load of one is refused.
TEST_F(SessionTest, TheSyncTestKeepsOnlyTheStateOfTheLastVerifiedFrame)
{
    for (const bool syncOnFrame : {false, true}) {
        FakeListener l;
        l.matches = true;
        Session_StartSyncTest(&l, "game", 1, 1, false, false);
        Session_Poll();
        for (int32_t i = 0; i < 8; ++i) {
            // Falls after three advances, so frames 4 and 5 go uncompared and verification picks
            // up again well before the checks at frame 8.
            if (syncOnFrame && i == 3) Session_SyncOnFrame(1);
            l.AdvanceFrame();
        }
        Sync& sync = SyncTest()->SyncState();
        const SavedFrame& last = Sync_GetLastSavedFrame(&sync);
        ASSERT_EQ(last.frame, 8) << syncOnFrame;
        ASSERT_NE(last.state, nullptr) << syncOnFrame;
        EXPECT_EQ(Rollback_Checksum(last.state, last.stateSize), last.checksum) << syncOnFrame;
        for (int32_t frame = 0; frame < 8; ++frame) {
            // The nine frames 0 to 8 fit in the ring without wrapping, so a slot's null state
            // means it was freed and not that a later frame replaced it.
            const SavedFrame& slot = sync.ring[frame % SYNC_RING_SLOTS];
            EXPECT_EQ(slot.frame, frame) << syncOnFrame;
            EXPECT_EQ(slot.state, nullptr) << "frame " << frame << " " << syncOnFrame;
            EXPECT_NE(slot.list, nullptr) << "frame " << frame << " " << syncOnFrame;
        }
        EXPECT_EQ(SyncTest()->Mismatches(), 0) << syncOnFrame;
        testing::internal::CaptureStderr();
        // The slot for frame 7 still carries the right frame number, so the refusal has to come
        // from the missing state. The counter shows that the load was turned down and not silently
        // skipped.
        EXPECT_FALSE(Sync_LoadFrame(&sync, 7)) << syncOnFrame;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(sync.refusedLoads, 1) << syncOnFrame;
        Session_Destroy();
    }
}

// An advance normally adds one load from the second one on. After the sync the count stands still
// for two advances and then grows by one, which shows that checking resumes by itself.
TEST_F(SessionTest, NoCompareForTheTwoFramesAfterSyncOnFrame)
{
    Session_StartSyncTest(&listener, "game", 1, 1, false, false);
    Session_Poll();
    listener.AdvanceFrame();
    listener.AdvanceFrame();
    const int32_t loadsBefore = listener.loads;
    EXPECT_EQ(Session_SyncOnFrame(1), 0);
    listener.AdvanceFrame();
    listener.AdvanceFrame();
    EXPECT_EQ(listener.loads, loadsBefore) << "the two frames after it are not re-run";
    listener.AdvanceFrame();
    EXPECT_EQ(listener.loads, loadsBefore + 1);
}

TEST_F(SessionTest, StateFedFromOutsideGivesTheChecksumLineAndBothDumps)
{
    listener.leak = true;
    Session_StartSyncTest(&listener, "game", 1, 1, false, false);
    Session_Poll();
    // The first advance has nothing to re-run, so even a leaking state logs nothing yet. The
    // second one compares frame 2 and finds the difference.
    listener.AdvanceFrame();
    EXPECT_TRUE(listener.logged.empty());
    testing::internal::CaptureStderr();
    listener.AdvanceFrame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Checksum for frame 2 does not match saved ("), std::string::npos) << err;
    // The order matters: the state of the first run is dumped before that of the re-run, giving
    // one pair and one diff for the one mismatch.
    EXPECT_EQ(listener.logged, (std::vector<std::string>{"state-original.log", "state-rollback.log"}));
    EXPECT_EQ(listener.diffs, 1);
    EXPECT_EQ(SyncTest()->Mismatches(), 1);
    EXPECT_FALSE(Rollback_DebuggerAttached());
}

// ---------------------------------------------------------------------------
// The checksum and the ring.

// A block copy gives the bytes memcpy gives wherever the target lies
// modulo a page from the source, whether it takes 32-byte moves or the
// library's copy.
TEST(RollbackBlocks, CopyGivesTheBytesAtEveryPlaceModuloAPage)
{
    std::vector<uint8_t> from(3 * 4096 + 300);
    // 131 is odd, so any 256 bytes in a row are all different and a copy that is off by a few
    // bytes cannot pass.
    for (size_t k = 0; k < from.size(); ++k) from[k] = static_cast<uint8_t>(k * 131 + 7);
    std::vector<uint8_t> to(from.size() + 8192);
    for (const size_t n : {size_t{100}, size_t{4096}, size_t{3 * 4096 + 77}})
        for (const uintptr_t past : {uintptr_t{0}, uintptr_t{1}, uintptr_t{12}, uintptr_t{16}, uintptr_t{31},
                                     uintptr_t{32}, uintptr_t{2048}, uintptr_t{4095}}) {
            const uintptr_t base = reinterpret_cast<uintptr_t>(from.data() + 3);
            // Picks the spot in the first page of the buffer whose address modulo 4096 equals that
            // of the source plus `past`. If the source sits at 0x803 in its page, the buffer at
            // 0x100 and `past` is 1, the offset is 0x704 and the target lands at 0x804. The
            // subtraction may wrap, which the mask makes harmless. The 8192 spare bytes leave room
            // for this offset and the guard byte after the copy.
            uint8_t* target = to.data() + ((base + past - reinterpret_cast<uintptr_t>(to.data())) & 4095);
            std::fill(to.begin(), to.end(), 0xEE);
            RollbackBlock_Copy(target, from.data() + 3, n);
            EXPECT_TRUE(std::equal(target, target + n, from.begin() + 3)) << n << " " << past;
            EXPECT_EQ(target[n], 0xEE) << n << " " << past;
            // Checks the byte before the copy as well. The first test must stay in front: when the
            // target is the start of the buffer there is no byte before it to read.
            EXPECT_TRUE(target == to.data() || target[-1] == 0xEE) << n << " " << past;
        }
}

TEST(RollbackChecksum, KnownValues)
{
    // For "abc" both sums start at 0xFFFF. The word 0x6261 makes them 0x16260 and 0x2625F, folding
    // the carries gives 0x6261 twice, and the odd byte 0x63 makes 0x62C4 and 0xC525. The second
    // sum is the upper half of the result, the first the lower.
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t sum;
    } cases[] = {
        {{}, 0xFFFFFFFFu},
        {{'a', 'b', 'c'}, 0xC52562C4u},
        // The odd last byte is unsigned: 0xFF adds 255.
        {{0xFF}, 0x00FF00FFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rollback_Checksum(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.sum);
    // 0xFF 0xFF is the word -1: the first sum becomes 0xFFFE.
    const uint8_t minusOne[2] = {0xFF, 0xFF};
    EXPECT_EQ(Rollback_Checksum(minusOne, 2) & 0xFFFF, 0xFFFEu);
    // Words are little-endian, so this is 1 and not 256: 0xFFFF + 1 = 0x10000, whose carry folds
    // back to 0x0001.
    const uint8_t plusOne[2] = {0x01, 0x00};
    EXPECT_EQ(Rollback_Checksum(plusOne, 2) & 0xFFFF, 0x0001u);
}

// The sums word by word, as the checksum is defined, against the one the
// engine computes a block at a time: lengths around the 360-word reduction.
TEST(RollbackChecksum, BlockSumsMatchTheWordByWordDefinition)
{
    auto wordByWord = [](const std::vector<uint8_t>& b) {
        uint32_t sum1 = 0xFFFF, sum2 = 0xFFFF;
        size_t words = b.size() / 2, at = 0;
        while (words > 0) {
            // The final block may be shorter, but it is still folded, so the odd byte below is
            // added to sums already reduced.
            const size_t block = words < 360 ? words : 360;
            words -= block;
            for (size_t i = 0; i < block; ++i, at += 2) {
                // The word is sign-extended before the unsigned addition: 0x8000 adds 0xFFFF8000,
                // which modulo 2^32 takes 32768 away. Without the int16_t step it would add 32768
                // instead.
                sum1 += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(b[at] | (b[at + 1] << 8))));
                sum2 += sum1;
            }
            // The signed shift keeps a negative carry negative. Two words of 0x8000 take the first
            // sum from 0xFFFF to 0xFFFFFFFF; the fold is then 0xFFFF - 1 = 0xFFFE, where an
            // unsigned shift would give 0x1FFFE.
            sum1 = (sum1 & 0xFFFF) + static_cast<uint32_t>(static_cast<int32_t>(sum1) >> 16);
            sum2 = (sum2 & 0xFFFF) + static_cast<uint32_t>(static_cast<int32_t>(sum2) >> 16);
        }
        if (b.size() & 1) {
            sum1 += b[at];
            sum2 += sum1;
        }
        // One more fold for both sums. The second is folded in place in the upper half, where a
        // carry beyond bit 31 drops off.
        return ((sum2 & 0xFFFF0000u) + (sum2 << 16)) |
               (static_cast<uint32_t>(static_cast<int32_t>(sum1) >> 16) + (sum1 & 0xFFFF));
    };
    uint32_t seed = 12345;
    // Also lengths around the vector steps inside a block, a start that is
    // not aligned, and the extreme words 0x8000 and 0x7FFF; every vector
    // width the processor has.
    const size_t lengths[] = {1,   2,   14,  15,  16,  17,  18,  33,  63,  64,  65,   66,   127,   128,
                              130, 640, 703, 704, 705, 719, 720, 721, 722, 735, 1440, 5001, 100000};
    // The width limit is global and outlives this test, hence the call with 64 after the loop. The
    // checks inside use EXPECT so that a failure cannot skip that call.
    for (const int32_t width : {16, 32, 64}) {
        Rollback_LimitVectorBytes(width);
        SCOPED_TRACE(width);
        for (const size_t length : lengths) {
            std::vector<uint8_t> b(length), shifted(length + 1);
            for (uint8_t& x : b) {
                seed = seed * 1103515245u + 12345u;
                // The low bits of this kind of generator repeat after short periods, so the byte
                // is taken from bit 16 upwards. The fixed seed gives the same bytes on each run.
                x = static_cast<uint8_t>(seed >> 16);
            }
            EXPECT_EQ(Rollback_Checksum(b.data(), static_cast<int32_t>(length)), wordByWord(b)) << length;
            std::copy(b.begin(), b.end(), shifted.begin() + 1);
            EXPECT_EQ(Rollback_Checksum(shifted.data() + 1, static_cast<int32_t>(length)), wordByWord(b)) << length;
            const uint8_t words[][2] = {{0xFF, 0xFF}, {0x00, 0x80}, {0xFF, 0x7F}};
            for (const auto& w : words) {
                // Fills the buffer with one word, low byte first, so its sums drift in one
                // direction as far as they can. An odd length ends on the word's low byte.
                for (size_t k = 0; k < length; ++k) b[k] = w[k & 1];
                EXPECT_EQ(Rollback_Checksum(b.data(), static_cast<int32_t>(length)), wordByWord(b)) << length;
            }
        }
    }
    Rollback_LimitVectorBytes(64);
}

// Samples bits 0, 3 and 6 of every 37th byte. The odd step alternates between the low and high
// bytes of the words, and the second XOR restores the bit so that each flip is compared with the
// same base.
TEST(RollbackChecksum, OneBitAnywhereInFourKilobytesChangesIt)
{
    std::vector<uint8_t> state(4096);
    for (size_t i = 0; i < state.size(); ++i) state[i] = static_cast<uint8_t>(i * 31 + 7);
    const uint32_t base = Rollback_Checksum(state.data(), 4096);
    for (size_t byte = 0; byte < state.size(); byte += 37) {
        for (int bit = 0; bit < 8; bit += 3) {
            state[byte] ^= static_cast<uint8_t>(1 << bit);
            EXPECT_NE(Rollback_Checksum(state.data(), 4096), base) << byte << ":" << bit;
            state[byte] ^= static_cast<uint8_t>(1 << bit);
        }
    }
}

// Frames 0 to 30 are 31 saves into 22 slots, so 9 to 30 survive. Frame 30 lands in slot 30 % 22 =
// 8 and replaces frame 8, while slot 9 still holds frame 9, the oldest one left.
TEST(RollbackSync, TwentyTwoSlotsWrapAndOlderFramesAreRefused)
{
    FakeListener listener;
    Sync sync;
    Sync_Init(&sync, &listener, 8, 0, 0);
    Sync_SaveCurrentFrame(&sync);
    for (int32_t i = 0; i < 30; ++i) {
        listener.counter = 100 + i;
        Sync_IncrementFrame(&sync);
    }
    EXPECT_EQ(sync.frameCount, 30);
    EXPECT_EQ(Sync_GetLastSavedFrame(&sync).frame, 30);
    EXPECT_EQ(sync.ring[30 % 22].frame, 30);
    EXPECT_EQ(sync.ring[9 % 22].frame, 9);

    // A refused load must leave everything as it was: the listener is not called and the frame
    // count stays at 30.
    EXPECT_FALSE(Sync_LoadFrame(&sync, 8)) << "8 left the ring 22 frames later";
    EXPECT_EQ(sync.refusedLoads, 1);
    EXPECT_EQ(listener.loads, 0);
    EXPECT_EQ(sync.frameCount, 30);

    ASSERT_TRUE(Sync_LoadFrame(&sync, 9));
    // The counter was set to 100 + i just before the increment that saved frame i + 1, so frame 9
    // carries 108. Loading also moves the frame count back to 9.
    EXPECT_EQ(listener.counter, 100 + 8);
    EXPECT_EQ(sync.frameCount, 9);

    // Bytes altered after the save are caught by the recorded checksum.
    sync.ring[10].state[0] ^= 0x40;
    // Frame 10 is still in its slot after the step back to 9, so only the changed bit can cause
    // this refusal. The listener's load count stays at 1, which means the damaged bytes were not
    // handed to it.
    EXPECT_FALSE(Sync_LoadFrame(&sync, 10));
    EXPECT_EQ(sync.refusedLoads, 2);
    EXPECT_EQ(listener.loads, 1);
    Sync_Free(&sync);

    Sync fresh;
    Sync_Init(&fresh, &listener, 8, 0, 0);
    EXPECT_FALSE(Sync_LoadFrame(&fresh, 0)) << "an empty slot loads nothing";
}

TEST(RollbackGameInput, ThirtyBytesFitThirtyOneAreRefused)
{
    GameInput input;
    uint8_t bits[31];
    memset(bits, 0xAB, sizeof bits);
    ASSERT_TRUE(GameInput_Init(&input, bits, 30));
    EXPECT_EQ(input.frame, -1);
    EXPECT_EQ(input.size, 30);
    EXPECT_EQ(input.bits[29], 0xAB);
    // Both sizes outside 1 to 30 are refused before the record is changed, as the size still being
    // 30 shows. A new record has frame -1, meaning no frame yet.
    EXPECT_FALSE(GameInput_Init(&input, bits, 31));
    EXPECT_FALSE(GameInput_Init(&input, bits, 0));
    EXPECT_EQ(input.size, 30);
}

TEST(RollbackLog, OffUnlessTheFirstSwitchIsOn)
{
    // The file switch cannot turn the log on by itself. "1" and "true" in any letter case count as
    // on; "0" and an unset variable count as off.
    struct Case {
        const char* log;
        const char* file;
        bool lines;
    } cases[] = {{nullptr, "TRUE", false}, {"0", "1", false}, {"1", nullptr, true}, {"tRuE", nullptr, true}};
    for (const Case& c : cases) {
        if (c.log) setenv("rollback_log", c.log, 1);
        else unsetenv("rollback_log");
        if (c.file) setenv("rollback_log_file", c.file, 1);
        else unsetenv("rollback_log_file");
        // The switches come from the environment, so the log is reset after changing them and
        // before the next line is written. The same is done at the end to keep the last case out
        // of later tests.
        Rollback_LogReset();
        testing::internal::CaptureStdout();
        Rollback_Log("line %d\n", 7);
        const std::string out = testing::internal::GetCapturedStdout();
        // Searches for the tail of the line, because the log puts a prefix of its own before the
        // colon.
        EXPECT_EQ(out.find(" : line 7\n") != std::string::npos, c.lines) << (c.log ? c.log : "unset");
    }
    unsetenv("rollback_log");
    unsetenv("rollback_log_file");
    Rollback_LogReset();
}

// Stands in for the message box: says on standard error what it was asked to show.
bool RollbackAssertBox(const SysDialogRequest& request, SysDialogAnswer*)
{
    // Standard error is the stream a death test matches against, so printing here is what lets the
    // parent process see the box.
    fprintf(stderr, "box %d \"%s\": %s\n", static_cast<int>(request.kind), request.caption.c_str(),
            request.prompt.c_str());
    return true;
}

TEST(RollbackAssertDeathTest, ShowsItsTextInTheBoxAndExitsNonZero)
{
    // The statement runs in a child process, so the replaced dialog backend and the exit do not
    // affect the other tests. The pattern also fixes the order: the text goes to standard error
    // first and then to the box, and the process id is matched as digits since it changes from run
    // to run.
    EXPECT_EXIT(
        {
            SysDialog_SetBackend(RollbackAssertBox);
            Rollback_Assert("state->frame == frame", "ring", 12);
        },
        testing::ExitedWithCode(1),
        "Assertion: state->frame == frame @ ring:12 \\(pid:[0-9]+\\)\n"
        "box 2 \"Rollback Assertion Failed\": Assertion: state->frame == frame @ ring:12 \\(pid:[0-9]+\\)");
}

}  // namespace
