// The pause freeze every moving object of the game shares: while the game is
// paused its speed and animation stand at 0; the first unpaused step puts
// back what it saved in `cur_speed` and `cur_img_speed`.
#pragma once

struct GameCtx;

// What the pause stops (sets to 0), and what an unpaused step restores from
// cur_speed and cur_img_speed.
struct GameFreeze {
    bool stopSpeed;
    bool stopImage;
    bool restoreSpeed;
    bool restoreImage;
};
constexpr GameFreeze kGameFreezeSpeed{true, true, true, true};        // objects moved by speed
constexpr GameFreeze kGameFreezeImage{false, true, false, true};      // objects that write x and y
constexpr GameFreeze kGameFreezeSpeedOnly{true, false, true, false};  // never touch their animation
constexpr GameFreeze kGameFreezeNone{false, false, false, false};     // the step is only skipped

// The first statement of a Step: true while the game is paused (the caller
// returns: nothing else of Step runs); otherwise restores what `freeze` names.
bool Game_Paused(GameCtx& c, const GameFreeze& freeze);

// As Game_Paused for an object whose animation changes by itself (held still
// at times): the pause saves the animation speed it stops in cur_img_speed
// (only a running one), and the first unpaused step gives that back once.
// stopSpeed also stops its speed while paused (not restored).
bool Game_PausedHoldingAnimation(GameCtx& c, bool stopSpeed);
