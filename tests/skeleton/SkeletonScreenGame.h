// A game the runner runs with skeletal sprites loaded from its save folder, for
// the checks that read the drawn skeletons back from the screen: a one-bone,
// one-slot skeleton showing "head" (16 x 16) with "eye" (32 x 16) beside it on
// a 64 x 32 "RAW " page.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "sys/skeleton/Skeleton.h"

namespace skelscreen {

struct SkeletonScreenGameTest : runnerroom::RunnerRoomGameTest {
    // The runner's skeleton draws leave bones' y axis down: the kit's own
    // tests after this one read their skeletons y-up.
    void TearDown() override
    {
        runnerroom::RunnerRoomGameTest::TearDown();
        Skel_SetYDown(false);
    }
    static double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double v = RValue_ToReal(&r);
        RValue_Release(&r);
        return v;
    }
    // A file of the game's save folder.
    void Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(folder + "/save");
        FILE* f = fopen((folder + "/save/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    // Writes base.png (its pixels from colour(x, y), ABGR), base.atlas and
    // base.json with the animations given (a JSON object) and adds the sprite;
    // its index.
    int32_t AddHeadEyeSkeleton(const std::string& base, uint32_t (*colour)(int32_t x, int32_t y),
                               const std::string& animations)
    {
        std::string page = "RAW ";
        const int32_t w = 64, h = 32;
        page.append(reinterpret_cast<const char*>(&w), 4);
        page.append(reinterpret_cast<const char*>(&h), 4);
        page.append(4, '\0');
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t c = colour(x, y);
                page.append(reinterpret_cast<const char*>(&c), 4);
            }
        Write(base + ".png", page);
        Write(base + ".atlas",
              "\n" + base + ".png\nsize: 64, 32\nhead\n  xy: 0, 0\n  size: 16, 16\neye\n  xy: 16, 0\n  size: 32, 16\n");
        Write(base + ".json", R"({"bones": [{"name": "root"}],
          "slots": [{"name": "s", "bone": "root", "attachment": "head"}],
          "skins": [{"name": "default", "attachments": {"s": {
            "head": {"width": 16, "height": 16}, "eye": {"width": 32, "height": 16}}}}],
          "animations": )" + animations +
                                  "}");
        return int32_t(Real("sprite_add", {testval::Str((base + ".json").c_str()), testval::Num(1), testval::Num(0),
                                           testval::Num(0), testval::Num(0), testval::Num(0)}));
    }
};

}  // namespace skelscreen
