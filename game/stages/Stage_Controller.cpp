// The stage controller every stage room holds: the camera and the playfield
// bounds, the scroll and its halts, the ship's entry, the lives-out decision,
// the checkpoint ladder, the carrier and wave triggers, the boss trigger, the
// enemy census, the coin credits and the stage end. One skeleton; each stage
// brings its tables and hooks in a StageDesc.
#include "Game_AssetIds.h"
#include "shell/Shell_Parts.h"
#include "stages/Stage_Desc.h"
#include "stages/Stage_Parts.h"

namespace {

constexpr int32_t kStageNoone = -4;
constexpr int32_t kStageViewHeight = 360;
constexpr int32_t kStagePlayfieldInset = 185;
constexpr double kStageScrollSpeed = 0.4;
constexpr int32_t kStageBossCarrierPeriod = 1800;
constexpr int32_t kStageExtraEnemyWait = 200;
constexpr int32_t kStageCensusKinds = 14;
constexpr int32_t kStageCoinKey = 53;        // "5"
constexpr int32_t kStageCoinButton = 32777;  // the pad's select button
constexpr double kStageFadeSpeed = 0.0075;

GameValue Stage_Camera(GameCtx& c) { return Call<"view_get_camera">(c, 0); }

bool Stage_Exists(GameCtx& c, int32_t object) { return Call<"instance_exists">(c, object).Truth(); }

// The camera bounds from the view, at Create and at the start of each step.
void Stage_ReadCamera(GameCtx& c, const GameValue& camera)
{
    Global<"x_camera_begin">(c) = Call<"camera_get_view_x">(c, camera);
    Global<"x_camera_end">(c) = Global<"x_camera_begin">(c) + Call<"camera_get_view_width">(c, camera);
    Global<"y_camera_begin">(c) = Call<"camera_get_view_y">(c, camera);
    Global<"y_camera_end">(c) = Global<"y_camera_begin">(c) + Call<"camera_get_view_height">(c, camera);
}

// A new instance of an object, created on a layer, with depth -10 when asked.
void Stage_CreateOn(GameCtx& c, const GameValue& x, const GameValue& y, const RValue* layer, const GameValue& object,
                    bool raised)
{
    const GameValue id = Call<"instance_create_layer">(c, x, y, layer, object);
    if (raised) With(c, id, [](GameCtx& w) { Self<"depth">(w) = -10; });
}

bool Stage_PairGuardClear(GameCtx& c, const StageDesc& d)
{
    for (int32_t guard : d.pairGuard)
        if (guard >= 0 && Stage_Exists(c, guard)) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Step blocks

void Stage_HighScore(GameCtx& c)
{
    if (Global<"score">(c) > Global<"highscore">(c)) Global<"highscore">(c) = Global<"score">(c);
}

// Halt or climb, then move the camera (read back at the next step). A boss
// beaten before the view reached the top (in a halt, with it already in view)
// ends the climb there: the ship's fly-out aims at the view's edges, which a
// climbing view would keep ahead of it, and the stage is won.
void Stage_Scroll(GameCtx& c, const GameValue& camera)
{
    if (Global<"y_camera_begin">(c) > 0) {
        const bool halt = !Stage_Exists(c, obj_player) || Global<"pause">(c) || Global<"respawn">(c) ||
                          Global<"game_over">(c) || Global<"boss_is_destroyed">(c) ||
                          Call<"instance_find">(c, obj_bomb_nucleo, 0) != GameValue(kStageNoone);
        Global<"view_speed">(c) = halt ? 0.0 : kStageScrollSpeed;
    } else {
        Global<"view_speed">(c) = 0;
    }
    Call<"camera_set_view_pos">(c, camera, Global<"x_camera_begin">(c),
                                Global<"y_camera_begin">(c) - Global<"view_speed">(c));
}

void Stage_LivesOut(GameCtx& c)
{
    const bool out = Global<"lives">(c) <= 0 && !Global<"game_over">(c);
    if (out && Global<"continue_times">(c) > 0) Global<"continue_game">(c) = true;
    else if (out && Global<"continue_times">(c) == 0) Global<"game_over">(c) = true;
}

// After a lost life, once the new ship's entry is over: one carrier. Lives
// gained since the last carrier (a continue's new set, an extra life) raise
// the count it compares with, so the next loss brings its carrier too.
void Stage_Consolation(GameCtx& c)
{
    if (Global<"lives">(c) > Global<"game_lives">(c)) Global<"game_lives">(c) = Global<"lives">(c);
    if (Global<"initialized">(c) && Global<"lives">(c) < Global<"game_lives">(c) && !Global<"respawn">(c) &&
        !Stage_Exists(c, obj_stage_clear)) {
        StageCarrier_Create(c, 320, Global<"y_camera_begin">(c));
        Global<"initialized">(c) = false;
        Global<"game_lives">(c) = Global<"lives">(c);
    }
}

void Stage_Ladder(GameCtx& c, const StageDesc& d)
{
    const GameValue p = Global<"cur_check_point">(c);
    for (size_t i = 0; i < d.bandCount; ++i) {
        if (GameValue(d.bands[i].low) < p && p < GameValue(d.bands[i].high)) {
            Global<"checkpoint_y">(c) = d.bands[i].high;
            return;
        }
    }
    if (p == GameValue(d.top)) Global<"checkpoint_y">(c) = d.top;
}

// One carrier per position: held there (a bomb blast, the continue prompt),
// the position matches on every step, and a carrier shot down or gone below
// the view meanwhile would otherwise be followed by another.
void Stage_Carriers(GameCtx& c, const StageDesc& d)
{
    const GameValue p = Global<"cur_check_point">(c);
    for (size_t i = 0; i < d.carrierCount; ++i) {
        const StageCarrier& row = d.carriers[i];
        if (p != GameValue(row.at)) continue;
        if (Global<"is_power_up">(c) || Global<"respawn">(c) || Self<"carrier_started_at">(c) == p) return;
        Self<"carrier_started_at">(c) = p;
        Global<"is_power_up">(c) = true;
        StageCarrier_Create(c, row.x, row.atViewTop ? Global<"y_camera_begin">(c).Get() : p - kStageViewHeight);
        return;
    }
    Self<"carrier_started_at">(c) = kStageNoone;
}

void Stage_ChallengePair(GameCtx& c, const StageDesc& d, const StageRow& row)
{
    if (!(Global<"player_rank">(c) > 10) || !Stage_PairGuardClear(c, d)) return;
    if ((row.flags & kStageRowPairWallTest) && (Global<"pause">(c) || StageWall_Present(c, d))) return;
    StagePair_Create(c, d, row.pair, d.pairDepth);
}

void Stage_RankEnemy(GameCtx& c, const StageDesc& d)
{
    if (Global<"player_rank">(c) >= 10 && !Stage_Exists(c, d.rankEnemy))
        Call<"instance_create_layer">(c, 320, Global<"y_camera_begin">(c), Str<"enemies">(), d.rankEnemy);
}

// One matched wave row: its primary part, then its secondary part. Each part
// starts its wave once while the progress stays on the row's value: held
// there (a bomb blast, the continue prompt) the row matches on every step,
// and a wave shorter than the hold would otherwise end and come again, as
// often as it fits, with its set pieces. A part that found its spawner busy
// may still start once the spawner is done.
void Stage_RunRow(GameCtx& c, const StageDesc& d, const StageRow& row, const GameValue& at)
{
    if (row.onMatch) row.onMatch(c, d);
    if (row.primary == 0 && (row.flags & kStageRowRankEnemy) && !Global<"is_check_point">(c)) Stage_RankEnemy(c, d);
    if (row.primary != 0) {
        if (Global<"is_check_point">(c) || Self<"wave_started_at">(c) == at) {
            StageLog_Line(c, Str<"[x] ">(), at);
        } else {
            Self<"wave_started_at">(c) = at;
            StageLog_Line(c, Str<"[+] ">(), at);
            if (row.pair >= 0) Stage_ChallengePair(c, d, row);
            if (row.flags & kStageRowRankEnemy) Stage_RankEnemy(c, d);
            Global<"primary_wave">(c) = row.primary;
            if (row.onStart) row.onStart(c, d);
            Global<"is_check_point">(c) = true;
        }
    }
    if (row.secondary != 0) {
        const bool suffixed = d.secondaryLog == StageSecondaryLog::kSuffixed;
        if (Global<"is_check_point_secondary">(c) || Self<"secondary_started_at">(c) == at) {
            if (suffixed) StageLog_Line(c, Str<"[x]s ">(), at);
        } else {
            Self<"secondary_started_at">(c) = at;
            if (suffixed) StageLog_Line(c, Str<"[+]s ">(), at);
            else if (row.flags & kStageRowLogSecondaryStart) StageLog_Line(c, Str<"[+] ">(), at);
            Global<"secondary_wave">(c) = row.secondary;
            Global<"is_check_point_secondary">(c) = true;
        }
    }
}

// The wave switch: the first row equal to the progress value runs. Off every
// row the hold is over: a row met anew starts its waves again.
void Stage_Waves(GameCtx& c, const StageDesc& d, const GameValue& at)
{
    for (size_t i = 0; i < d.rowCount; ++i) {
        if (at == GameValue(d.rows[i].at)) {
            Stage_RunRow(c, d, d.rows[i], at);
            return;
        }
    }
    Self<"wave_started_at">(c) = kStageNoone;
    Self<"secondary_started_at">(c) = kStageNoone;
}

void Stage_StartBossMusic(GameCtx& c, const StageDesc& d)
{
    Global<"boss_is_alive">(c) = true;
    Call<"audio_stop_sound">(c, Global<"current_song">(c));
    if (!Call<"audio_is_playing">(c, d.bossMusic)) {
        Call<"audio_play_sound">(c, d.bossMusic, 10, true);
        Global<"current_song">(c) = d.bossMusic;
    }
}

void Stage_BossTrigger(GameCtx& c, const StageDesc& d)
{
    const bool ended = Global<"boss_is_dying">(c) || Global<"boss_is_destroyed">(c) || Global<"game_over">(c);
    if (d.family == StageFamily::kScroll) {
        if (Global<"y_camera_begin">(c) <= 0 && !Global<"boss_is_alive">(c) && !ended) Stage_StartBossMusic(c, d);
        return;
    }
    // The fixed-camera stages bring their boss in themselves.
    const bool none = Call<"instance_find">(c, d.bossObject, 0) == GameValue(kStageNoone);
    if (Global<"spawn_timer_level">(c) == GameValue(d.bossAt) && none && !ended) {
        Stage_StartBossMusic(c, d);
        Call<"instance_create_layer">(c, 320, -32, Str<"enemies">(), d.bossObject);
    }
}

// The wait stands still while the game is paused: counted through a pause,
// it would leave a carrier at the top for every 1801 steps of it, and they
// would all come down together when the pause ends.
void Stage_BossCarrier(GameCtx& c)
{
    if (Global<"pause">(c)) return;
    if (Global<"boss_is_alive">(c) && Self<"boss_power_up_timer">(c) <= 0 && !Global<"respawn">(c)) {
        StageCarrier_Create(c, 320, Global<"y_camera_begin">(c));
        Self<"boss_power_up_timer">(c) = kStageBossCarrierPeriod;
    } else if (Self<"boss_power_up_timer">(c) > 0) {
        Self<"boss_power_up_timer">(c) -= 1;
    }
}

// The object of enemy kind i by its name ("obj_enemy_<i>"). The names of a
// data file's objects never change while it runs, so a kind found is kept:
// the census asks for all fourteen every step.
GameValue Stage_CensusKind(GameCtx& c, int32_t i)
{
    static GameValue found[kStageCensusKinds + 1];
    if (found[i].Kind() == VALUE_REF) return found[i];
    GameValue kind = Call<"asset_get_index">(c, GameValue(Str<"obj_enemy_">()) + Call<"string">(c, i));
    if (kind.Kind() == VALUE_REF) found[i] = kind;
    return kind;
}

// Count the enemies of kinds 1 to 14 by name; while few are
// about, count toward an extra enemy pair.
void Stage_CensusAndExtra(GameCtx& c, const StageDesc& d)
{
    // The counter and the loop variable are kept here and stored once: no
    // step of the loop reads them back.
    const int32_t nameId = GameVar<"obj_name">::Id();
    GameValue total = Self<"total_enemies">(c);
    for (int32_t i = 1; i <= kStageCensusKinds; ++i) {
        GameValue kind = Stage_CensusKind(c, i);
        Variable_SetValue(GameCtx_SelfObject(c), nameId, i, kind.Raw());
        total = total + Call<"instance_number">(c, kind);
    }
    Self<"i">(c) = kStageCensusKinds;
    Self<"total_enemies">(c) = total;
    bool band;
    if (d.family == StageFamily::kScroll) {
        const GameValue p = Global<"cur_check_point">(c);
        band = GameValue(960) < p && p < GameValue(4000);
    } else {
        band = Global<"spawn_timer_level">(c) > 1000;
    }
    // The wait stands still while the game is paused: counted through a
    // pause, it would bring the extra enemies onto the paused screen.
    if (Self<"total_enemies">(c) < 5 && Global<"player_rank">(c) >= 10 && band && !Global<"respawn">(c) &&
        !Global<"pause">(c))
        Self<"extra_enemy_timer">(c) += 1;
    Self<"total_enemies">(c) = 0;
    if (!(Self<"extra_enemy_timer">(c) > kStageExtraEnemyWait)) return;
    Self<"extra_enemy_timer">(c) = 0;
    if (d.extraSingle >= 0) {
        if (!Stage_Exists(c, d.extraSingle))
            Stage_CreateOn(c, 320, Global<"y_camera_begin">(c), Str<"enemies">(), d.extraSingle, true);
        return;
    }
    if (d.extraPair >= 0) {
        if (!Stage_Exists(c, d.extraPair)) StagePair_Create(c, d, d.extraPair, d.pairDepth);
        return;
    }
    const GameValue number = Call<"choose">(c, d.extraKinds[0], d.extraKinds[1]);
    const GameValue kind = Call<"asset_get_index">(c, GameValue(Str<"obj_enemy_">()) + Call<"string">(c, number));
    if (Stage_PairGuardClear(c, d)) StagePair_Create(c, d, kind, true);
}

void Stage_Credits(GameCtx& c)
{
    Global<"continue_times">(c) = Global<"credits">(c);
    if (ShellInput_Pressed(c, kStageCoinKey, kStageCoinButton)) {
        Global<"credits">(c) += 1;
        Call<"audio_play_sound">(c, snd_coin, 10, false);
    }
}

// The stage end: the banner once, then the fader once the ship has left the room.
void Stage_End(GameCtx& c, const StageDesc& d)
{
    if (!Global<"boss_is_destroyed">(c)) return;
    if (Self<"fader">(c) != GameValue(kStageNoone)) {
        Of<"next_room">(c, Self<"fader">(c)) = room_interlude;
        return;
    }
    if (!Stage_Exists(c, obj_player)) return;
    if (!Stage_Exists(c, obj_stage_clear) && !Self<"shield">(c)) {
        Self<"shield">(c) = true;
        const GameValue banner =
            Call<"instance_create_depth">(c, 320, Global<"y_camera_begin">(c) + 180, -40, obj_stage_clear);
        With(c, banner, [&](GameCtx& w) { Self<"image_index">(w) = d.stage - 1; });
        Call<"instance_destroy">(c, obj_particle_stars);
    }
    // Out of the top of the room, or of the view where the climb ended below it.
    const GameValue top = Global<"y_camera_begin">(c);
    if (Of<"y">(c, obj_player) < 0 || Of<"y">(c, obj_player) < top) {
        Self<"fader">(c) = Call<"instance_create_depth">(c, 0, 0, d.faderDepth, obj_fader);
        Of<"fade_in_speed">(c, Self<"fader">(c)) = kStageFadeSpeed;
        Of<"fade_out_speed">(c, Self<"fader">(c)) = kStageFadeSpeed;
    }
}

// ---------------------------------------------------------------------------
// Fixed-camera blocks

void Stage_Parallax(GameCtx& c, const StageDesc& d)
{
    const bool paused = static_cast<bool>(Global<"pause">(c));
    for (size_t i = 0; i < d.parallaxCount; ++i) {
        const GameValue layer = Call<"layer_get_id">(c, d.parallax[i].layer());
        Call<"layer_vspeed">(c, layer, paused ? 0.0 : d.parallax[i].vspeed);
    }
}

// A stage boss beaten already (the room entered again for a ship lost after
// its death) does not come back: without its Destroy event, so that its
// points, remains and explosion are not given a second time.
void Stage_RemoveBeatenBoss(GameCtx& c, const StageDesc& d)
{
    if (d.placedBoss >= 0 && Global<"boss_is_destroyed">(c) && Stage_Exists(c, d.placedBoss))
        Call<"instance_destroy">(c, d.placedBoss, false);
}

void Stage_StepScroll(GameCtx& c, const StageDesc& d)
{
    Stage_RemoveBeatenBoss(c, d);
    const GameValue camera = Stage_Camera(c);
    Stage_ReadCamera(c, camera);
    Stage_Scroll(c, camera);
    // A new stage brings its ship only while ships are left: the last one
    // lost as the previous stage ended reaches this stage with its continue
    // or its game over, where no ship must fly (as in the fixed-camera
    // stages, whose entry asks for lives too).
    if (Global<"game_starting">(c)) {
        Global<"game_starting">(c) = false;
        if (Global<"lives">(c) > 0)
            Call<"instance_create_layer">(c, 320, d.startShipY, Str<"battlefield">(), obj_player);
    }
    if (Global<"lives">(c) > 0 && !Stage_Exists(c, obj_player))
        Call<"instance_create_layer">(c, 320, Global<"y_camera_begin">(c) + 384, Str<"battlefield">(), obj_player);
    Stage_LivesOut(c);
    Stage_Consolation(c);
    Global<"cur_check_point">(c) = Call<"round">(c, Global<"y_camera_end">(c));
    Stage_Ladder(c, d);
    Stage_Carriers(c, d);
    Stage_Waves(c, d, Global<"cur_check_point">(c));
}

void Stage_StepFixed(GameCtx& c, const StageDesc& d)
{
    Stage_Parallax(c, d);
    if (Global<"lives">(c) > 0 && !Stage_Exists(c, obj_player)) {
        Call<"instance_create_layer">(c, 320, 384, Str<"battlefield">(), obj_player);
        Global<"spawn_timer_level">(c) = StageRewind_Apply(d, Global<"spawn_timer_level">(c).Real());
    }
    Stage_LivesOut(c);
    Stage_Consolation(c);
    if (!Global<"pause">(c)) Global<"spawn_timer_level">(c) += 1;
    Stage_Waves(c, d, Global<"spawn_timer_level">(c));
}

// A row spelled out, or made from the object's name when the stage has the
// event; empty otherwise.
GameRowName StageRow_Pick(const StageDesc& d, const char* spelled, const char* event, bool has)
{
    GameRowName name;
    if (spelled) {
        for (size_t i = 0; spelled[i] && i + 1 < GameRowName::kCapacity; ++i) name.text[i] = spelled[i];
    } else if (has && d.object) {
        name = GameRow_Name(d.object, event);
    }
    return name;
}

}  // namespace

// ---------------------------------------------------------------------------

void StageCarrier_Create(GameCtx& c, const GameValue& x, const GameValue& y)
{
    Call<"instance_create_layer">(c, x, y, Str<"battlefield">(), obj_power_up);
    Call<"instance_create_layer">(c, x, y, Str<"battlefield">(), obj_power_up_effect);
}

void StageLog_Line(GameCtx& c, const RValue* prefix, const GameValue& at)
{
    Call<"show_debug_message">(c, GameValue(prefix) + Call<"string">(c, at));
}

void StagePair_Create(GameCtx& c, const StageDesc& d, const GameValue& kind, bool raised)
{
    const RValue* layer = d.pairLayer ? d.pairLayer() : Str<"enemies">();
    Stage_CreateOn(c, d.pairX[0], Global<"y_camera_begin">(c), layer, kind, raised);
    Stage_CreateOn(c, d.pairX[1], Global<"y_camera_begin">(c), layer, kind, raised);
}

int32_t StageRewind_Apply(const StageDesc& d, double counter)
{
    for (size_t i = 0; i < d.rewindCount; ++i)
        if (GameValue(counter) <= GameValue(d.rewinds[i].upTo)) return d.rewinds[i].to;
    return d.rewindAbove;
}

void StageMiniBoss_GrowIn(GameCtx& c)
{
    const bool right = static_cast<bool>(Self<"mini_boss_toggle">(c));
    const GameValue x = right ? Global<"x_camera_playfield_end">(c) - 64 : Global<"x_camera_playfield_begin">(c) + 64;
    const GameValue boss =
        Call<"instance_create_layer">(c, x, Global<"y_camera_end">(c) + 32, Str<"enemiesover">(), obj_mini_boss_1);
    With(c, boss, [](GameCtx& w) {
        Self<"image_xscale">(w) = 0.3;
        Self<"image_yscale">(w) = 0.3;
        Self<"image_alpha">(w) = 0.3;
        Self<"xpositive">(w) = Other<"mini_boss_toggle">(w);
    });
    Self<"mini_boss_toggle">(c) = !right;
}

void StageController_Create(GameCtx& c, const StageDesc& d)
{
    Global<"is_check_point">(c) = false;
    Global<"is_check_point_secondary">(c) = false;
    // No carrier outlives the room it came down in, and the room's end runs
    // no Destroy to say so: a carrier on its way when the ship was lost or the
    // stage ended would otherwise hold back every carrier trigger of the room
    // that comes next (after a continue, a whole stage without one).
    Global<"is_power_up">(c) = false;
    // Nor does a boss's death sequence: a ship lost while the boss was dying
    // finds the boss whole again, and it dies anew once its counter is read
    // (the placed boss at its first step, a created one once the trigger
    // brings it back). A flag left set would keep the fixed-camera stages'
    // trigger from bringing it back at all, and their stage would never end.
    Global<"boss_is_dying">(c) = false;
    if (d.family == StageFamily::kScroll) {
        const GameValue camera = Stage_Camera(c);
        Stage_ReadCamera(c, camera);
        Global<"x_camera_playfield_begin">(c) = Global<"x_camera_begin">(c) + kStagePlayfieldInset;
        Global<"x_camera_playfield_end">(c) = Global<"x_camera_end">(c) - kStagePlayfieldInset;
        Call<"camera_set_view_pos">(c, camera, Global<"x_camera_begin">(c),
                                    Global<"checkpoint_y">(c) - kStageViewHeight);
    } else {
        Global<"x_camera_playfield_begin">(c) = kStagePlayfieldInset;
        Global<"x_camera_playfield_end">(c) = 640 - kStagePlayfieldInset;
        Global<"y_camera_begin">(c) = 0;
        Global<"y_camera_end">(c) = kStageViewHeight;
        Global<"view_speed">(c) = 0;
    }
    Self<"game_over_delay">(c) = 400;
    Self<"sound_over">(c) = false;
    Self<"blink_time">(c) = 0;
    Self<"blink_length">(c) = 30;
    Self<"blink_alpha">(c) = 0;
    Self<"total_enemies">(c) = 0;
    Self<"extra_enemy_timer">(c) = 0;
    Self<"boss_power_up_timer">(c) = 0;
    Self<"mini_boss_toggle">(c) = false;
    Self<"wave_started_at">(c) = kStageNoone;
    Self<"secondary_started_at">(c) = kStageNoone;
    Self<"carrier_started_at">(c) = kStageNoone;
    if (d.onCreate) d.onCreate(c, d);
    else if (d.createAlarms.miniBoss > 0)
        StageCreate_Alarms(c, d.createAlarms.miniBoss, d.createAlarms.side, d.createAlarms.trio,
                           d.createAlarms.carrier);
    Self<"shield">(c) = false;
    Self<"fader">(c) = kStageNoone;
    Global<"group_wave">(c) = Call<"array_create">(c, 0);
    Global<"group_wave_last_enemy_x">(c) = Call<"array_create">(c, 0);
    Global<"group_wave_last_enemy_y">(c) = Call<"array_create">(c, 0);
    Global<"group_wave_secondary">(c) = Call<"array_create">(c, 0);
    Global<"group_wave_secondary_last_enemy_x">(c) = Call<"array_create">(c, 0);
    Global<"group_wave_secondary_last_enemy_y">(c) = Call<"array_create">(c, 0);
}

void StageController_Step(GameCtx& c, const StageDesc& d)
{
    Stage_HighScore(c);
    if (d.family == StageFamily::kScroll) Stage_StepScroll(c, d);
    else Stage_StepFixed(c, d);
    Stage_BossTrigger(c, d);
    if (d.bossTimers) d.bossTimers(c, d);
    Stage_BossCarrier(c);
    if (!d.censusGate || d.censusGate(c, d)) Stage_CensusAndExtra(c, d);
    Stage_Credits(c);
    Stage_End(c, d);
}

// ---------------------------------------------------------------------------
// The stage-clear banner: grows from a tenth to full size in 60 steps.

void txs_Object_obj_stage_clear_Create_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Self<"image_xscale">(c) = 0.1;
    Self<"image_yscale">(c) = 0.1;
    Self<"image_speed">(c) = 0;
}

void txs_Object_obj_stage_clear_Step_0(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"pause">(c) || !(Self<"image_xscale">(c) < 1)) return;
    Self<"image_xscale">(c) = Call<"min">(c, Self<"image_xscale">(c) + 0.015, 1);
    Self<"image_yscale">(c) = Call<"min">(c, Self<"image_yscale">(c) + 0.015, 1);
}

void StageBanner_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {GAME_FUNCTION(txs_Object_obj_stage_clear_Create_0),
                           GAME_FUNCTION(txs_Object_obj_stage_clear_Step_0)});
}

StageRowNames StageRowNames_Of(const StageDesc& d)
{
    StageRowNames rows;
    rows.create = StageRow_Pick(d, d.createRow, "Create_0", true);
    rows.step = StageRow_Pick(d, d.stepRow, "Step_0", true);
    rows.drawGui = StageRow_Pick(d, d.drawGuiRow, "Draw_64", true);
    rows.esc = StageRow_Pick(d, d.escRow, "Keyboard_27", true);
    rows.f1 = StageRow_Pick(d, d.f1Row, "Keyboard_112", true);
    rows.f4 = StageRow_Pick(d, d.f4Row, "Keyboard_115", true);
    rows.f3 = StageRow_Pick(d, d.f3Row, "Keyboard_114", d.f3Key);
    const char* const alarmEvents[3] = {"Alarm_0", "Alarm_1", "Alarm_2"};
    for (int32_t n = 0; n < 3; ++n)
        rows.alarms[n] = StageRow_Pick(d, d.alarms[n].row, alarmEvents[n], d.alarms[n].run != nullptr);
    return rows;
}
