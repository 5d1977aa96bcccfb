// The sprite generators over the game's art sources: every sprite the game
// names drawn at its size and frame count, the same bytes on every run,
// the looks the game relies on (turret frames, seamless tiles, the side
// panels, the enemy-shot colours), and the refusals of broken sources.
// Each sprite is also saved as a PNG strip under sprite-png/ in the test's
// build folder, for looking at the art.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "GenTestSupport.h"
#include "Gen_Assets.h"
#include "render/PNG_Write.h"

namespace {

// One expected sprite: the name, size and frame count are passed to the generator as the request,
// and the tests then measure the images that come back against the same numbers.
struct SpriteRow {
    const char* name;
    int32_t width, height, frames;
};

// The game's 142 sprites, in index order, at the sizes and frame counts the
// data file gives them.
const SpriteRow kSprites[] = {
    {"spr_enemy_2_left", 32, 32, 3}, {"spr_title_driver", 1, 1, 41}, {"spr_boss_2", 96, 64, 1},
    {"spr_explosion_big", 64, 64, 8}, {"spr_explosion_small", 16, 16, 4}, {"spr_capsule_speed", 16, 16, 2},
    {"spr_smoke", 24, 24, 6}, {"spr_explosion_player", 64, 64, 16}, {"spr_boss_5_fire", 80, 64, 1},
    {"spr_title_logo", 256, 72, 1}, {"spr_boss_2_attack", 96, 64, 8}, {"spr_enemy_19_fire", 32, 32, 1},
    {"spr_player_shadow", 30, 32, 1}, {"spr_player_shield", 48, 48, 1}, {"spr_bullet_2", 16, 24, 1},
    {"spr_bullet_4", 6, 12, 1}, {"spr_bullet_5", 12, 24, 2}, {"spr_bullet_6", 16, 16, 1},
    {"spr_bomb_nucleo", 64, 64, 12}, {"spr_bomb_particle", 16, 16, 2}, {"spr_power_up", 24, 24, 1},
    {"spr_power_up_glow", 40, 40, 4}, {"spr_power_up_bomb", 32, 32, 1}, {"spr_power_up_explode", 24, 24, 1},
    {"spr_font", 8, 8, 59}, {"spr_boss_3_burst", 80, 64, 8}, {"spr_bullet_coin", 8, 8, 4},
    {"spr_stage_clear", 200, 40, 7}, {"spr_enemy_1", 32, 32, 1}, {"spr_boss_5_burst", 80, 64, 1},
    {"spr_enemy_3", 32, 32, 1}, {"spr_enemy_4", 32, 32, 1}, {"spr_enemy_5", 32, 32, 1},
    {"spr_enemy_6", 32, 32, 8}, {"spr_enemy_7", 49, 32, 1}, {"spr_enemy_8", 32, 32, 1},
    {"spr_enemy_9", 32, 32, 8}, {"spr_enemy_19_unused", 32, 32, 1}, {"spr_enemy_10", 32, 32, 8},
    {"spr_fader", 1, 1, 1}, {"spr_enemy_10b", 32, 32, 8}, {"spr_enemy_11", 32, 32, 1},
    {"spr_enemy_12", 32, 32, 8}, {"spr_enemy_13", 32, 32, 1}, {"spr_enemy_14", 32, 32, 1},
    {"spr_enemy_2_right", 32, 32, 3}, {"spr_enemy_15", 32, 32, 1}, {"spr_enemy_16", 32, 32, 8},
    {"spr_capsule_shot2", 16, 16, 2}, {"spr_capsule_bomb", 16, 16, 2}, {"spr_capsule_rate", 16, 16, 2},
    {"spr_enemy_17", 32, 32, 6}, {"spr_enemy_18", 40, 40, 1}, {"spr_enemy_19", 32, 32, 1},
    {"spr_enemy_20", 32, 32, 1}, {"spr_enemy_21", 32, 32, 1}, {"spr_boss_3", 80, 64, 1},
    {"spr_enemy_22", 32, 32, 1}, {"spr_enemy_23", 32, 32, 1}, {"spr_bullet_1_lv3", 10, 14, 1},
    {"spr_enemy_24", 40, 40, 1}, {"spr_enemy_25", 40, 40, 8}, {"spr_enemy_25_fire", 12, 24, 8},
    {"spr_wave_bonus", 32, 8, 4}, {"spr_bomb_1", 8, 8, 2}, {"spr_bomb_2", 8, 8, 2},
    {"spr_credits", 160, 80, 1}, {"spr_title_logo_anim", 200, 32, 41}, {"spr_bomb_3", 8, 8, 2},
    {"spr_bullet_1_lv4", 14, 16, 1}, {"spr_asteroid_medium", 32, 32, 1}, {"spr_boss_6_burst", 80, 64, 8},
    {"spr_capsule_stealth", 16, 16, 2}, {"spr_bomb_4", 8, 8, 2}, {"spr_bomb_5", 8, 8, 2},
    {"spr_bomb_6", 8, 8, 2}, {"spr_bomb_7", 10, 10, 2}, {"spr_capsule_shot3", 16, 16, 2},
    {"spr_bomb_8", 8, 8, 2}, {"spr_copyright", 8, 8, 1}, {"spr_bomb_9", 8, 8, 2},
    {"spr_hud_bomb", 10, 10, 1}, {"spr_bomb_10", 8, 8, 2}, {"spr_bomb_11", 10, 10, 2},
    {"spr_bomb_12", 10, 10, 2}, {"spr_bomb_laser", 400, 12, 12}, {"spr_tank", 32, 32, 1},
    {"spr_tank_2", 32, 32, 1}, {"spr_tank_gun", 32, 32, 16}, {"spr_asteroid_large", 64, 64, 1},
    {"spr_cannon_1", 32, 32, 16}, {"spr_cannon_2", 32, 32, 8}, {"spr_bullet_1_lv1", 6, 12, 1},
    {"spr_capsule_shot1", 16, 16, 2}, {"spr_water_cannon", 32, 32, 1}, {"spr_front_cannon", 32, 32, 1},
    {"spr_side_cannon", 24, 24, 1}, {"spr_player", 30, 32, 1}, {"spr_side_arm", 60, 16, 1},
    {"spr_wall", 110, 300, 1}, {"spr_boss_6", 80, 64, 1}, {"spr_water_cannon_fire", 32, 32, 8},
    {"spr_wall_2", 110, 300, 1}, {"spr_platform_1", 270, 220, 1}, {"spr_hud_ship", 10, 10, 1},
    {"spr_organism", 32, 32, 1}, {"spr_organism_2", 32, 32, 1}, {"spr_asteroid_small", 16, 16, 1},
    {"spr_tank_destroyed", 32, 32, 1}, {"spr_cannon_1_destroyed", 32, 32, 1}, {"spr_cannon_2_destroyed", 32, 32, 1},
    {"spr_water_cannon_destroyed", 32, 32, 1}, {"spr_front_cannon_destroyed", 32, 32, 1}, {"spr_boss_1", 96, 64, 1},
    {"spr_boss_4", 96, 64, 1}, {"spr_boss_5", 80, 64, 1}, {"spr_boss_7", 100, 80, 1},
    {"spr_player_stealth", 30, 32, 1}, {"spr_boss_7_canon", 32, 32, 1}, {"spr_boss_7_fly", 16, 16, 1},
    {"spr_mini_boss_1", 64, 48, 1}, {"spr_mini_boss_2", 64, 48, 1}, {"spr_boss_smoke", 32, 32, 1},
    {"spr_hud_stage", 10, 10, 6}, {"spr_boss_1_destroyed", 96, 64, 1}, {"spr_boss_4_destroyed", 96, 64, 1},
    {"spr_bg_title", 640, 360, 1}, {"spr_bg_level_1", 640, 512, 1}, {"spr_bg_level_2", 640, 512, 1},
    {"spr_bullet_1_lv2", 8, 14, 1}, {"spr_bg_level_4", 640, 512, 1}, {"spr_bg_level_6", 640, 512, 1},
    {"spr_bg_level_5", 640, 360, 1}, {"spr_bg_level_3_p1", 640, 360, 1}, {"spr_bg_level_3_p2", 640, 360, 1},
    {"spr_bg_level_3_p3", 640, 360, 1}, {"spr_bg_level_3_floor", 640, 360, 1}, {"spr_bg_level_7_p1", 640, 360, 1},
    {"spr_bg_level_7_p2", 640, 360, 1}, {"spr_bg_level_7_p3", 640, 360, 1}, {"spr_bg_level_7_floor", 640, 360, 1},
    {"spr_frame", 640, 360, 1},
};

// A refusal is recorded as a failure of the calling test, with the generator's own message, but
// does not end that test: whatever frames there are still come back.
std::vector<GenImage> Draw(const std::string& name, int32_t w, int32_t h, int32_t n)
{
    std::vector<GenImage> frames;
    std::string error;
    EXPECT_TRUE(Gen_DrawSprite(gentest::AssetsDir(), name, w, h, n, frames, error)) << name << ": " << error;
    return frames;
}

// Every sprite of the table drawn once, shared by the tests that only look.
const std::vector<std::vector<GenImage>>& AllDrawn()
{
    // Filled on the first call and kept until the program ends, so the test that asks first pays
    // for the drawing and references into it stay valid.
    static const std::vector<std::vector<GenImage>> all = [] {
        std::vector<std::vector<GenImage>> v;
        // Pushed in table order, so entry k here belongs to kSprites[k]; the tests index both with
        // one number.
        for (const SpriteRow& s : kSprites) v.push_back(Draw(s.name, s.width, s.height, s.frames));
        return v;
    }();
    return all;
}

// Pixels lie row by row, one 32-bit word each, with red in the lowest byte and alpha in the
// highest. x and y must lie inside the image, as nothing here checks them.
uint32_t Alpha(const GenImage& img, int32_t x, int32_t y)
{
    return img.pixels[static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)] >> 24;
}

// The frames side by side, as a PNG to look at.
void SaveStrip(const std::string& dir, const std::string& name, const std::vector<GenImage>& frames)
{
    // The first frame gives the size for the whole strip, so there must be at least one frame and
    // all must be equally large; the calling test asserts both before it gets here.
    const int32_t w = frames[0].width, h = frames[0].height, n = static_cast<int32_t>(frames.size());
    std::vector<uint32_t> strip(static_cast<size_t>(w) * static_cast<size_t>(n) * static_cast<size_t>(h));
    // A strip row is w * n pixels long. With three frames 32 wide, pixel (5, 2) of frame 1 is read
    // from 2 * 32 + 5 = 69 and lands at 2 * 96 + 32 + 5 = 229.
    for (int32_t f = 0; f < n; ++f)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                strip[static_cast<size_t>(y) * static_cast<size_t>(w * n) + static_cast<size_t>(f * w + x)] =
                    frames[static_cast<size_t>(f)].pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    // The words are handed over as plain bytes: on a little-endian machine they lie in memory as
    // red, green, blue, alpha.
    EXPECT_TRUE(PNG_WriteFile((dir + "/" + name + ".png").c_str(), reinterpret_cast<const uint8_t*>(strip.data()), w * n, h));
}

TEST(GenArt, EverySpriteOfTheGameIsDrawnAtItsSizeAndSavedToLookAt)
{
    // Pins the table's length, since a row lost in an edit would otherwise just leave its sprite
    // undrawn and untested.
    ASSERT_EQ(sizeof kSprites / sizeof kSprites[0], 142u);
    // The path is relative to the working directory. The result is ignored because the folder is
    // usually there from an earlier run; if it truly cannot be made, the writes in SaveStrip fail
    // and report it.
    mkdir("sprite-png", 0755);
    for (size_t i = 0; i < std::size(kSprites); ++i) {
        const SpriteRow& s = kSprites[i];
        SCOPED_TRACE(s.name);
        const std::vector<GenImage>& frames = AllDrawn()[i];
        ASSERT_EQ(frames.size(), static_cast<size_t>(s.frames));
        // Summed over all frames, so a sprite may have blank frames, as the font has for its
        // space, as long as one frame shows something.
        size_t opaque = 0;
        for (const GenImage& f : frames) {
            ASSERT_EQ(f.width, s.width);
            ASSERT_EQ(f.height, s.height);
            // A pixel count that disagrees with the size would make SaveStrip read past the end,
            // hence an assertion rather than an expectation.
            ASSERT_EQ(f.pixels.size(), static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
            for (uint32_t p : f.pixels) opaque += (p >> 24) != 0;
        }
        // Only the title's driver is meant to be invisible.
        if (std::string(s.name) == "spr_title_driver") EXPECT_EQ(opaque, 0u);
        else EXPECT_GT(opaque, 0u);
        SaveStrip("sprite-png", s.name, frames);
    }
}

TEST(GenArt, SameSourcesGiveTheSameBytes)
{
    // At k = 0 the shared set is drawn whole, so each fresh drawing below comes after all the
    // others. Random numbers or state carried from one sprite to the next would show as a
    // difference.
    for (size_t k = 0; k < std::size(kSprites); ++k) {
        const SpriteRow& s = kSprites[k];
        const std::vector<GenImage>& a = AllDrawn()[k];
        const std::vector<GenImage> b = Draw(s.name, s.width, s.height, s.frames);
        ASSERT_EQ(a.size(), b.size()) << s.name;
        // Stops at the first frame that differs, which keeps the output to one pair of pixel
        // lists.
        for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i].pixels, b[i].pixels) << s.name << " frame " << i;
    }
}

TEST(GenArt, FontHoldsTheGameGlyphsAndRefusesAnotherCount)
{
    const std::vector<GenImage> glyphs = Draw("spr_font", 8, 8, 59);
    ASSERT_EQ(glyphs.size(), 59u);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // Counts pixels that are not fully transparent. A glyph needs at least four, so one that
        // came out as a stray dot or two fails too.
        size_t lit = 0;
        for (uint32_t p : glyphs[i].pixels) lit += (p >> 24) != 0;
        // Frame 22 is the space.
        if (i == 22) EXPECT_EQ(lit, 0u);
        else EXPECT_GT(lit, 3u) << "glyph " << i;
    }
    // The frame count must match the glyph count exactly: one fewer is refused rather than drawn
    // short, and the message gives both numbers.
    std::vector<GenImage> frames;
    std::string error;
    EXPECT_FALSE(Gen_DrawSprite(gentest::AssetsDir(), "spr_font", 8, 8, 58, frames, error));
    EXPECT_NE(error.find("59 frames, asked for 58"), std::string::npos) << error;
}

// Direction frames turn counter-clockwise from frame 0 pointing right, about
// the centre; the turning enemies start nose left and end nose down.
TEST(GenArt, DirectionFramesTurnCounterClockwiseFromRight)
{
    // Image rows count downwards, so (0, -1) looks up. The farthest opaque pixel wins even when
    // there are gaps before it, and a line with nothing opaque gives 0.
    auto extent = [](const GenImage& img, int32_t dx, int32_t dy) {
        // How far from the centre the opaque pixels reach along (dx, dy).
        int32_t reach = 0;
        // In a 32 pixel image the centre is (16, 16) and k runs from 0 to 15, so looking right
        // covers columns 16 to 31 and looking left columns 16 down to 1.
        for (int32_t k = 0; k < img.width / 2; ++k) {
            const int32_t x = img.width / 2 + dx * k, y = img.height / 2 + dy * k;
            if (x >= 0 && y >= 0 && x < img.width && y < img.height && Alpha(img, x, y)) reach = k;
        }
        return reach;
    };
    for (const char* name : {"spr_tank_gun", "spr_cannon_1"}) {
        SCOPED_TRACE(name);
        // Sixteen frames share a full turn, 22.5 degrees each, which puts a quarter turn at frame
        // 4 and a half turn at frame 8.
        const std::vector<GenImage> f = Draw(name, 32, 32, 16);
        // Together with the next check this shows that the barrel sticks out on one side only; a
        // gun reaching equally far both ways would fail one of the two.
        EXPECT_GE(extent(f[0], 1, 0), 14);   // barrel right
        EXPECT_LT(extent(f[0], -1, 0), 13);
        EXPECT_GE(extent(f[4], 0, -1), 14);  // a quarter turn: barrel up
        EXPECT_GE(extent(f[8], -1, 0), 14);  // half: left
    }
    // The turning enemies: the last frame is the art as drawn (nose down),
    // frame 0 the same turned a quarter clockwise (nose left).
    for (const char* name : {"spr_enemy_10", "spr_enemy_10b"}) {
        SCOPED_TRACE(name);
        const std::vector<GenImage> e = Draw(name, 32, 32, 8);
        // A clockwise quarter turn takes row 31 - x, column y of the last frame to row y, column x
        // of frame 0. The nose at the bottom, row 31, column 16, so lands at row 16, column 0, the
        // left edge. The frames between are not compared.
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                ASSERT_EQ(e[0].pixels[static_cast<size_t>(y * 32 + x)], e[7].pixels[static_cast<size_t>((31 - x) * 32 + y)]);
    }
}

// Background tiles repeat vertically without a visible seam: the step from
// the last row to the first is no larger than the steps inside the tile.
TEST(GenArt, BackgroundTilesWrapWithoutASeam)
{
    for (const SpriteRow& s : kSprites) {
        const std::string name = s.name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the title background and all sprites other than the level backgrounds are passed
        // over, and level 5 is left out by name.
        if (name.rfind("spr_bg_level_", 0) != 0 || name == "spr_bg_level_5") continue;
        SCOPED_TRACE(name);
        // Copied out, because the vector Draw returns is gone at the end of this statement.
        const GenImage img = Draw(name, s.width, s.height, 1)[0];
        // The mean change per column between two rows, summed over the four channels, so from 0 to
        // 1020. A single column of 640 that differs by 10 in red gives 10 / 640, about 0.016.
        auto rowStep = [&](int32_t a, int32_t b) {
            double sum = 0;
            for (int32_t x = 0; x < img.width; ++x) {
                const uint32_t p = img.pixels[static_cast<size_t>(a) * static_cast<size_t>(img.width) + static_cast<size_t>(x)];
                const uint32_t q = img.pixels[static_cast<size_t>(b) * static_cast<size_t>(img.width) + static_cast<size_t>(x)];
                // The shift binds before the mask, so each channel is cut out first. The casts to
                // signed come before the subtraction, which would otherwise wrap round when q is
                // the larger.
                for (int32_t ch = 0; ch < 32; ch += 8)
                    sum += std::abs(static_cast<int32_t>(p >> ch & 0xFF) - static_cast<int32_t>(q >> ch & 0xFF));
            }
            return sum / img.width;
        };
        double inside = 0;
        // The largest step between neighbouring rows is the measure, so a tile with a hard edge
        // inside it may have an equally hard one where it wraps.
        for (int32_t y = 0; y + 1 < img.height; ++y) inside = std::max(inside, rowStep(y, y + 1));
        // The small allowance absorbs rounding, and a tile of one flat colour passes with 0 on
        // both sides.
        EXPECT_LE(rowStep(img.height - 1, 0), inside + 1e-9);
    }
}

TEST(GenArt, SidePanelsAreOpaqueAndThePlayfieldOpen)
{
    const GenImage img = Draw("spr_frame", 640, 360, 1)[0];
    // Every seventh row is sampled, but each of its columns is checked. The panels are 185 wide on
    // both sides and leave 270 columns, 185 to 454, for the playfield.
    for (int32_t y = 0; y < 360; y += 7) {
        for (int32_t x = 0; x < 185; ++x) ASSERT_EQ(Alpha(img, x, y), 255u) << x << "," << y;
        for (int32_t x = 185; x < 455; ++x) ASSERT_EQ(Alpha(img, x, y), 0u) << x << "," << y;
        for (int32_t x = 455; x < 640; ++x) ASSERT_EQ(Alpha(img, x, y), 255u) << x << "," << y;
    }
}

// Enemy shots own a bright magenta family that no other sprite shows, so a
// shot is never mistaken for scenery, an enemy or the player's fire.
TEST(GenArt, EnemyShotColoursStandApart)
{
    // Works out hue, saturation and brightness from the pixel. Red 255, green 0, blue 200 has a
    // hue of about 313 and counts; red 200, green 0, blue 255 has about 287 and does not.
    auto magenta = [](uint32_t p) {
        const double r = (p & 0xFF) / 255.0, g = (p >> 8 & 0xFF) / 255.0, b = (p >> 16 & 0xFF) / 255.0;
        const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
        // Besides dropping faint, dark and greyish pixels, this guards the divisions: mx is at
        // least 0.5 before it divides, and past this line mx - mn is above zero for the hue.
        if ((p >> 24) < 128 || mx < 0.5 || (mx - mn) / mx < 0.45) return false;
        // The comparisons with mx are exact, as mx is a copy of one of the three. When red leads,
        // blue above green makes the angle negative, and adding 360 before the remainder brings it
        // into range.
        double hue = 0;
        if (mx == r) hue = std::fmod(60 * (g - b) / (mx - mn) + 360, 360);
        else if (mx == g) hue = 60 * (b - r) / (mx - mn) + 120;
        else hue = 60 * (r - g) / (mx - mn) + 240;
        return hue >= 295 && hue <= 345;
    };
    for (size_t k = 0; k < std::size(kSprites); ++k) {
        const std::string name = kSprites[k].name;
        // Names decide what counts as a shot: the numbered bombs and the laser do, while the two
        // other sprites that share the prefix are held to the rule for everything else.
        const bool shot = name.rfind("spr_bomb_", 0) == 0 && name != "spr_bomb_nucleo" && name != "spr_bomb_particle";
        // This one is neither required to use the colours nor forbidden to, so any share of them
        // passes.
        const bool flame = name == "spr_enemy_25_fire";
        size_t opaque = 0, family = 0;
        for (const GenImage& f : AllDrawn()[k])
            for (uint32_t p : f.pixels) {
                // The same limit of 128 as in the colour test, so the family is always a part of
                // the opaque pixels counted here.
                opaque += (p >> 24) >= 128;
                family += magenta(p);
            }
        if (shot) {
            // More than a third must be in the family: of 30 opaque pixels at least 11. A blank
            // shot fails, since 0 is not above 0.
            EXPECT_GT(family * 3, opaque) << name << " is an enemy shot";
        } else if (!flame) {
            // At most one pixel in fifty, so 10 of 500, which leaves room for a few blended edges.
            // Multiplying instead of dividing lets the invisible title driver through with 0 on
            // both sides.
            EXPECT_LE(family * 50, opaque) << name << " uses the enemy-shot colours";
        }
    }
}

// The source text becomes an art file of its own, the name and size are what is asked of it, and
// the message is a part of the error expected back.
struct BrokenArt {
    const char* what;
    const char* source;
    const char* name;
    int32_t width, height;
    const char* message;
};

TEST(GenArt, BrokenSourcesAreRefusedNamingFileAndLine)
{
    const char* palette = "palette\nk #000000\nw #ffffff\n";
    // In the mirrored case the row "kw" is doubled to four letters, so the width compared with the
    // 3 asked for is the one after mirroring.
    const BrokenArt cases[] = {
        {"unknown letter", "sprite s\nframe\nkw\nwz\n", "s", 2, 2, "a.txt:4: unknown palette letter 'z' in column 2"},
        {"ragged row", "sprite s\nframe\nkw\nkww\n", "s", 2, 2, "a.txt:4: ragged row: 3 letters"},
        {"grid smaller than asked", "sprite s\nframe\nkw\nwk\n", "s", 3, 2, "a.txt:3: grid is 2x2, the sprite is asked at 3x2"},
        {"mirrored grid wrong size", "sprite s\nmirror\nframe\nkw\n", "s", 3, 1, "a.txt:4: grid is 4x1"},
        {"unknown name", "sprite s\nframe\nk\n", "t", 1, 1, "no art for sprite \"t\""},
        {"sprite defined twice", "sprite s\nframe\nk\n\nsprite s\nframe\nk\n", "s", 1, 1, "a.txt:5: sprite \"s\" is already defined at"},
        {"unknown drawing", "sprite s\ndraw teapot\n", "s", 4, 4, "a.txt:2: unknown drawing \"teapot\""},
        {"unknown drawing option", "sprite s\ndraw fill colour=#ffffff\n", "s", 4, 4, "a.txt:2: unknown option \"colour\""},
        {"bad colour", "sprite s\ndraw fill color=#fffff\n", "s", 4, 4, "a.txt:2: \"color\" needs a colour"},
        {"copy of a missing sprite", "sprite s\nlike nothing\n", "s", 1, 1, "a.txt:2: no sprite \"nothing\" to copy"},
        {"drawn from itself", "sprite s\ndraw shadow of=s\n", "s", 4, 4, "drawn from itself"},
        {"bad animation", "sprite s\nanim wobble\nframe\nk\n", "s", 1, 1, "a.txt:2: expected \"anim spin"},
        {"no frames", "sprite s\n", "s", 1, 1, "a.txt:1: sprite \"s\" has no frames"},
        {"option out of range", "sprite s\ndraw explosion blobs=1000\n", "s", 4, 4, "a.txt:2: \"blobs\" must be from 1 to 64"},
        {"size out of range", "sprite s\ndraw fill\n", "s", 5000, 5000, "size 5000x5000 with 1 frames is out of range"},
    };
    for (const BrokenArt& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so no sprite of an earlier case can be found or clash with this
        // one.
        gentest::ScratchAssets dir;
        dir.Write("art/0palette.txt", palette);
        dir.Write("art/a.txt", c.source);
        std::vector<GenImage> frames;
        std::string error;
        EXPECT_FALSE(Gen_DrawSprite(dir.root, c.name, c.width, c.height, 1, frames, error));
        // Only a part is looked for, because the full message may carry more, such as the folder,
        // which differs between runs.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // A refusal must not hand back frames drawn before the fault was met.
        EXPECT_TRUE(frames.empty());
    }
}

TEST(GenArt, GridsMirrorCopyAndSwapLetters)
{
    gentest::ScratchAssets dir;
    // With mirror-odd the last letter is the middle column and is not repeated: "kw." becomes
    // "kw.wk", five wide, where plain mirroring would give six. The copy then takes red wherever
    // the base has white.
    dir.Write("art/a.txt", "palette\nk #000000\nw #ffffff\nr #ff0000\n\n"
                           "sprite base\nmirror-odd\nframe\nkw.\n\n"
                           "sprite copy\nlike base w=r\n");
    std::vector<GenImage> frames;
    std::string error;
    // Two frames are asked of art that holds one, so the single grid has to serve for both.
    ASSERT_TRUE(Gen_DrawSprite(dir.root, "copy", 5, 1, 2, frames, error)) << error;
    ASSERT_EQ(frames.size(), 2u);
    // Black, red, clear, red, black. Red is 0xFF0000FF because its byte is the lowest, and the dot
    // is a word of zero, transparent in every channel.
    const std::vector<uint32_t> expected = {0xFF000000u, 0xFF0000FFu, 0u, 0xFF0000FFu, 0xFF000000u};
    EXPECT_EQ(frames[0].pixels, expected);
    EXPECT_EQ(frames[1].pixels, expected);
}

}  // namespace
