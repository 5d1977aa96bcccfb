// The wave spawner scripts of both channels, their wave tables and group
// records, the wave-bonus scripts and the bonus label obj_wave_bonus.
#include "flyers/Flyer_Waves.h"

#include <iterator>

#include "Game_AssetIds.h"
#include "flyers/Flyer_Pattern.h"

namespace {

using FWB = FlyerWaveBase;

// The value is a plain room coordinate, since the Room base adds 0. The four helpers after it give
// an offset from a playfield or view edge that is read when the coordinate is resolved, so
// FlyerWave_YB(-32) means 32 above the view's top at that moment.
constexpr FlyerWaveCoord FlyerWave_At(double v) { return {FWB::Room, v}; }
constexpr FlyerWaveCoord FlyerWave_XB(double o) { return {FWB::PlayfieldBegin, o}; }
constexpr FlyerWaveCoord FlyerWave_XE(double o) { return {FWB::PlayfieldEnd, o}; }
constexpr FlyerWaveCoord FlyerWave_YB(double o) { return {FWB::ViewTop, o}; }
constexpr FlyerWaveCoord FlyerWave_YE(double o) { return {FWB::ViewBottom, o}; }
// Only the base and offset of the two ends are kept; a random flag on either argument is dropped,
// so ranges do not nest.
constexpr FlyerWaveCoord FlyerWave_Rand(FlyerWaveCoord low, FlyerWaveCoord high)
{
    return {low.base, low.offset, true, high.base, high.offset};
}

// x drawn across the playfield `inset` inside both edges.
constexpr FlyerWaveCoord FlyerWave_RandX(double inset) { return FlyerWave_Rand(FlyerWave_XB(inset), FlyerWave_XE(-inset)); }

// Names for a row's countBySkill column. With kFlyerWaveSkill the next number is added to
// global.player_skill (skill 3 and 4 give 7 enemies a turn); with kFlyerWaveFixed that number is
// the whole count.
constexpr bool kFlyerWaveSkill = true;
constexpr bool kFlyerWaveFixed = false;

// clang-format off
constexpr FlyerWaveRow kFlyerPrimaryWaves[] = {
    {obj_enemy_1, FlyerWave_At(400), FlyerWave_YB(0), kFlyerWaveSkill, 4, 20, true, FlyerWave_At(220), FlyerWave_YB(0), 250, 4},
    {obj_enemy_1, FlyerWave_At(400), FlyerWave_YB(0), kFlyerWaveSkill, 4, 20, true, FlyerWave_At(220), FlyerWave_YB(0), 250, 2},
    {obj_enemy_3, FlyerWave_At(400), FlyerWave_YB(0), kFlyerWaveSkill, 4, 20, true, FlyerWave_At(220), FlyerWave_YB(0), 350, 2},
    {obj_enemy_3, FlyerWave_At(400), FlyerWave_YB(0), kFlyerWaveSkill, 4, 20, true, FlyerWave_At(220), FlyerWave_YB(0), 350, 4},
    {obj_enemy_4, FlyerWave_At(250), FlyerWave_YB(0), kFlyerWaveFixed, 2, 20, true, FlyerWave_At(400), FlyerWave_YB(0), 50, 2},
    {obj_enemy_9, FlyerWave_XB(20), FlyerWave_YB(0), kFlyerWaveFixed, 1, 15, true, FlyerWave_XE(-20), FlyerWave_YB(0), 5, 10},
    {obj_enemy_11, FlyerWave_At(400), FlyerWave_YB(0), kFlyerWaveSkill, 4, 20, true, FlyerWave_At(220), FlyerWave_YB(0), 250, 6},
    {obj_enemy_10, FlyerWave_XB(-8), FlyerWave_YB(60), kFlyerWaveSkill, 4, 15, true, FlyerWave_XE(8), FlyerWave_YB(60), 250, 4},
    {obj_enemy_10b, FlyerWave_XB(60), FlyerWave_YB(8), kFlyerWaveSkill, 4, 15, true, FlyerWave_XE(-60), FlyerWave_YE(8), 250, 4},
    {obj_enemy_15, FlyerWave_At(400), FlyerWave_At(0), kFlyerWaveSkill, 4, 20, true, FlyerWave_At(220), FlyerWave_At(0), 350, 4},
    {obj_enemy_19, FlyerWave_RandX(28), FlyerWave_Rand(FlyerWave_YB(28), FlyerWave_YB(168)), kFlyerWaveSkill, 2, 50, true,
     FlyerWave_RandX(28), FlyerWave_Rand(FlyerWave_YB(28), FlyerWave_YB(168)), 250, 4},
    {obj_enemy_21, FlyerWave_At(400), FlyerWave_YB(0), kFlyerWaveSkill, 5, 10, true, FlyerWave_At(220), FlyerWave_YB(0), 250, 4},
    {obj_enemy_21, FlyerWave_At(400), FlyerWave_YB(0), kFlyerWaveSkill, 5, 10, true, FlyerWave_At(220), FlyerWave_YB(0), 250, 2},
    {obj_enemy_24, FlyerWave_XB(50), FlyerWave_YB(0), kFlyerWaveFixed, 1, 10, true, FlyerWave_XE(-50), FlyerWave_YB(0), 250, 2},
};

// A row's place is its wave number, counted from 1, so inserting or moving a row renumbers the
// waves after it. The obj_enemy_25 row does not alternate, which leaves its second position (0, 0)
// unused.
constexpr FlyerWaveRow kFlyerSecondaryWaves[] = {
    {obj_enemy_5, FlyerWave_XB(80), FlyerWave_YE(0), kFlyerWaveSkill, 4, 20, true, FlyerWave_XE(-80), FlyerWave_YE(0), 250, 4},
    {obj_enemy_8, FlyerWave_RandX(18), FlyerWave_YB(0), kFlyerWaveFixed, 10, 20, true, FlyerWave_RandX(18), FlyerWave_YB(0), 250, 4},
    {obj_enemy_4, FlyerWave_At(250), FlyerWave_YB(0), kFlyerWaveFixed, 2, 20, true, FlyerWave_At(400), FlyerWave_YB(0), 50, 2},
    {obj_enemy_13, FlyerWave_RandX(18), FlyerWave_YB(0), kFlyerWaveFixed, 10, 20, true, FlyerWave_RandX(18), FlyerWave_YB(0), 250, 4},
    {obj_enemy_14, FlyerWave_RandX(18), FlyerWave_YB(0), kFlyerWaveFixed, 10, 20, true, FlyerWave_RandX(18), FlyerWave_YB(0), 250, 4},
    {obj_enemy_20, FlyerWave_RandX(28), FlyerWave_YB(0), kFlyerWaveFixed, 10, 20, true, FlyerWave_RandX(28), FlyerWave_YB(0), 250, 4},
    {obj_enemy_16, FlyerWave_XB(-18), FlyerWave_YB(0), kFlyerWaveFixed, 1, 1, true, FlyerWave_XE(18), FlyerWave_YB(0), 20, 10},
    {obj_asteroid, FlyerWave_At(250), FlyerWave_YB(-32), kFlyerWaveFixed, 1, 200, true, FlyerWave_At(390), FlyerWave_YB(-32), 200, 2},
    {obj_enemy_25, FlyerWave_XB(0), FlyerWave_YB(50), kFlyerWaveFixed, 3, 100, false, FlyerWave_At(0), FlyerWave_At(0), 300, 3},
    {obj_enemy_23, FlyerWave_RandX(18), FlyerWave_YB(0), kFlyerWaveFixed, 10, 20, true, FlyerWave_RandX(18), FlyerWave_YB(0), 250, 4},
};
// clang-format on

// The kinds whose turns form groups, with their group codes.
struct FlyerWaveGroupKind {
    int32_t object;
    // Index into kFlyerWaveBonusOfCode, so it must stay within 1 to 7 to earn a bonus; 0 is what
    // FlyerWave_GroupCode returns for a kind not listed.
    int32_t code;
};
constexpr FlyerWaveGroupKind kFlyerPrimaryGroups[] = {{obj_enemy_1, 1},   {obj_enemy_3, 2},  {obj_enemy_10, 3},
                                                      {obj_enemy_10b, 4}, {obj_enemy_11, 5}, {obj_enemy_15, 6},
                                                      {obj_enemy_21, 7}};
// Codes 6 and 7 also occur in the primary list. Both channels share one bonus table, so equal
// codes pay the same amount, while their records stay apart in separate group tables.
constexpr FlyerWaveGroupKind kFlyerSecondaryGroups[] = {{obj_enemy_5, 6}, {obj_enemy_14, 7}};

// A channel's globals and scripts.
struct FlyerWaveChannel {
    // The globals are held as functions returning a variable id, which FlyerWave_Global calls at
    // each access. Entry g of this table and of the two position tables belongs to the same group,
    // the one whose members carry group_wave = g.
    int32_t (*table)();      // the group table
    int32_t (*lastX)();      // the completed groups' positions
    int32_t (*lastY)();
    int32_t (*active)();     // the activity flag
    int32_t (*wave)();       // the wave number
    const FlyerWaveGroupKind* groups;
    size_t groupCount;
    // The script FlyerWaves_Run calls for this channel. It leads back into FlyerWave_Spawn with
    // the same channel, so the two must be kept paired.
    TCompiledScript spawner;
};

const FlyerWaveChannel kFlyerWavePrimary{&GameVar<"group_wave">::Id,
                                         &GameVar<"group_wave_last_enemy_x">::Id,
                                         &GameVar<"group_wave_last_enemy_y">::Id,
                                         &GameVar<"is_check_point">::Id,
                                         &GameVar<"primary_wave">::Id,
                                         kFlyerPrimaryGroups,
                                         std::size(kFlyerPrimaryGroups),
                                         &txs_Script_scp_enemy_spawner};
const FlyerWaveChannel kFlyerWaveSecondary{&GameVar<"group_wave_secondary">::Id,
                                           &GameVar<"group_wave_secondary_last_enemy_x">::Id,
                                           &GameVar<"group_wave_secondary_last_enemy_y">::Id,
                                           &GameVar<"is_check_point_secondary">::Id,
                                           &GameVar<"secondary_wave">::Id,
                                           kFlyerSecondaryGroups,
                                           std::size(kFlyerSecondaryGroups),
                                           &txs_Script_scp_enemy_spawner_secondary};

const FlyerWaveChannel& FlyerWave_ChannelOf(FlyerChannel channel)
{
    return channel == FlyerChannel::Primary ? kFlyerWavePrimary : kFlyerWaveSecondary;
}

// Returns a reference to the variable, not its value: callers read through it, and assigning to it
// writes the global.
GameVarRef FlyerWave_Global(GameCtx& c, int32_t (*id)()) { return GameVarRef(g_pGlobalObject, c.self, id()); }

// The edges are read from the camera globals at the time of the call, so a spawn position follows
// the view as it moves.
GameValue FlyerWave_Base(GameCtx& c, FlyerWaveBase base)
{
    switch (base) {
    case FWB::Room: return GameValue(0);
    case FWB::PlayfieldBegin: return Global<"x_camera_playfield_begin">(c);
    case FWB::PlayfieldEnd: return Global<"x_camera_playfield_end">(c);
    case FWB::ViewTop: return Global<"y_camera_begin">(c);
    case FWB::ViewBottom: return Global<"y_camera_end">(c);
    }
    return GameValue(0);
}

// A random coordinate is a whole-number draw with both ends included.
// FlyerWave_Rand(FlyerWave_YB(28), FlyerWave_YB(168)) with y_camera_begin at 1000 draws from 1028
// to 1168.
GameValue FlyerWave_Coord(GameCtx& c, const FlyerWaveCoord& at)
{
    const GameValue low = FlyerWave_Base(c, at.base) + at.offset;
    if (!at.random) return low;
    return Call<"irandom_range">(c, low, FlyerWave_Base(c, at.highBase) + at.highOffset);
}

// The group code of an object in the channel, 0 for a kind without groups.
int32_t FlyerWave_GroupCode(const FlyerWaveChannel& ch, const GameValue& object)
{
    for (size_t i = 0; i < ch.groupCount; ++i)
        if (object == GameValue(ch.groups[i].object)) return ch.groups[i].code;
    return 0;
}

// The record at a group index of the table; false (nothing read) for an
// index outside it, where the run time would stop with its bounds error. A
// table that is no array (a room whose controller made none) holds no record.
bool FlyerWave_Record(GameCtx& c, const GameValue& table, const GameValue& index, GameValue& out)
{
    // The index comes from a script argument or an instance variable, so its kind is checked
    // before it is converted; an undefined one ends here.
    if (!index.IsNumber() && index.Kind() != VALUE_BOOL) return false;
    if (!Call<"is_array">(c, table).Truth()) return false;
    const double i = index.Real();
    // Both tests are negated so that a NaN index fails them and is refused. For a table of 3
    // records, 2 passes and 3 does not; an empty table refuses everything.
    if (!(i > -1) || !(i < Call<"array_length">(c, table).Real())) return false;
    out = Call<"array_get">(c, table, GameValue(static_cast<double>(index.Int())));
    return true;
}

// The wave_data constructor: self is the new record.
RValue* FlyerWave_Construct(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args,
                            const char* name)
{
    GameFrame c(self, other, name);
    // Despite its name, enemy holds the group code, not an object or instance. max_enemies is the
    // number of members still to be reported, counted down by FlyerWave_Bonus. enemy_data starts
    // empty and receives the members' ids as they spawn.
    Self<"enemy">(c) = GameScript_Arg(argc, args, 0);
    Self<"max_enemies">(c) = GameScript_Arg(argc, args, 1);
    Self<"enemy_data">(c) = Call<"array_create">(c, 0);
    return result;
}

// A new wave_data record (code, size).
GameValue FlyerWave_NewRecord(GameCtx& c, TCompiledScript ctor, int32_t code, const GameValue& size)
{
    GameValue record = Call<"@@NewObject@@">(c);
    // The constructor must run with the new struct as self, or its three fields would land on the
    // spawner. Its return value is ignored, because the struct itself is the record.
    GameCtx inner{reinterpret_cast<CInstance*>(record.Raw()->pObj), c.self};
    CallScript(inner, ctor, GameValue(code), size);
    return record;
}

// Runs one step of a wave with the spawner as self. It registers the turn's group if needed, ends
// the wave when the turns are used up, spawns at most one enemy, and closes the turn when it is
// complete. All progress lives in the spawner's own variables, so the arguments can be worked out
// afresh at each call.
void FlyerWave_Spawn(GameCtx& c, const FlyerWaveChannel& ch, TCompiledScript ctor, int32_t argc, RValue** args)
{
    GameValue a[kFlyerWaveArgs];
    // The order is that of FlyerWaves_Args: 0 object, 1 and 2 first position, 3 enemies per turn,
    // 4 steps between spawns, 5 alternate sides, 6 and 7 second position, 8 minimum steps per
    // turn, 9 number of turns.
    for (int32_t i = 0; i < kFlyerWaveArgs; ++i) a[i] = GameScript_Arg(argc, args, i);
    const GameValue& object = a[0];
    const int32_t code = FlyerWave_GroupCode(ch, object);
    const GameValue table = FlyerWave_Global(c, ch.table);
    const GameValue length = Call<"array_length">(c, table);

    // One record per group turn, made before anything of the turn exists.
    const bool registered = length > GameValue(0) && length - 1 == Self<"wave_id">(c).Get();
    // The test compares the table's last index with wave_id. With wave_id 0 and an empty table, a
    // record goes in at index 0; on the next step length 1 - 1 equals 0 and nothing more is
    // pushed. Kinds without a group code leave the table alone.
    if (!registered && code != 0) Call<"array_push">(c, table, FlyerWave_NewRecord(c, ctor, code, a[3]));

    // Past the last turn, or a turn count that cannot be compared: the wave ends.
    if (!(Self<"wave_turn">(c) <= a[9])) {
        // With 4 turns, wave_turn 1 to 4 spawn and 5 ends the wave. The counter goes back to 1 for
        // the next wave, and clearing the activity flag makes FlyerWaves_Step return early until
        // something sets it again.
        Self<"wave_turn">(c) = 1;
        FlyerWave_Global(c, ch.active) = false;
        return;
    }
    // spawn_new is the countdown to the next spawn. It is set to the interval and lowered in the
    // same step, so an interval of 20 leaves 19 after the spawn and puts the next one exactly 20
    // steps later.
    if (Self<"spawn_count">(c) < a[3] && Self<"spawn_new">(c) <= 0) {
        // Without alternation the first position is used every time. With it, enemy_toggle
        // chooses; it starts false, so the spawner's first turn uses the second position (x 220 in
        // primary wave 1) and the following turn the first (x 400).
        const bool first = !a[5].Truth() || static_cast<bool>(Self<"enemy_toggle">(c));
        const GameValue enemy =
            Call<"instance_create_layer">(c, first ? a[1] : a[6], first ? a[2] : a[7], Str<"enemies">(), object);
        // Here self is the new enemy and other the spawner, hence wave_id through Other. The
        // enemy's Create event has already run by now, so it cannot rely on group_wave or toggle,
        // and the depth set here replaces what creation gave it.
        With(c, enemy, [&](GameCtx& w) {
            if (code != 0) {
                GameValue record;
                // The member's id joins the record so that FlyerWave_Bonus can take it out again.
                // group_wave is set even when no record is found; the bonus script then looks the
                // index up itself and does nothing without a record.
                if (FlyerWave_Record(w, table, Other<"wave_id">(w), record))
                    Call<"array_push">(w, Of<"enemy_data">(w, record).Get(), Self<"id">(w));
                Self<"group_wave">(w) = Other<"wave_id">(w);
            }
            Self<"depth">(w) = kFlyerShotDepth;
            // Tells the enemy which of the two positions it came from. It is left untouched for
            // rows that do not alternate.
            if (a[5].Truth()) Self<"toggle">(w) = first;
        });
        Self<"spawn_count">(c) += 1;
        Self<"spawn_new">(c) = a[4];
    }
    // Lowered on every step that gets this far, also after the last enemy of the turn, so it can
    // run below zero until the turn closes.
    Self<"spawn_new">(c) -= 1;
    // A turn needs both its full count and its minimum time. Four enemies at interval 20 appear on
    // steps 1, 21, 41 and 61 of a turn, yet with a minimum of 250 the turn closes on step 250 and
    // the next one spawns on step 251.
    if (Self<"spawn_count">(c) == a[3] && Self<"spawn_time">(c) >= a[8]) {
        Self<"spawn_time">(c) = 0;
        // Clearing the countdown lets the next turn spawn at once. For obj_enemy_9 (interval 15,
        // minimum 5) the turn closes with 10 steps still to wait, which would otherwise delay the
        // next enemy.
        Self<"spawn_new">(c) = 0;
        Self<"spawn_count">(c) = 0;
        Self<"wave_turn">(c) += 1;
        // Flips after every turn, whether or not the row alternates, and is not reset between
        // waves. A wave with an odd number of turns therefore changes the side on which the next
        // one starts.
        Self<"enemy_toggle">(c) = !Self<"enemy_toggle">(c);
        // Advances only for kinds with a group code, because wave_id must remain an index into the
        // group table and other kinds add no record there.
        if (code != 0) Self<"wave_id">(c) += 1;
    }
}

// The bonus classes: the label's frame and the amount, by group code.
struct FlyerWaveBonus {
    // Serves both as the class number compared with print_enemy and as the label's image_index, so
    // it must equal the entry's place in the table.
    double frame;
    double amount;
};
constexpr FlyerWaveBonus kFlyerWaveBonuses[] = {{0, 400}, {1, 500}, {2, 800}};
// Codes 1 and 2 pay 400, codes 3 and 4 pay 500, and codes 5 to 7 pay 800.
constexpr int32_t kFlyerWaveBonusOfCode[] = {-1, 0, 0, 1, 1, 2, 2, 2};  // group codes 0 to 7

// The class of a group code; -1 for a code outside the table.
int32_t FlyerWave_BonusClass(const GameValue& code)
{
    for (int32_t k = 1; k < static_cast<int32_t>(std::size(kFlyerWaveBonusOfCode)); ++k)
        if (code == GameValue(k)) return kFlyerWaveBonusOfCode[k];
    return -1;
}

// Writes entry g of a position table (the array grows as needed).
void FlyerWave_SetEntry(GameCtx& c, GameVarRef table, const GameValue& g, const GameValue& value)
{
    GameValue array = table.Get();
    Call<"array_set">(c, array, g, value);
    // Assigning through the reference writes the array back to the global; it does not merely
    // change the local parameter.
    table = array;
}

// Runs with the reporting enemy as self and its group index as argument 0. Each report lowers the
// group's count, and the one that reaches zero leaves the label and the score. An index without a
// record returns before anything is changed.
void FlyerWave_Bonus(GameCtx& c, const FlyerWaveChannel& ch, int32_t argc, RValue** args)
{
    const GameValue g = GameScript_Arg(argc, args, 0);
    GameValue record;
    if (!FlyerWave_Record(c, FlyerWave_Global(c, ch.table), g, record)) return;
    Of<"max_enemies">(c, record) -= 1;
    // A group of 4 counts 3, 2, 1, 0, so the fourth report pays. The test is for exactly zero, so
    // a further report takes the count to -1 and pays nothing.
    if (Of<"max_enemies">(c, record).Get() == GameValue(0)) {
        FlyerWave_SetEntry(c, FlyerWave_Global(c, ch.lastX), g, Self<"x">(c));
        FlyerWave_SetEntry(c, FlyerWave_Global(c, ch.lastY), g, Self<"y">(c));
        const int32_t k = FlyerWave_BonusClass(Of<"enemy">(c, record));
        // Stored on the enemy because the label's block below reads it back through Other. Records
        // made by FlyerWave_Spawn carry codes 1 to 7, which all have a class.
        if (k >= 0) Self<"print_enemy">(c) = k;
        const GameValue x = Call<"array_get">(c, FlyerWave_Global(c, ch.lastX), g);
        const GameValue y = Call<"array_get">(c, FlyerWave_Global(c, ch.lastY), g);
        const GameValue label = Call<"instance_create_layer">(c, x, y, Str<"battlefield">(), obj_wave_bonus);
        // Self is now the label and other the enemy. A print_enemy of 1 matches the second entry:
        // the label shows frame 1 and the score rises by 500.
        With(c, label, [](GameCtx& w) {
            Self<"depth">(w) = kFlyerShotDepth;
            const GameValue printed = Other<"print_enemy">(w);
            for (const FlyerWaveBonus& bonus : kFlyerWaveBonuses) {
                if (printed == GameValue(bonus.frame)) {
                    Self<"image_index">(w) = bonus.frame;
                    Global<"score">(w) += bonus.amount;
                }
            }
        });
    }
    const GameValue members = Of<"enemy_data">(c, record);
    const GameValue at = Call<"array_get_index">(c, members, Self<"id">(c));
    // An id that is not in the list gives -1. The guard matters because GameMaker counts negative
    // indices from the end of an array, so deleting at -1 would remove another member.
    if (at != GameValue(-1)) Call<"array_delete">(c, members, at, 1);
}

}  // namespace

// Wave 1 is rows[0]; the primary table answers to 1 to 14 and the secondary to 1 to 10. Other
// numbers, 0 included, give null. The pointer refers to a constant table and is not to be freed.
const FlyerWaveRow* FlyerWaves_Find(FlyerChannel channel, const GameValue& wave)
{
    const bool primary = channel == FlyerChannel::Primary;
    const FlyerWaveRow* rows = primary ? kFlyerPrimaryWaves : kFlyerSecondaryWaves;
    const size_t count = primary ? std::size(kFlyerPrimaryWaves) : std::size(kFlyerSecondaryWaves);
    for (size_t i = 0; i < count; ++i)
        if (wave == GameValue(static_cast<double>(i + 1))) return &rows[i];
    return nullptr;
}

// Called again for each step of a running wave, so random coordinates are redrawn every time, even
// on steps that spawn nothing. The slots must match the order in which FlyerWave_Spawn reads its
// arguments.
void FlyerWaves_Args(GameCtx& c, const FlyerWaveRow& row, GameValue (&out)[kFlyerWaveArgs])
{
    out[0] = GameValue(row.object);
    out[1] = FlyerWave_Coord(c, row.x1);
    out[2] = FlyerWave_Coord(c, row.y1);
    out[3] = row.countBySkill ? Global<"player_skill">(c) + row.countAdd : GameValue(row.countAdd);
    out[4] = GameValue(row.interval);
    out[5] = GameValue(row.alternate);
    out[6] = FlyerWave_Coord(c, row.x2);
    out[7] = FlyerWave_Coord(c, row.y2);
    out[8] = GameValue(row.minTurn);
    out[9] = GameValue(row.turns);
}

// False means the channel has no row for this wave number and no script was called. The context is
// passed on unchanged, so the script works on the calling spawner's variables.
bool FlyerWaves_Run(GameCtx& c, FlyerChannel channel, const GameValue& wave)
{
    const FlyerWaveRow* row = FlyerWaves_Find(channel, wave);
    if (row == nullptr) return false;
    GameValue a[kFlyerWaveArgs];
    FlyerWaves_Args(c, *row, a);
    const FlyerWaveChannel& ch = FlyerWave_ChannelOf(channel);
    CallScript(c, ch.spawner, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    return true;
}

void FlyerWaves_Step(GameCtx& c, FlyerChannel channel)
{
    const FlyerWaveChannel& ch = FlyerWave_ChannelOf(channel);
    // Returning before the count below means that paused steps, and steps spent waiting for the
    // respawn, do not use up a turn's minimum time.
    if (Global<"pause">(c) || !FlyerWave_Global(c, ch.active) || Global<"respawn">(c)) return;
    // Counted before the script runs, so a turn that starts from 0 sees 1 on its first step.
    Self<"spawn_time">(c) += 1;
    FlyerWaves_Run(c, channel, FlyerWave_Global(c, ch.wave));
}

RValue* txs_Script_scp_enemy_spawner_wave_data(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                               RValue** args)
{
    return FlyerWave_Construct(self, other, result, argc, args, __func__);
}

RValue* txs_Script_scp_enemy_spawner_secondary_wave_data(CInstance* self, CInstance* other, RValue* result,
                                                         int32_t argc, RValue** args)
{
    return FlyerWave_Construct(self, other, result, argc, args, __func__);
}

RValue* txs_Script_scp_enemy_spawner(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    GameFrame c(self, other, __func__);
    // The result is set before the work starts, so it is in place whichever way FlyerWave_Spawn
    // returns.
    GameScript_Return(result, GameValue());
    FlyerWave_Spawn(c, kFlyerWavePrimary, &txs_Script_scp_enemy_spawner_wave_data, argc, args);
    return result;
}

RValue* txs_Script_scp_enemy_spawner_secondary(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                               RValue** args)
{
    GameFrame c(self, other, __func__);
    GameScript_Return(result, GameValue());
    FlyerWave_Spawn(c, kFlyerWaveSecondary, &txs_Script_scp_enemy_spawner_secondary_wave_data, argc, args);
    return result;
}

RValue* txs_Script_scp_show_wave_bonus(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    GameFrame c(self, other, __func__);
    GameScript_Return(result, GameValue());
    FlyerWave_Bonus(c, kFlyerWavePrimary, argc, args);
    return result;
}

// Group indices are counted separately in each channel. A member must report to the script of the
// channel that spawned it, or its number would pick an unrelated group.
RValue* txs_Script_scp_show_wave_bonus_secondary(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                                 RValue** args)
{
    GameFrame c(self, other, __func__);
    GameScript_Return(result, GameValue());
    FlyerWave_Bonus(c, kFlyerWaveSecondary, argc, args);
    return result;
}

// The bonus label: rises 0.7 a step for 60 steps, both held while paused.
void txs_Object_obj_wave_bonus_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"alarm_set">(c, 0, 60);
    // Stops the animation so that the label stays on the frame FlyerWave_Bonus selects right after
    // creation.
    Self<"image_speed">(c) = 0;
}

void txs_Object_obj_wave_bonus_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    // Over 60 unpaused steps the label climbs 42 in all.
    if (!Global<"pause">(c)) Self<"y">(c) -= 0.7;
}

void txs_Object_obj_wave_bonus_Alarm_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (!Global<"pause">(c)) Call<"instance_destroy">(c);
    // Set again for the case where the alarm goes off during a pause: the label then stays and is
    // tested again 60 steps later, not on the first free step.
    Call<"alarm_set">(c, 0, 60);
}

void FlyerWaves_AddFunctions(std::vector<GameFunction>& out)
{
    // Appends to the list, keeping what other files have added. A new script or event in this file
    // needs its own entry here.
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Script_scp_enemy_spawner),
                              GAME_FUNCTION(txs_Script_scp_enemy_spawner_secondary),
                              GAME_FUNCTION(txs_Script_scp_show_wave_bonus),
                              GAME_FUNCTION(txs_Script_scp_show_wave_bonus_secondary),
                              GAME_FUNCTION(txs_Script_scp_enemy_spawner_wave_data),
                              GAME_FUNCTION(txs_Script_scp_enemy_spawner_secondary_wave_data),
                              GAME_FUNCTION(txs_Object_obj_wave_bonus_Create_0),
                              GAME_FUNCTION(txs_Object_obj_wave_bonus_Alarm_0),
                              GAME_FUNCTION(txs_Object_obj_wave_bonus_Step_0),
                          });
}
