// A one-pixel dot moved over every pixel around a precise instance, turned,
// scaled and mirrored with its origin in and outside the frame, through
// place_meeting and collision_point: each answer against a model of the
// masks' rules (the dot's pixel centre, or the rounded point, mapped into
// the frame).
#include <algorithm>
#include <cmath>
#include <random>

#include "CollisionGameTest.h"
#include "Builtins.h"
#include "core/Code_Function.h"
#include "objects/CollisionTree.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Collision.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

namespace {

// Random one-frame sprites are put on an instance, and a grid of positions around it is tried
// twice each, once with a one-pixel instance and once with a bare point. For each position the
// test undoes the instance's turn, scale and origin to reach a frame coordinate, looks that up in
// the same random bits that filled the sprite, and compares the result with the built-in's answer.
// The helper turns a pixel rule into a registered sprite, passing 0 as the frame number.
template <typename F>
int32_t Check31PrecGridSprite(int32_t w, int32_t h, int32_t xo, int32_t yo, F on)
{
    std::vector<SpriteBitmap> bitmaps;
    SpriteBitmap b(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (on(0, x, y)) b.At(x, y) = 0xFFFFFFFFu;
    bitmaps.push_back(std::move(b));
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(bitmaps), xo, yo);
    return Sprite_Add(s);
}

struct Check31PrecGrid : CollisionGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // The order matters: "shape" becomes object 0 and "dot" object 1, the numbers given to
        // Create and to the built-ins.
        StartCollisionGame({ObjectDef{"shape"}, ObjectDef{"dot"}});
    }
    // 1 when the built-in found an instance or answered true, else 0.
    double Call(const char* name, std::vector<double> args, CInstance* self)
    {
        RValue result = CallBuiltinOnNumbers(name, args, self);
        double d = 0;
        // A number other than -4 comes back unchanged, such as an instance id, so callers compare
        // with 0 and not with 1.
        if ((result.kind & KIND_MASK) == VALUE_NUMBER) d = result.val == -4 ? 0 : result.val;
        else if ((result.kind & KIND_MASK) != VALUE_UNDEFINED) d = 1;
        RValue_Release(&result);
        return d;
    }
};

TEST_F(Check31PrecGrid, DotsMeetTheTurnedScaledMaskWhereAModelSays)
{
    // The fixed seed lets a failing trial be repeated with the same build.
    std::mt19937 rng(5);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    const int32_t dot = Check31PrecGridSprite(1, 1, 0, 0, [](int32_t, int32_t, int32_t) { return true; });
    CInstance* o = Create(1, 0, 0);
    o->SetSpriteIndex(dot);
    int bad = 0;
    // One position can fail both checks, so the count may end at 9.
    for (int trial = 0; trial < 60 && bad < 8; ++trial) {
        const int32_t w = pick(1, 9), h = pick(1, 9);
        std::vector<int> bits(size_t(w * h));
        for (int& b : bits) b = pick(0, 1);
        // Origins run from 2 before the frame to 2 past its size, so the instance may turn about a
        // point outside its own pixels.
        const int32_t spr =
            Check31PrecGridSprite(w, h, pick(-2, w + 2), pick(-2, h + 2),
                                  [&](int32_t, int32_t x, int32_t y) { return bits[size_t(y * w + x)] != 0; });
        CSprite* s = Sprite_Data(spr);
        // Quarter steps are exact in a float and make the point's rounding matter.
        CInstance* i = Create(0, 50.0f + pick(0, 3) * 0.25f, 50.0f + pick(0, 3) * 0.25f);
        i->SetSpriteIndex(spr);
        const float scales[] = {1, -1, 2, -1.5f, 0.5f, 3};
        const float angles[] = {0, 30, 90, 135, 200, -60};
        i->SetImageXScale(scales[pick(0, 5)]);
        i->SetImageYScale(scales[pick(0, 5)]);
        i->SetImageAngle(angles[pick(0, 5)]);
        // The negated angle undoes the turn. At 90 degrees sn is -1 and c about 0, so a sample 5
        // above the instance has dy = -5 and lands 5 along the frame's x axis.
        const float a = -i->m_imageAngle * 3.1415927f / 180.0f, sn = std::sin(a), c = std::cos(a);
        for (int y = 20; y < 80 && bad < 8; ++y)
            for (int x = 20; x < 80 && bad < 8; ++x) {
                // the dot covers [x, x+1) x [y, y+1): its one sample is (x + 0.5, y + 0.5)
                const float dx = x + 0.5f - i->m_x, dy = y + 0.5f - i->m_y;
                // Turn, then scale, then origin: unturned, dx = 3 at scale -1.5 with origin 4
                // gives 2. No listed scale is 0.
                const float fx = (dy * sn + dx * c) / i->m_imageXScale + float(s->m_xOrigin);
                const float fy = (dy * c - dx * sn) / i->m_imageYScale + float(s->m_yOrigin);
                bool want = false;
                // The right and bottom edges are inclusive, hence the + 1. The bounds also come
                // before the lookup, as int() would turn -0.5 into a valid 0.
                if (fx >= std::max(0.0f, s->m_bboxLeft) && fx < std::min(float(w), s->m_bboxRight + 1) &&
                    fy >= std::max(0.0f, s->m_bboxTop) && fy < std::min(float(h), s->m_bboxBottom + 1))
                    want = bits[size_t(int(fy) * w + int(fx))] != 0;
                const bool got = Call("place_meeting", {double(x), double(y), 0}, o) != 0;
                {
                    // Halves round to even by default: an instance at 50.5 counts as 50, so x = 52
                    // gives pdx = 2.5 where the dot's dx is 2.
                    const float rx = std::nearbyint(i->m_x), ry = std::nearbyint(i->m_y);
                    const float pdx = x - (rx - 0.5f), pdy = y - (ry - 0.5f);
                    float px, py;
                    if (std::fabs(i->m_imageAngle) < 0.0001f) {
                        px = pdx / i->m_imageXScale + float(s->m_xOrigin);
                        py = pdy / i->m_imageYScale + float(s->m_yOrigin);
                    } else {
                        px = (pdy * sn + pdx * c) / i->m_imageXScale + float(s->m_xOrigin);
                        py = (pdy * c - pdx * sn) / i->m_imageYScale + float(s->m_yOrigin);
                    }
                    // Only the frame limits the lookup here; the box is applied afterwards in room
                    // coordinates.
                    bool pwant = px >= 0 && py >= 0 && px < float(w) && py < float(h) &&
                                 bits[size_t(int(py) * w + int(px))] != 0;
                    const bool inBox =
                        x >= i->m_bboxLeft && x < i->m_bboxRight && y >= i->m_bboxTop && y < i->m_bboxBottom;
                    pwant = pwant && inBox;
                    const bool pgot = Call("collision_point", {double(x), double(y), 0, 1, 0}, o) != 0;
                    if (pgot != pwant) {
                        ++bad;
                        ADD_FAILURE() << "point trial " << trial << " at " << x << "," << y << " want " << pwant
                                      << " px " << px << " py " << py << " inbox " << inBox;
                    }
                }
                if (got != want) {
                    ++bad;
                    ADD_FAILURE() << "trial " << trial << " at " << x << "," << y << " want " << want << " fx " << fx
                                  << " fy " << fy << " scale " << i->m_imageXScale << "," << i->m_imageYScale
                                  << " angle " << i->m_imageAngle << " box " << i->m_bboxLeft << " " << i->m_bboxTop
                                  << " " << i->m_bboxRight << " " << i->m_bboxBottom;
                }
            }
        // The instance stays alive as object 0, so it must lose its sprite and leave the grid, or
        // it could answer for later trials.
        i->SetSpriteIndex(-1);
        i->SetPosition(-5000, -5000);
    }
}
}  // namespace
