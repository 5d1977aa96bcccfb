// The surface target stack driven by long random runs of what game code does
// with it (targets set in slot 0 and, inside them, in slot 1; resets, frees,
// resizes and copies between surfaces of several sizes and formats; clears
// of whatever is bound), each step checked against a model of the slots, the
// frames and the colour every surface should hold: the ids the built-ins
// report, the depth of both stacks and the pixels read back must all agree.
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"

namespace {

using builtincalls::Real;
using testval::Num;

// Sizes and formats of the surfaces the runs make; pixel (1, 1) lies inside each.
constexpr int kCheck30SurfKinds[][3] = {{4, 4, 6}, {3, 3, 6}, {8, 2, 6}, {4, 4, 14}, {5, 3, 15}};
constexpr int kCheck30SurfLive = 6;
constexpr size_t kCheck30SurfFrames = 17;  // frames of the surface stack
constexpr int kCheck30SurfPushes = 8;      // render-target sets above the bottom one

class Check30SurfTargetModel : public SurfaceBuiltinTest {
protected:
    struct Frame {
        int slots[4];
        bool pushed;  // a new render-target set went with it (slot 0 changed)
    };

    static void Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // Pixel (1, 1), packed.
    static uint32_t Pixel(int id) { return PackedPixel(id, 1, 1); }
    int Make(uint32_t kind)
    {
        const int* k = kCheck30SurfKinds[kind % std::size(kCheck30SurfKinds)];
        const int id = int(Real("surface_create", {Num(k[0]), Num(k[1]), Num(k[2])}));
        colour[id] = 0;
        return id;
    }
    bool IsTarget(int id) const
    {
        for (int s : slots)
            if (s == id) return true;
        for (const Frame& f : frames)
            for (int s : f.slots)
                if (s == id) return true;
        return false;
    }
    void Forget()
    {
        capture.error.Clear();
        capture.release.Clear();
        g_ErrorAbortRequested = false;
    }

    // One step of the run; false with the step's text in `what` when the
    // engine and the model part.
    bool Step(std::mt19937& rng, std::string* what)
    {
        const int op = int(rng() % 7);
        const int id = ids[rng() % ids.size()];
        if (op == 0) {
            const bool missing = rng() % 10 == 0;
            const int target = missing ? 999999 : id;
            const bool same = slots[0] == target;
            const bool ok = !missing && frames.size() < kCheck30SurfFrames && (same || pushes < kCheck30SurfPushes);
            *what = "surface_set_target " + std::to_string(target);
            if ((Real("surface_set_target", {Num(target)}) == 1) != ok) return false;
            if (ok) {
                Frame f;
                memcpy(f.slots, slots, sizeof slots);
                f.pushed = !same;
                frames.push_back(f);
                pushes += f.pushed;
                slots[0] = target;
            }
        } else if (op == 1) {
            // Extra slots only inside a target of slot 0, as games set them.
            if (frames.empty()) return true;
            const bool ok = frames.size() < kCheck30SurfFrames;
            *what = "surface_set_target_ext 1 " + std::to_string(id);
            if ((Real("surface_set_target_ext", {Num(1), Num(id)}) == 1) != ok) return false;
            if (ok) slots[1] = id;
        } else if (op == 2) {
            const bool ok = !frames.empty();
            *what = "surface_reset_target";
            if ((Real("surface_reset_target", {}) == 1) != ok) return false;
            if (ok) {
                memcpy(slots, frames.back().slots, sizeof slots);
                pushes -= frames.back().pushed;
                frames.pop_back();
            }
        } else if (op == 3) {
            const bool refused = IsTarget(id);
            *what = "surface_free " + std::to_string(id);
            Call("surface_free", {Num(id)});
            if ((Real("surface_exists", {Num(id)}) == 1) != refused) return false;
            if (!refused) {
                colour.erase(id);
                const int made = Make(rng());
                for (int& i : ids)
                    if (i == id) i = made;
            }
        } else if (op == 4) {
            const bool ok = !IsTarget(id);
            const int w = 2 + int(rng() % 4), h = 2 + int(rng() % 4);
            *what = "surface_resize " + std::to_string(id);
            if ((Real("surface_resize", {Num(id), Num(w), Num(h)}) == 1) != ok) return false;
            if (ok) colour[id] = 0;  // made anew, empty
        } else if (op == 5) {
            const int src = ids[rng() % ids.size()];
            // Within a surface or between two of one format the copy is made on
            // the GPU; between formats it sets its destination as the target for its draw.
            const bool gpu = src == id || Real("surface_get_format", {Num(id)}) == Real("surface_get_format", {Num(src)});
            const bool ok =
                gpu || (frames.size() < kCheck30SurfFrames && (slots[0] == id || pushes < kCheck30SurfPushes));
            *what = "surface_copy " + std::to_string(id) + " <- " + std::to_string(src);
            Call("surface_copy", {Num(id), Num(0), Num(0), Num(src)});
            if (ok) colour[id] = colour[src];
        } else {
            const uint32_t c = rng() & 0xFFFFFF;
            *what = "draw_clear";
            Call("draw_clear", {Num(c)});
            for (int s : slots)
                if (colour.count(s)) colour[s] = c | 0xFF000000u;
        }
        Forget();
        for (int slot = 0; slot < 4; ++slot)
            if (Real("surface_get_target_ext", {Num(slot)}) != slots[slot]) return false;
        if (Surface_StackDepth() != int(frames.size()) || g_Render.targets.depth != pushes) return false;
        for (const auto& [surface, expected] : colour)
            if (Pixel(surface) != expected) return false;
        return true;
    }

    std::map<int, uint32_t> colour;  // the colour each live surface holds
    std::vector<int> ids;
    int slots[4] = {-1, -1, -1, -1};
    std::vector<Frame> frames;
    int pushes = 0;
};

}  // namespace

TEST_F(Check30SurfTargetModel, LongRunsAgreeWithTheModel)
{
    for (unsigned seed : {1u, 5u, 9u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        for (int i = 0; i < kCheck30SurfLive; ++i) ids.push_back(Make(uint32_t(i)));
        for (int step = 0; step < 1500; ++step) {
            std::string what;
            ASSERT_TRUE(Step(rng, &what)) << "step " << step << ": " << what;
        }
        while (!frames.empty()) {
            ASSERT_EQ(Real("surface_reset_target", {}), 1);
            frames.pop_back();
        }
        EXPECT_EQ(g_Render.targets.depth, 0);
        for (int id : ids) Call("surface_free", {Num(id)});
        EXPECT_EQ(Surface_Count(), 0);
        Forget();
        ids.clear();
        colour.clear();
        for (int& s : slots) s = -1;
        pushes = 0;
    }
}
