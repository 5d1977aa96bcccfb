// The shared scripts and the global code of the script files, which binds
// each script to the global of its name as a method value.
#include "shell/Shell_Scripts.h"

#include <cstring>

#include "core/Code_Call.h"
#include "core/GC.h"
#include "shell/Shell_Parts.h"

RValue* txs_Script_scp_inside_screen(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    GameFrame c(self, other, __func__);
    // The result is undefined until the test below has run, so it holds a defined state from the
    // start.
    GameScript_Return(result, GameValue());
    const GameValue x = Self<"x">(c);
    const GameValue y = Self<"y">(c);
    // Edges within the comparison epsilon count as inside; operands that do
    // not compare fail their test.
    const bool inside = x >= Global<"x_camera_playfield_begin">(c) && x <= Global<"x_camera_playfield_end">(c) &&
                        y >= Global<"y_camera_begin">(c) && y <= Global<"y_camera_end">(c);
    return GameScript_Return(result, GameValue(inside));
}

// t is the elapsed time, b the start value, ch the total change (not the end value) and d the
// duration. Every curve scales a fraction by ch and then adds b, so t = d gives b + ch. Nothing
// clamps t; the caller has to keep it within 0 to d.
RValue* txs_Script_scp_ease(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args)
{
    GameFrame c(self, other, __func__);
    GameScript_Return(result, GameValue());
    GameValue t = GameScript_Arg(argc, args, 0);
    const GameValue b = GameScript_Arg(argc, args, 1);
    const GameValue ch = GameScript_Arg(argc, args, 2);
    const GameValue d = GameScript_Arg(argc, args, 3);
    const GameValue kind = GameScript_Arg(argc, args, 4);

    // With t = 5, b = 10, ch = 20 and d = 10 this gives 20 * 5 / 10 + 10 = 20, halfway.
    if (kind == 1) {  // linear
        return GameScript_Return(result, (ch * t) / d + b);
    }
    // The shift moves t to the range -1 to 0, so the root rises from 0 to 1, fast at first.
    // Halfway, t is -0.5 and the root of 0.75 gives about 0.866 of the change.
    if (kind == 2) {  // ease-out circular
        t = t / d - 1;
        return GameScript_Return(result, ch * Call<"sqrt">(c, 1 - t * t) + b);
    }
    // The fifth power holds the value back: halfway in time only 0.5^5 = 0.03125 of the change is
    // done.
    if (kind == 3) {  // ease-in quintic
        return GameScript_Return(result, ch * Call<"power">(c, t / d, 5) + b);
    }
    // t is counted in half durations, 0 to 2. Below 1 the first half of the curve runs; from 1 on,
    // t - 2 runs from -1 to 0 for the mirrored half. Both give half the change at t = 1, so the
    // curve has no jump there.
    if (kind == 4) {  // ease-in-out circular
        t = t / (d * 0.5);
        if (t < 1) return GameScript_Return(result, (ch * 0.5) * (1 - Call<"sqrt">(c, 1 - t * t)) + b);
        t = t - 2;
        return GameScript_Return(result, (ch * 0.5) * (Call<"sqrt">(c, 1 - t * t) + 1) + b);
    }
    // Four parabolas with borders at 4/11, 8/11 and 10/11 of the duration. 7.5625 is 2.75 squared,
    // so the first arc reaches 1 at 4/11. Each later arc is centred by its subtraction and dips to
    // 0.75, 0.9375 and 0.984375, then returns to 1 at its end. For example, 2/11 from the second
    // centre 6/11 adds 7.5625 * 4 / 121 = 0.25 to 0.75.
    if (kind == 5) {  // ease-out bounce
        t = t / d;
        if (t < 0.36363636363636365) return GameScript_Return(result, ((ch * 7.5625) * t) * t + b);
        if (t < 0.7272727272727273) {
            t = t - 0.5454545454545454;
            return GameScript_Return(result, ch * (7.5625 * t * t + 0.75) + b);
        }
        if (t < 0.9090909090909091) {
            t = t - 0.8181818181818182;
            return GameScript_Return(result, ch * (7.5625 * t * t + 0.9375) + b);
        }
        t = t - 0.9545454545454546;
        return GameScript_Return(result, ch * (7.5625 * t * t + 0.984375) + b);
    }
    // Any other kind ends here with the undefined result set at the top.
    return result;
}

RValue* txs_Script_scp_bounce_enemies(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                      RValue** args)
{
    GameFrame c(self, other, __func__);
    GameScript_Return(result, GameValue());
    // The arguments are stored as variables of the calling instance, so they overwrite its fields
    // of these names and stay there after the call.
    Self<"_object">(c) = GameScript_Arg(argc, args, 0);
    Self<"_acceleration">(c) = GameScript_Arg(argc, args, 1);
    Self<"_max_speed">(c) = GameScript_Arg(argc, args, 2);
    const GameValue object = Self<"_object">(c);
    // The angle is taken from the object towards self, which makes the push point away from it;
    // swapping the two points would pull self in.
    Self<"_bounce_direction">(c) =
        Call<"point_direction">(c, Of<"x">(c, object), Of<"y">(c, object), Self<"x">(c), Self<"y">(c));
    // The push is added to the current motion as a vector, so repeated calls build up speed. The
    // cap therefore comes after it: with a maximum of 2, a resulting speed of 3 becomes 2 while
    // the direction stays.
    Call<"motion_add">(c, Self<"_bounce_direction">(c), Self<"_acceleration">(c));
    if (Self<"speed">(c) > Self<"_max_speed">(c)) Self<"speed">(c) = Self<"_max_speed">(c);
    return result;
}

namespace {

// The global code of a script file: the global named like the script (on
// self, the global object) becomes a method value over the script's compiled
// function, found by its row name. A script without a function is not bound.
RValue* ShellScripts_BindGlobal(CInstance* self, CInstance* other, RValue* result, const char* frameName,
                                const char* rowName, int32_t globalId)
{
    GameFrame c(self, other, frameName);
    GameScript_Return(result, GameValue());
    TCompiledScript fn = nullptr;
    for (int32_t i = 0; i < g_CompiledFunctionCount && fn == nullptr; ++i) {
        const CompiledFunctionEntry& row = g_CompiledFunctions[i];
        // Rows lacking a name or a function are skipped, and the first match ends the scan. The
        // cast relies on the matched row having the script calling form, which is why callers pass
        // a name with the txs_Script_ prefix.
        if (row.name && row.fn && strcmp(row.name, rowName) == 0) fn = reinterpret_cast<TCompiledScript>(row.fn);
    }
    if (fn == nullptr) return result;
    ZBObjectBase* owner = GameCtx_SelfObject(c);
    GameValue method;
    // The owner is the container while the method is created and stored. The return for a missing
    // function comes before this push, so the push and the single pop stay balanced; a new return
    // in between would have to pop too.
    GC_PushContainer(owner);
    Method_Create(method.Raw(), fn, owner);
    GameVar_Set(owner, self, globalId, method);
    GC_PopContainers(1);
    return result;
}

}  // namespace

// One global-code function per script file, in the order of the file list.
#define SHELL_GLOBAL_SCRIPT(script)                                                                              \
    RValue* txs_GlobalScript_##script(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)    \
    {                                                                                                          \
        return ShellScripts_BindGlobal(self, other, result, __func__, "txs_Script_" #script,                   \
                                       GameVar<#script>::Id());                                                \
    }
// This line defines txs_GlobalScript_scp_inside_screen, which looks for the row
// "txs_Script_scp_inside_screen". The lookup is by string at run time, so a misspelt name may
// still compile and leave its global unbound.
SHELL_GLOBAL_SCRIPT(scp_inside_screen)
SHELL_GLOBAL_SCRIPT(scp_ease)
SHELL_GLOBAL_SCRIPT(scp_bounce_enemies)
SHELL_GLOBAL_SCRIPT(scp_bomb_launch)
SHELL_GLOBAL_SCRIPT(scp_enemy_spawner)
SHELL_GLOBAL_SCRIPT(scp_enemy_spawner_secondary)
SHELL_GLOBAL_SCRIPT(scp_show_wave_bonus)
SHELL_GLOBAL_SCRIPT(scp_show_wave_bonus_secondary)
#undef SHELL_GLOBAL_SCRIPT

void ShellScripts_AddFunctions(std::vector<GameFunction>& out)
{
    // A macro line above only defines a binding function; it also needs its entry here to be
    // listed.
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Script_scp_inside_screen),
                              GAME_FUNCTION(txs_Script_scp_ease),
                              GAME_FUNCTION(txs_Script_scp_bounce_enemies),
                              GAME_FUNCTION(txs_GlobalScript_scp_inside_screen),
                              GAME_FUNCTION(txs_GlobalScript_scp_ease),
                              GAME_FUNCTION(txs_GlobalScript_scp_bounce_enemies),
                              GAME_FUNCTION(txs_GlobalScript_scp_bomb_launch),
                              GAME_FUNCTION(txs_GlobalScript_scp_enemy_spawner),
                              GAME_FUNCTION(txs_GlobalScript_scp_enemy_spawner_secondary),
                              GAME_FUNCTION(txs_GlobalScript_scp_show_wave_bonus),
                              GAME_FUNCTION(txs_GlobalScript_scp_show_wave_bonus_secondary),
                          });
}
