// The window keys: F5 steps the window through five sizes (leaving full
// screen), F6 flips full screen; the flag is applied every drawn frame.
#include "shell/Shell_Parts.h"

namespace {

struct WindowSize {
    int32_t width, height;
};
// Each size leads to the next; the last back to the first.
constexpr WindowSize kWindowSizes[] = {{640, 360}, {854, 480}, {960, 540}, {1024, 576}, {1280, 720}};
constexpr int32_t kWindowSizeCount = static_cast<int32_t>(sizeof(kWindowSizes) / sizeof(kWindowSizes[0]));

}  // namespace

void txs_Object_obj_screen_resolution_KeyPress_116(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    if (Global<"fullscreen">(c)) Global<"fullscreen">(c) = false;
    // Only the width is looked up; a width not in the cycle stays.
    const GameValue width = Global<"screen_width">(c);
    for (int32_t i = 0; i < kWindowSizeCount; ++i) {
        if (width != kWindowSizes[i].width) continue;
        const WindowSize& next = kWindowSizes[(i + 1) % kWindowSizeCount];
        Global<"screen_width">(c) = next.width;
        Global<"screen_height">(c) = next.height;
        break;
    }
    Call<"window_set_size">(c, Global<"screen_width">(c), Global<"screen_height">(c));
    Call<"window_center">(c);
}

void txs_Object_obj_screen_resolution_KeyPress_117(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Global<"fullscreen">(c) = !Global<"fullscreen">(c);
}

void txs_Object_obj_screen_resolution_Draw_75(CInstance* self, CInstance* other)
{
    GameFrame c(self, other, __func__);
    Call<"window_set_fullscreen">(c, static_cast<bool>(Global<"fullscreen">(c)));
}

void ShellWindow_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {GAME_FUNCTION(txs_Object_obj_screen_resolution_KeyPress_116),
                           GAME_FUNCTION(txs_Object_obj_screen_resolution_KeyPress_117),
                           GAME_FUNCTION(txs_Object_obj_screen_resolution_Draw_75)});
}
