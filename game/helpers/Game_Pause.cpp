/*
 * Zeroes an instance's speeds while the global `pause` holds; the first function relies on speeds
 * its callers saved, the second saves the animation speed itself.
 */
#include "helpers/Game_Pause.h"

#include "helpers/Game_Code.h"

bool Game_Paused(GameCtx& c, const GameFreeze& freeze)
{
    if (Global<"pause">(c)) {
        if (freeze.stopSpeed) Self<"speed">(c) = 0;
        if (freeze.stopImage) Self<"image_speed">(c) = 0;
        return true;
    }
    // Runs on every unpaused call, so a `speed` set elsewhere lasts only if `cur_speed` matches.
    if (freeze.restoreSpeed) Self<"speed">(c) = Self<"cur_speed">(c);
    if (freeze.restoreImage) Self<"image_speed">(c) = Self<"cur_img_speed">(c);
    return false;
}

bool Game_PausedHoldingAnimation(GameCtx& c, bool stopSpeed)
{
    if (Global<"pause">(c)) {
        if (stopSpeed) Self<"speed">(c) = 0;
        // Later paused steps read 0 here and keep the saved value, say 0.5.
        if (Self<"image_speed">(c) != 0) {
            Self<"cur_img_speed">(c) = Self<"image_speed">(c);
            Self<"image_speed">(c) = 0;
        }
        return true;
    }
    // Zero means nothing is held.
    if (Self<"cur_img_speed">(c) != 0) {
        Self<"image_speed">(c) = Self<"cur_img_speed">(c);
        Self<"cur_img_speed">(c) = 0;
    }
    return false;
}
