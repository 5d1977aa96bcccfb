// mp_grid_add_instances over instances of real sprites, run by the runner:
// a precise disc, a rotated-rectangle bar and a box whose mask is the disc,
// turned and scaled. With prec, and for the bar without it, a cell under an
// instance's box is blocked exactly when the instance's shape meets the
// cell's box (as collision_rectangle tells); otherwise every cell under the
// box is. A disc of no mask given prec was blocked over its whole box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Builtins.h"
#include "Pack_Game.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "objects/Instance.h"
#include "objects/MotionPlanning.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

enum : int32_t { kCk36MpDisc = 0, kCk36MpBar = 1, kCk36MpMasked = 2 };

inline double Ck36MpReal(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
{
    RValue r = CallBuiltin(name, std::move(args), self, self);
    const double v = r.kind == VALUE_REF ? static_cast<double>(static_cast<int32_t>(r.bits & 0xFFFFFFFFu)) : r.val;
    RValue_Release(&r);
    return v;
}

inline PackTPageEntry Ck36MpEntry(int32_t x, int32_t w, int32_t h)
{
    PackTPageEntry e;
    e.sourceX = x;
    e.sourceWidth = e.targetWidth = e.boundingWidth = w;
    e.sourceHeight = e.targetHeight = e.boundingHeight = h;
    return e;
}

struct Ck36MpGridInstances : RunnerRoomGameTest {
    Ck36MpGridInstances()
    {
        projectName = "MpGridInstances";
        PackObjectType disc, bar, masked;
        disc.name = "obj_disc";
        disc.sprite = 0;
        bar.name = "obj_bar";
        bar.sprite = 1;
        masked.name = "obj_masked";
        masked.sprite = 2;
        masked.mask = 0;
        objects = {disc, bar, masked};
    }
    void AdjustGame(PackGame& g) override
    {
        // Page: the disc (16 x 16) at 0, the bar (16 x 4) at 16, the box (16 x 16) at 32.
        const int32_t pageW = 48, pageH = 16;
        std::vector<uint8_t> px(size_t(pageW) * pageH * 4, 0);
        std::vector<uint8_t> discMask(Pack_MaskSize(16, 16), 0);
        const uint32_t solid = 0xFF0000FFu;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                const double dx = x + 0.5 - 8, dy = y + 0.5 - 8;
                if (dx * dx + dy * dy <= 36) {
                    discMask[size_t(y) * 2 + size_t(x / 8)] |= uint8_t(0x80 >> (x & 7));
                    memcpy(&px[(size_t(y) * pageW + x) * 4], &solid, 4);
                }
                memcpy(&px[(size_t(y) * pageW + 32 + x) * 4], &solid, 4);
                if (y < 4) memcpy(&px[(size_t(y) * pageW + 16 + x) * 4], &solid, 4);
            }
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        page.image = Pack_RawImage(pageW, pageH, 0, px);
        g.texturePages.push_back(page);
        g.texturePageEntries = {Ck36MpEntry(0, 16, 16), Ck36MpEntry(16, 16, 4), Ck36MpEntry(32, 16, 16)};
        PackSprite disc;
        disc.name = "spr_disc";
        disc.width = disc.height = 16;
        disc.bboxLeft = disc.bboxTop = 2;
        disc.bboxRight = disc.bboxBottom = 13;
        disc.bboxMode = 2;
        disc.collisionKind = 1;
        disc.originX = disc.originY = 8;
        disc.frames.push_back(0);
        disc.masks.push_back(discMask);
        PackSprite bar;
        bar.name = "spr_bar";
        bar.width = 16;
        bar.height = 4;
        bar.bboxRight = 15;
        bar.bboxBottom = 3;
        bar.bboxMode = 1;
        bar.collisionKind = 2;
        bar.originX = 8;
        bar.originY = 2;
        bar.frames.push_back(1);
        PackSprite box;
        box.name = "spr_box";
        box.width = box.height = 16;
        box.bboxRight = box.bboxBottom = 15;
        box.bboxMode = 1;
        box.collisionKind = 0;
        box.originX = box.originY = 8;
        box.frames.push_back(2);
        g.sprites = {disc, bar, box};
        PackRoom& room = *g.rooms[0];
        room.version = 2;
        PackLayer field;
        field.name = "Field";
        field.id = 2;
        field.type = 2;
        room.layers = {field};
    }
};

}  // namespace

// 300 instances of the three objects, each alone, at random places, angles
// and scales over a grid of 5 x 3 pixel cells whose corner is not 0, added
// with and without prec.
TEST_F(Ck36MpGridInstances, CellsAreBlockedWhereTheShapeMeetsThem)
{
    Step(2);
    constexpr int32_t kLeft = 3, kTop = -2, kCw = 5, kCh = 3, kCols = 16, kRows = 20;
    const double grid =
        Ck36MpReal("mp_grid_create", {Num(kLeft), Num(kTop), Num(kCols), Num(kRows), Num(kCw), Num(kCh)});
    ASSERT_GE(grid, 0);
    std::mt19937 rng(3615);
    auto uniform = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    int tested = 0, freeInBox = 0;
    for (int round = 0; round < 300; ++round) {
        const int32_t obj = round % 3;
        const double id = Ck36MpReal("instance_create_layer", {Num(0), Num(0), Str("Field"), Num(obj)});
        CInstance* inst = Instance_FindById(int32_t(id));
        ASSERT_NE(inst, nullptr);
        inst->SetImageAngle(round % 4 == 0 ? 0.0f : static_cast<float>(std::round(uniform(0, 360))));
        inst->SetImageXScale(static_cast<float>(uniform(0.6, 1.8)));
        inst->SetImageYScale(static_cast<float>(uniform(0.6, 1.8)));
        inst->SetPosition(static_cast<float>(std::round(uniform(0, 80))),
                          static_cast<float>(std::round(uniform(0, 56))));
        for (const bool prec : {false, true}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " object " << obj << " prec " << prec << " at "
                                            << inst->m_x << "," << inst->m_y << " angle " << inst->m_imageAngle
                                            << " scale " << inst->m_imageXScale << "," << inst->m_imageYScale);
            Ck36MpReal("mp_grid_clear_all", {Num(grid)});
            Ck36MpReal("mp_grid_add_instances", {Num(grid), Num(obj), Num(prec)});
            inst->EnsureBoundingBox(false);
            const float e = 0.0001f;
            const auto cellOf = [](float v, int32_t size) { return static_cast<int32_t>(std::floor(v / size)); };
            const int32_t h1 = cellOf(e + inst->m_bboxLeft - kLeft, kCw),
                          h2 = cellOf(inst->m_bboxRight - e - kLeft, kCw);
            const int32_t v1 = cellOf(e + inst->m_bboxTop - kTop, kCh), v2 = cellOf(inst->m_bboxBottom - e - kTop, kCh);
            // By its shape whenever prec is asked (the disc by its sprite's
            // mask, the box by the disc it has for a mask), and the bar (a
            // rotated rectangle) without it too; otherwise by its box.
            const bool shape = prec || obj == kCk36MpBar;
            for (int32_t h = 0; h < kCols; ++h)
                for (int32_t v = 0; v < kRows; ++v) {
                    const bool inBox = h >= h1 && h <= h2 && v >= v1 && v <= v2;
                    bool blocked = inBox;
                    if (inBox && shape) {
                        const double cx = kLeft + h * kCw, cy = kTop + v * kCh;
                        blocked = Ck36MpReal("collision_rectangle", {Num(cx), Num(cy), Num(cx + kCw - 1),
                                                                     Num(cy + kCh - 1), Num(id), Num(1), Num(0)}) == id;
                        ++tested;
                        freeInBox += !blocked;
                    }
                    ASSERT_EQ(Ck36MpReal("mp_grid_get_cell", {Num(grid), Num(h), Num(v)}), blocked ? -1.0 : 0.0)
                        << "cell " << h << "," << v;
                }
        }
        Ck36MpReal("instance_destroy", {Num(id)});
        Step(1);
    }
    EXPECT_GT(freeInBox, 100) << "of " << tested;
}
