// Stage 1's ground targets as the player meets them: the stage flown from
// the title to its boss with fire held and the strongest shot, weaving from
// side to side. In every step each turret sits on its living tank; each
// target that goes is either shot down, leaving one wreck where it stood, or
// (a tank) driven out past the playfield's side, leaving nothing; wrecks
// and smoke go once the climbing view has left them 32 pixels behind; and
// the stage won carries none of them into stage 2.
#include "StagePlay.h"

#include <map>
#include <set>
#include <utility>

namespace Ck41Gnd {

using namespace stage_play;

namespace {

constexpr double kCk41GndStrongShots = 400;  // bullet_coins of the fourth power level
constexpr int32_t kCk41GndWeave = 60;        // steps each way
constexpr double kCk41GndBehind = 32;        // what a wreck or a puff may lie below the view
constexpr double kCk41GndClimb = 0.4;        // the view's climb in one step
constexpr double kCk41GndOutMargin = 128;    // a tank past the playfield's side by this goes

// A target's kind: its object and the wreck it leaves.
struct Ck41GndKind {
    const char* object;
    const char* wreck;
    bool drives;
};
constexpr Ck41GndKind kCk41GndKinds[] = {{"obj_tank", "obj_tank_destroyed", true},
                                          {"obj_cannon_1", "obj_cannon_1_destroyed", false},
                                          {"obj_cannon_2", "obj_cannon_2_destroyed", false}};

class Ck41GndStage : public StagePlayTest {
protected:
    struct Seen {
        const Ck41GndKind* kind;
        double x, y;
    };
    std::map<int32_t, Seen> m_alive;   // targets by id, where they were last
    std::set<int32_t> m_wrecks;        // every wreck made so far
    int32_t m_shotDown = 0;
    int32_t m_drivenOut = 0;

    std::vector<int32_t> Wrecks()
    {
        std::vector<int32_t> out;
        for (const Ck41GndKind& k : kCk41GndKinds)
            for (int32_t id : game.Instances(k.wreck)) out.push_back(id);
        return out;
    }
    void Track(bool first)
    {
        for (const Ck41GndKind& k : kCk41GndKinds)
            for (int32_t id : game.Instances(k.object)) m_alive[id] = {&k, Get(id, "x"), Get(id, "y")};
        if (first)
            for (int32_t id : Wrecks()) m_wrecks.insert(id);
    }
    // One step, then what it ended and left.
    void Check(int32_t step)
    {
        SCOPED_TRACE(::testing::Message() << "step " << step);
        for (int32_t tank : game.Instances("obj_tank")) {
            const int32_t gun = static_cast<int32_t>(Get(tank, "gun"));
            ASSERT_TRUE(Exists(gun)) << "tank " << tank;
            EXPECT_EQ(Get(gun, "x"), Get(tank, "x"));
            EXPECT_EQ(Get(gun, "y"), Get(tank, "y"));
        }
        EXPECT_EQ(game.Count("obj_tank_gun"), game.Count("obj_tank"));

        std::vector<int32_t> fresh;
        for (int32_t id : Wrecks())
            if (m_wrecks.insert(id).second) fresh.push_back(id);
        for (auto it = m_alive.begin(); it != m_alive.end();) {
            if (Exists(it->first)) {
                ++it;
                continue;
            }
            const Seen& s = it->second;
            int32_t left = 0;
            for (int32_t w : fresh) left += game.InstanceReal(w, "y") == s.y;
            const double edge = game.GlobalReal("x_camera_playfield_end") + kCk41GndOutMargin;
            if (s.kind->drives && s.x + 0.5 > edge) {
                EXPECT_EQ(left, 0) << s.kind->object << " driven out at " << s.x;
                ++m_drivenOut;
            } else {
                EXPECT_EQ(left, 1) << s.kind->object << " gone at " << s.x << "," << s.y;
                ++m_shotDown;
            }
            it = m_alive.erase(it);
        }
        Track(false);

        const double bound = game.GlobalReal("y_camera_end") + kCk41GndBehind + kCk41GndClimb;
        for (int32_t id : Wrecks()) EXPECT_LE(Get(id, "y"), bound) << "wreck " << id;
        for (int32_t id : game.Instances("obj_smoke")) EXPECT_LE(Get(id, "y"), bound) << "smoke " << id;
    }
};

}  // namespace

TEST_F(Ck41GndStage, TargetsGoOnceAndLeaveNothingBehindTheView)
{
    StartStage(1, room_level_1);
    game.SetGlobal("invincible", 1);
    ASSERT_TRUE(ShipReady());
    Track(true);
    const size_t targets = m_alive.size();
    ASSERT_EQ(targets, 10u);
    game.KeyDown(kVkFire);
    int32_t step = 0;
    // Up to the boss, with the view at the top of the room.
    for (; step < 12000 && game.GlobalReal("y_camera_begin") > 0; ++step) {
        game.SetGlobal("bullet_coins", kCk41GndStrongShots);
        if (step % kCk41GndWeave == 0) {
            const bool left = (step / kCk41GndWeave) % 2 == 0;
            game.KeyUp(left ? kVkRight : kVkLeft);
            game.KeyDown(left ? kVkLeft : kVkRight);
        }
        game.Step();
        Check(step);
        if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_LT(step, 12000);
    EXPECT_TRUE(m_alive.empty());
    EXPECT_EQ(static_cast<size_t>(m_shotDown + m_drivenOut), targets);
    EXPECT_GT(m_shotDown, 6);
    EXPECT_EQ(m_wrecks.size(), static_cast<size_t>(m_shotDown));

    // The boss beaten at once: the stage ends and stage 2 starts with its own targets alone.
    game.KeyUp(kVkLeft);
    game.KeyUp(kVkRight);
    game.SetGlobal("hit_count_boss_1", 100000);
    ASSERT_TRUE(UntilRoom(room_level_2, 3000));
    for (const Ck41GndKind& k : kCk41GndKinds) {
        EXPECT_EQ(game.Count(k.object), 0) << k.object;
        EXPECT_EQ(game.Count(k.wreck), 0) << k.wreck;
    }
    EXPECT_EQ(game.Count("obj_smoke"), 0);
    EXPECT_EQ(game.Count("obj_tank_gun"), game.Count("obj_tank_2"));
}

}  // namespace Ck41Gnd
