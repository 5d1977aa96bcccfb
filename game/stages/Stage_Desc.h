// One stage as data for the shared stage controller: its family (a camera
// that climbs the room, or a fixed camera with a step counter), its checkpoint
// ladder, its item-carrier and wave tables, its constants and the hooks where
// a stage does something of its own. Each stage file holds one description
// and hands it to StageController_AddEvents, which makes the event functions
// of its controller object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "helpers/Game_Code.h"
#include "helpers/Game_Function.h"
#include "helpers/Game_Rows.h"

struct StageDesc;

using StageHook = void (*)(GameCtx& c, const StageDesc& stage);
using StageGate = bool (*)(GameCtx& c, const StageDesc& stage);
using StageText = const RValue* (*)();

// A checkpoint band: low < scroll position < high sets checkpoint_y to high.
struct StageBand {
    int32_t low;
    int32_t high;
};

// An item carrier at a scroll position: at x, at the top of the view (y =
// position - 360, or y_camera_begin itself with atViewTop).
struct StageCarrier {
    int32_t at;
    int32_t x;
    bool atViewTop;
};

// What a wave row adds beyond its waves.
enum StageRowFlags : uint32_t {
    kStageRowRankEnemy = 1u << 0,       // the stage's rank enemy, before primary_wave (rows
                                        // without a primary wave: while none runs, unlogged)
    kStageRowPairWallTest = 1u << 1,    // the challenge pair only while no wall stands
    kStageRowLogSecondaryStart = 1u << 2,  // "[+] " when the secondary wave starts
};

// A wave row, matched by exact equality with the scroll position (scrolling
// stages) or with spawn_timer_level (fixed-camera stages).
struct StageRow {
    int32_t at;
    int32_t primary;        // primary_wave, 0: the row has no primary part
    int32_t secondary;      // secondary_wave, 0: the row has no secondary part
    int32_t pair;           // challenge pair object, -1: none
    uint32_t flags;         // StageRowFlags
    StageHook onStart;      // in the "[+] " branch, after primary_wave is set (set pieces)
    StageHook onMatch;      // on every step the row matches, before its waves
};

// A timer rewind segment: a counter t with t <= upTo becomes `to`.
struct StageRewind {
    int32_t upTo;
    int32_t to;
};

// A scrolling background layer of the fixed-camera stages.
struct StageParallax {
    StageText layer;
    double vspeed;
};

// An event of the controller object: the body it runs (nullptr: the stage
// has no such event) and its row, when spelled out.
struct StageEventRow {
    const char* row = nullptr;  // nullptr: made from the description's object
    StageHook run = nullptr;
};

enum class StageFamily { kScroll, kFixed };

// How a stage logs the secondary part of its wave rows.
enum class StageSecondaryLog {
    kNone,      // no line
    kSuffixed,  // "[+]s " / "[x]s "
};

// The alarms a stage's Create sets: mini-boss and side alarm steps (0: none
// set this way), a side trio its first side, the item-carrier alarm.
struct StageCreateAlarms {
    int32_t miniBoss = 0;
    int32_t side = 0;
    bool trio = false;
    bool carrier = false;
};

struct StageDesc {
    int32_t stage;  // 1 to 7: the banner frame, the HUD's stage icons
    StageFamily family;

    // The controller object ("obj_level_N"): its events' rows are made from
    // its name, "txs_Object_obj_level_N_Create_0" and so on.
    const char* object = nullptr;
    // A description bound to rows of other names spells them out.
    const char* createRow = nullptr;
    const char* stepRow = nullptr;
    const char* drawGuiRow = nullptr;
    const char* escRow = nullptr;
    const char* f1Row = nullptr;
    const char* f4Row = nullptr;
    const char* f3Row = nullptr;
    bool f3Key = false;  // the F3 key (stages 5 to 7)
    StageEventRow alarms[3] = {};

    // Create: stage variables and alarms, after the common variables (the
    // alarms by createAlarms when no hook is given).
    StageHook onCreate = nullptr;
    StageCreateAlarms createAlarms = {};

    // Scrolling stages: the ladder (tested in order), the top of the room,
    // the carriers and the ship's start position on a new stage.
    const StageBand* bands = nullptr;
    size_t bandCount = 0;
    int32_t top = 0;
    const StageCarrier* carriers = nullptr;
    size_t carrierCount = 0;
    int32_t startShipY = 0;

    // Wave rows, in the order of the stage's switch.
    const StageRow* rows = nullptr;
    size_t rowCount = 0;
    StageSecondaryLog secondaryLog = StageSecondaryLog::kNone;
    // Challenge pairs: made only while none of these two objects exists (-1:
    // no object).
    int32_t pairGuard[2] = {-1, -1};
    bool pairDepth = false;  // the pair's instances get depth -10
    int32_t rankEnemy = -1;  // the single enemy of kStageRowRankEnemy rows (player_rank >= 10)

    // Fixed-camera stages: parallax layers, the counter's rewind after a new
    // ship (segments in order, `rewindAbove` past the last), the boss the
    // controller creates at `bossAt`.
    const StageParallax* parallax = nullptr;
    size_t parallaxCount = 0;
    const StageRewind* rewinds = nullptr;
    size_t rewindCount = 0;
    int32_t rewindAbove = 0;
    int32_t bossAt = 0;
    int32_t bossObject = -1;  // -1: the boss is placed in the room
    // Camera-scroll stages: the boss the room places. A stage entered again
    // after its boss has gone (a ship lost during the fly-out) takes it away.
    int32_t placedBoss = -1;

    int32_t bossMusic = 0;
    // Boss-fight timers of the stage, right after the boss trigger.
    StageHook bossTimers = nullptr;

    // The extra enemies the census calls in: a pair of obj_enemy_<n>, n =
    // choose(extraKinds) (while neither pairGuard object exists) or, with
    // extraSingle set, one of that object, or with extraPair set, a pair of
    // that object while none of it exists.
    int32_t extraKinds[2] = {-1, -1};
    int32_t extraSingle = -1;
    // Fixed-camera stages: the census runs only when this allows (nullptr: always).
    StageGate censusGate = nullptr;

    int32_t faderDepth = -999;

    // Where the challenge and extra pairs come: x of the two, on the view's
    // top edge, on this layer (nullptr: "enemies").
    int32_t pairX[2] = {256, 384};
    StageText pairLayer = nullptr;
    int32_t extraPair = -1;
    // The wall whose presence holds back the wall-tested set pieces (-1: none).
    int32_t wallObject = -1;
};

// The controller's event functions for the description's rows.
template <const StageDesc& D>
void StageController_AddEvents(std::vector<GameFunction>& out);

// ---------------------------------------------------------------------------
// The skeleton's blocks, for the event functions and for stage hooks.

void StageController_Create(GameCtx& c, const StageDesc& d);
void StageController_Step(GameCtx& c, const StageDesc& d);
void StageHud_Draw(GameCtx& c, const StageDesc& d);
void StageKeys_Esc(GameCtx& c, const StageDesc& d);
void StageKeys_F1(GameCtx& c, const StageDesc& d);
void StageKeys_F3(GameCtx& c, const StageDesc& d);
void StageKeys_F4(GameCtx& c, const StageDesc& d);

// The counter a new ship restarts the fixed-camera stage from.
int32_t StageRewind_Apply(const StageDesc& d, double counter);
// The mini-boss that grows in from below the view (stages 1, 4, 6): on the
// side of mini_boss_toggle, which then flips.
void StageMiniBoss_GrowIn(GameCtx& c);
// instance_create_layer of an object on "battlefield" and then of its glow.
void StageCarrier_Create(GameCtx& c, const GameValue& x, const GameValue& y);
// A trigger line: the prefix and the progress value.
void StageLog_Line(GameCtx& c, const RValue* prefix, const GameValue& at);
// Two of a kind on the view's top edge, where the stage's pairs come.
void StagePair_Create(GameCtx& c, const StageDesc& d, const GameValue& kind, bool raised);

// ---------------------------------------------------------------------------
// Set pieces and alarm bodies several stages share (Stage_SetPieces.cpp).

// Create: the mini-boss and side alarms, with a side trio its first side
// (left), and with `carrier` the item-carrier alarm by player_rank.
void StageCreate_Alarms(GameCtx& c, int32_t miniBoss, int32_t side, bool trio, bool carrier);
// A wall of the stage's kind stands.
bool StageWall_Present(GameCtx& c, const StageDesc& d);
// The wall pair: one mirrored at the view's top, one 300 px above it.
void StageWall_PlacePair(GameCtx& c, const StageDesc& d);
// The mini-boss that drops in 32 px above the view on the playfield's left.
void StageMiniBoss_DropIn(GameCtx& c);
// Alarm 0 of the climbing stages 4 and 6.
void StageAlarm_GrowInMiniBoss(GameCtx& c, const StageDesc& d);
// Alarm 0 of the fixed-camera stages.
void StageAlarm_DropInMiniBoss(GameCtx& c, const StageDesc& d);
// Alarm 1: three obj_enemy_7 beside the playfield, sides alternating.
void StageAlarm_SideTrio(GameCtx& c, const StageDesc& d);
// Alarm 1: two of a kind at x0 and x1 on the view's top edge.
void StageAlarm_SidePair(GameCtx& c, int32_t object, const GameValue& x0, const GameValue& x1);
// Alarm 1 of stages 4 and 5: obj_enemy_18 32 px inside the playfield's edges.
void StageAlarm_InnerSidePair(GameCtx& c, const StageDesc& d);
// Alarm 2 of the fixed-camera stages: a carrier from the top centre.
void StageAlarm_Carrier(GameCtx& c, const StageDesc& d);
// The fixed-camera census runs while no wall stands and no boss fight is on.
bool StageCensus_FixedGate(GameCtx& c, const StageDesc& d);

// ---------------------------------------------------------------------------

// The rows of a description's controller events, made once: each spelled
// out, or made from the object's name; an empty name: no such event.
struct StageRowNames {
    GameRowName create, step, drawGui, esc, f1, f4, f3;
    GameRowName alarms[3];
};
StageRowNames StageRowNames_Of(const StageDesc& d);

template <const StageDesc& D>
const StageRowNames& StageController_Rows()
{
    static const StageRowNames rows = StageRowNames_Of(D);
    return rows;
}

template <const StageDesc& D>
void StageEvent_Create(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, StageController_Rows<D>().create.text);
    StageController_Create(c, D);
}
template <const StageDesc& D>
void StageEvent_Step(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, StageController_Rows<D>().step.text);
    StageController_Step(c, D);
}
template <const StageDesc& D>
void StageEvent_DrawGui(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, StageController_Rows<D>().drawGui.text);
    StageHud_Draw(c, D);
}
template <const StageDesc& D, int N>
void StageEvent_Alarm(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, StageController_Rows<D>().alarms[N].text);
    D.alarms[N].run(c, D);
}
template <const StageDesc& D, GameRowName StageRowNames::*Row, StageHook Key>
void StageEvent_Key(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, (StageController_Rows<D>().*Row).text);
    Key(c, D);
}

template <const StageDesc& D>
void StageController_AddEvents(std::vector<GameFunction>& out)
{
    const StageRowNames& rows = StageController_Rows<D>();
    const auto add = [&](const GameRowName& row, auto* fn) {
        if (row.text[0] != '\0') out.push_back(GameFunction_Of(row.text, fn));
    };
    add(rows.create, &StageEvent_Create<D>);
    add(rows.step, &StageEvent_Step<D>);
    add(rows.drawGui, &StageEvent_DrawGui<D>);
    add(rows.esc, &StageEvent_Key<D, &StageRowNames::esc, StageKeys_Esc>);
    add(rows.f1, &StageEvent_Key<D, &StageRowNames::f1, StageKeys_F1>);
    add(rows.f4, &StageEvent_Key<D, &StageRowNames::f4, StageKeys_F4>);
    add(rows.f3, &StageEvent_Key<D, &StageRowNames::f3, StageKeys_F3>);
    add(rows.alarms[0], &StageEvent_Alarm<D, 0>);
    add(rows.alarms[1], &StageEvent_Alarm<D, 1>);
    add(rows.alarms[2], &StageEvent_Alarm<D, 2>);
}
