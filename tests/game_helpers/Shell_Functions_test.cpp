// The shell hands the link one function per row name of its objects, scripts
// and script files: exactly these, each once.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "link/Game_Functions.h"
#include "shell/Game_Shell.h"

// Compares the rows that GameShell_AddFunctions appends to an empty vector with a fixed list of
// names, in both directions. A missing row, an unknown row, a repeated row or a row without a
// function makes the test fail. The order of the rows does not matter, because both sides end up
// in sets.
TEST(ShellFunctions, EveryRowOfTheShellOnce)
{
    // A name added to or removed from the shell has to be changed here too, together with the sums
    // in the size check below.
    const std::set<std::string> want = {
        "txs_Object_obj_pause_Create_0", "txs_Object_obj_pause_Step_0", "txs_Object_obj_pause_Draw_64",
        "txs_Object_obj_explosion_big_Create_0", "txs_Object_obj_explosion_big_Step_0",
        "txs_Object_obj_explosion_big_Other_7", "txs_Object_obj_intro_Create_0",
        "txs_Object_obj_title_screen_Create_0", "txs_Object_obj_title_screen_Step_0",
        "txs_Object_obj_title_screen_Keyboard_27", "txs_Object_obj_title_screen_Draw_64",
        "txs_Object_obj_initialize_Create_0", "txs_Object_obj_initialize_Keyboard_27",
        "txs_Object_obj_initialize_Draw_64", "txs_Object_obj_bitmap_font_Create_0",
        "txs_Object_obj_continue_Create_0", "txs_Object_obj_continue_Step_0", "txs_Object_obj_continue_Draw_64",
        "txs_Object_obj_screen_resolution_Draw_75", "txs_Object_obj_screen_resolution_KeyPress_116",
        "txs_Object_obj_screen_resolution_KeyPress_117", "txs_Object_obj_credits_Create_0",
        "txs_Object_obj_credits_Step_0", "txs_Object_obj_credits_Draw_0", "txs_Object_obj_explosion_small_Create_0",
        "txs_Object_obj_explosion_small_Step_0", "txs_Object_obj_explosion_small_Other_7",
        "txs_Object_obj_flash_screen_Create_0", "txs_Object_obj_flash_screen_Step_0",
        "txs_Object_obj_flash_screen_Draw_0", "txs_Object_obj_particle_stars_Create_0",
        "txs_Object_obj_particle_stars_Destroy_0", "txs_Object_obj_smoke_Create_0", "txs_Object_obj_smoke_Step_0",
        "txs_Object_obj_fader_Create_0", "txs_Object_obj_fader_Step_0", "txs_Object_obj_fader_Draw_64",
        "txs_Script_scp_inside_screen", "txs_Script_scp_ease", "txs_Script_scp_bounce_enemies",
        "txs_GlobalScript_scp_inside_screen", "txs_GlobalScript_scp_ease", "txs_GlobalScript_scp_bounce_enemies",
        "txs_GlobalScript_scp_bomb_launch", "txs_GlobalScript_scp_enemy_spawner",
        "txs_GlobalScript_scp_enemy_spawner_secondary", "txs_GlobalScript_scp_show_wave_bonus",
        "txs_GlobalScript_scp_show_wave_bonus_secondary"};
    // A set silently drops a name typed twice, so the size is checked first: 37 object events, 3
    // script bodies and 8 pieces of global code make 48. Five of the global scripts have no
    // txs_Script_ row in the list.
    ASSERT_EQ(want.size(), 37u + 3u + 8u);
    std::vector<GameFunction> rows;
    GameShell_AddFunctions(rows);
    std::set<std::string> got;
    for (const GameFunction& f : rows) {
        EXPECT_NE(f.fn, nullptr) << f.name;
        // The final set comparison cannot see a repeated row, so the result of the insert is what
        // catches it.
        EXPECT_TRUE(got.insert(f.name).second) << "twice: " << f.name;
    }
    EXPECT_EQ(got, want);
}
