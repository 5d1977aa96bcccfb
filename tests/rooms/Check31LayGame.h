// A two-room game run by the runner on the off-screen driver for the checks
// of instances and elements on layers: sprite 0 is a 16 x 16 red square,
// sprite 1 a green one; object 0 draws the red one, object 1 the green one.
// Room 0 (persistent, layer-based) places instance 100001 (red) and then
// 100002 (green) at (40, 40) on its "Field" layer at depth 0, and has an
// empty "Back" layer at depth 100; room 1 is a plain layer-based room with
// a "Field" layer too. Game code is played through the built-in table.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "core/Array.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_State.h"

namespace check31lay {

constexpr int32_t kCheck31LaySize = 16;
constexpr uint32_t kCheck31LayRed = 0x0000FFu, kCheck31LayGreen = 0x00FF00u;
constexpr int32_t kCheck31LayRedId = 100001, kCheck31LayGreenId = 100002;

struct Check31LayGame : runnerroom::RunnerRoomGameTest {
    Check31LayGame()
    {
        projectName = "Layers31";
        PackObjectType red;
        red.name = "obj_red";
        red.sprite = 0;
        PackObjectType green;
        green.name = "obj_green";
        green.sprite = 1;
        objects = {red, green};
    }
    void AdjustGame(PackGame& g) override
    {
        // One page: the red square left, the green one right.
        const int32_t w = kCheck31LaySize * 2, h = kCheck31LaySize;
        std::vector<uint8_t> pixels(size_t(w) * h * 4, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = 0xFF000000u | (x < kCheck31LaySize ? kCheck31LayRed : kCheck31LayGreen);
                memcpy(&pixels[(size_t(y) * w + x) * 4], &c, 4);
            }
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        page.image = Pack_RawImage(w, h, 0, pixels);
        g.texturePages.push_back(page);
        g.texturePageEntries.clear();
        g.sprites.clear();
        for (int k = 0; k < 2; ++k) {
            PackTPageEntry e;
            e.sourceX = k * kCheck31LaySize;
            e.sourceWidth = e.sourceHeight = e.targetWidth = e.targetHeight = kCheck31LaySize;
            e.boundingWidth = e.boundingHeight = kCheck31LaySize;
            g.texturePageEntries.push_back(e);
            PackSprite s;
            s.name = k == 0 ? "spr_red" : "spr_green";
            s.width = s.height = kCheck31LaySize;
            s.bboxRight = s.bboxBottom = kCheck31LaySize - 1;
            s.bboxMode = 1;
            s.collisionKind = 0;
            s.frames.push_back(k);
            g.sprites.push_back(s);
        }
        PackRoom& first = *g.rooms[0];
        first.persistent = true;
        first.version = 2;
        first.instances = {{40, 40, 0, kCheck31LayRedId}, {40, 40, 1, kCheck31LayGreenId}};
        PackLayer field;
        field.name = "Field";
        field.id = 1;
        field.type = 2;
        field.depth = 0;
        field.instanceIds = {kCheck31LayRedId, kCheck31LayGreenId};
        PackLayer back;
        back.name = "Back";
        back.id = 2;
        back.type = 2;
        back.depth = 100;
        first.layers = {field, back};
        PackRoom second;
        second.name = "room_check31lay_two";
        second.width = runnerroom::kRoomW;
        second.height = runnerroom::kRoomH;
        second.version = 2;
        PackLayer other;
        other.name = "Field";
        other.id = 3;
        other.type = 2;
        other.depth = 0;
        second.layers = {other};
        g.rooms.push_back(second);
        g.header.roomOrder = {0, 1};
    }

    static double Check31Lay_Call(const char* name, std::vector<RValue> args)
    {
        return CallBuiltinResult(name, std::move(args));
    }
    static int32_t Check31Lay_Id(const char* name, std::vector<RValue> args)
    {
        return static_cast<int32_t>(Check31Lay_Call(name, std::move(args)));
    }
    static void Check31Lay_Goto(int32_t room)
    {
        Check31Lay_Call("room_goto", {testval::Num(room)});
        Step(1);
        ASSERT_EQ(g_RunState.roomIndex, room);
    }
    // The ids of an array result (empty for any other value).
    static std::vector<double> Check31Lay_Array(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        std::vector<double> out;
        if ((r.kind & KIND_MASK) == VALUE_ARRAY && r.pRefArray)
            for (int32_t k = 0; k < r.pRefArray->length; ++k) out.push_back(r.pRefArray->items[k].val);
        RValue_Release(&r);
        return out;
    }
};

}  // namespace check31lay
