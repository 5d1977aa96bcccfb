// One frame of collision events for 500, 2,000 and 8,000 moving instances of
// 10 object types with Collision events between 5 pairs of types (the field
// grows with the count, so the boxes are as dense at every size): the collision tree
// pass (moved boxes re-entered, candidates searched, pairs tested and their
// events performed) against a naive pass that tests every instance pair of
// the room, and against Box2D's broad phase on the same boxes with the same
// motion (b2DynamicTree proxies moved, the moved ones queried for new pairs,
// the pairs kept and their boxes tested each frame as its contact manager
// does), in the same run. After the rows, the tree pass and Box2D's are
// timed in alternation at each size and the medians printed with their ratio.
#include <benchmark/benchmark.h>
#include <box2d/b2_broad_phase.h>
#include <box2d/b2_collision.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Event_Dispatch.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"

#include "../tests/support/Square16Sprite.h"
#include "../tests/support/WrappedField.h"

namespace {

constexpr int kTypes = 10;
// The sizes of the rows and aims; 2,000 instances wander a 2,000-pixel square.
constexpr int kSizes[] = {500, 2000, 8000};
constexpr int kDenseCount = 2000;
constexpr float kDenseField = 2000;
// The side of the square field that holds `count` instances as densely.
float FieldFor(int count) { return kDenseField * std::sqrt(static_cast<float>(count) / kDenseCount); }
void Sizes(benchmark::internal::Benchmark* b)
{
    for (int count : kSizes) b->Arg(count);
}
// Type pairs with a Collision event: (0,1) (2,3) (4,5) (6,7) (8,9).
constexpr int kPairs = 5;

int64_t g_events = 0;
bool CountRun(int32_t, CInstance*, CInstance*)
{
    ++g_events;
    return true;
}

struct World {
    CRoom* room = nullptr;
    std::vector<CEvent*> events;
    std::vector<CInstance*> instances;
    bool pairs[kTypes][kTypes] = {};
    float field;

    explicit World(int count) : field(FieldFor(count))
    {
        static bool init = [] {
            MemoryManager::Init();
            return true;
        }();
        (void)init;
        square16::Install();
        Object_InitTable();
        for (int t = 0; t < kTypes; ++t) Object_Add();
        for (int p = 0; p < kPairs; ++p) {
            const int a = 2 * p, b = 2 * p + 1;
            CEvent* e = new CEvent();
            e->Load(0, a);
            events.push_back(e);
            Object_FindByIndex(a)->m_events.Insert(Event_Key(EVENT_COLLISION, b), e);
            pairs[a][b] = pairs[b][a] = true;
        }
        Object_RebuildEventLists();
        room = new CRoom();
        g_RunRoom = room;
        CollisionTree_Rebuild(true);
        std::mt19937 rng(12345);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < count; ++i) {
            const float x = static_cast<float>(unit(rng) * field);
            const float y = static_cast<float>(unit(rng) * field);
            CInstance* inst = Instance_CreateAtDepth(room, x, y, 0, i % kTypes);
            inst->SetSpriteIndex(0);
            inst->SetHSpeed(static_cast<float>(unit(rng) * 6 - 3));
            inst->SetVSpeed(static_cast<float>(unit(rng) * 6 - 3));
            instances.push_back(inst);
        }
        g_pEventCodeRunner = CountRun;
    }
    ~World()
    {
        delete room;
        g_RunRoom = nullptr;
        CollisionTree_Reset();
        CollisionTree_Free();
        FreeColPairs();
        Object_FreeEventLists();
        Object_FreeTable();
        for (CEvent* e : events) delete e;
        g_pEventCodeRunner = nullptr;
        square16::Remove();
    }
    // The motion part of a frame; the instances wrap round the field.
    void Move() { wrappedfield::Move(instances, field); }
};

// Box2D's broad phase over boxes that start, move and wrap as the world's
// instances do. Box2D is tuned for units of about a metre and enlarges its
// proxies by b2_aabbExtension (0.1 unit); 80 pixels a unit makes that the
// 8-pixel margin the engine's tree entries had when this row was set up.
constexpr float kPixelsPerUnit = 80.0f;

struct Box2DWorld {
    struct Box {
        float x, y, hs, vs;
        float offL, offT, offR, offB;  // tight box relative to the position
        int32_t type;
        int32_t proxy;
        std::vector<int32_t> partners;  // the boxes it has a contact with
    };
    struct Contact {
        int32_t a, b;
    };
    b2BroadPhase broad;
    std::vector<Box> boxes;
    std::vector<Contact> contacts;
    bool pairs[kTypes][kTypes] = {};
    int64_t events = 0;
    float field;

    explicit Box2DWorld(const World& w) : field(w.field)
    {
        std::copy(&w.pairs[0][0], &w.pairs[0][0] + kTypes * kTypes, &pairs[0][0]);
        boxes.reserve(w.instances.size());
        for (CInstance* i : w.instances) {
            if (i->m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, false);
            Box b{i->m_x, i->m_y, i->m_hspeed, i->m_vspeed, i->m_bboxLeft - i->m_x, i->m_bboxTop - i->m_y,
                  i->m_bboxRight - i->m_x, i->m_bboxBottom - i->m_y, i->m_objectIndex, -1, {}};
            boxes.push_back(b);
        }
        for (size_t k = 0; k < boxes.size(); ++k)
            boxes[k].proxy = broad.CreateProxy(Tight(boxes[k]), reinterpret_cast<void*>(static_cast<intptr_t>(k)));
        Step();  // forms the first contacts
    }
    static b2AABB Tight(const Box& b)
    {
        b2AABB r;
        r.lowerBound.Set((b.x + b.offL) / kPixelsPerUnit, (b.y + b.offT) / kPixelsPerUnit);
        r.upperBound.Set((b.x + b.offR) / kPixelsPerUnit, (b.y + b.offB) / kPixelsPerUnit);
        return r;
    }
    // The broad phase's pair callback: a new contact unless one exists, for
    // the types that collide (the contact filter).
    void AddPair(void* userA, void* userB)
    {
        const auto a = static_cast<int32_t>(reinterpret_cast<intptr_t>(userA));
        const auto b = static_cast<int32_t>(reinterpret_cast<intptr_t>(userB));
        if (!pairs[boxes[a].type][boxes[b].type]) return;
        std::vector<int32_t>& pa = boxes[a].partners;
        if (std::find(pa.begin(), pa.end(), b) != pa.end()) return;
        pa.push_back(b);
        boxes[b].partners.push_back(a);
        contacts.push_back({a, b});
    }
    static void Forget(std::vector<int32_t>& v, int32_t x)
    {
        auto it = std::find(v.begin(), v.end(), x);
        *it = v.back();
        v.pop_back();
    }
    // New pairs from the moved proxies; contacts whose enlarged boxes parted
    // are dropped, the rest have their tight boxes tested.
    void Step()
    {
        broad.UpdatePairs(this);
        for (size_t c = 0; c < contacts.size();) {
            Box& a = boxes[contacts[c].a];
            Box& b = boxes[contacts[c].b];
            if (!broad.TestOverlap(a.proxy, b.proxy)) {
                Forget(a.partners, contacts[c].b);
                Forget(b.partners, contacts[c].a);
                contacts[c] = contacts.back();
                contacts.pop_back();
                continue;
            }
            if (b2TestOverlap(Tight(a), Tight(b))) ++events;
            ++c;
        }
    }
    void Move()
    {
        for (Box& b : boxes) {
            float x = b.x + b.hs, y = b.y + b.vs;
            if (x < 0) x += field;
            if (x >= field) x -= field;
            if (y < 0) y += field;
            if (y >= field) y -= field;
            b.x = x;
            b.y = y;
            broad.MoveProxy(b.proxy, Tight(b), b2Vec2(b.hs / kPixelsPerUnit, b.vs / kPixelsPerUnit));
        }
    }
    void Frame()
    {
        Move();
        Step();
    }
};

void BM_CollisionTreeFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    World world(count);
    HandleCollision();  // enters everything
    g_events = 0;
    for (auto _ : state) {
        world.Move();
        HandleCollision();
    }
    state.counters["events/frame"] = static_cast<double>(g_events) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CollisionTreeFrame)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_Box2DBroadPhaseFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    World world(count);
    Box2DWorld box2d(world);
    box2d.events = 0;
    for (auto _ : state) box2d.Frame();
    // Box2D counts touching boxes as overlapping, so a few more pairs than events.
    state.counters["pairs/frame"] = static_cast<double>(box2d.events) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Box2DBroadPhaseFrame)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_NaiveAllPairsFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    World world(count);
    g_events = 0;
    const size_t n = world.instances.size();
    for (auto _ : state) {
        world.Move();
        for (CInstance* i : world.instances)
            if (i->m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, false);
        for (size_t a = 0; a < n; ++a) {
            CInstance* m = world.instances[a];
            for (size_t b = a + 1; b < n; ++b) {
                CInstance* o = world.instances[b];
                if (!world.pairs[m->m_objectIndex][o->m_objectIndex]) continue;
                Collision_ProcessPair(m, o);
            }
        }
    }
    state.counters["events/frame"] = static_cast<double>(g_events) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NaiveAllPairsFrame)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

double ThreadCpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The tree pass and Box2D's on `count` boxes, timed in alternation (thread
// CPU time, runs of frames); prints the medians a frame and their ratio.
void CompareWithBox2D(int count)
{
    constexpr int kRounds = 21;
    const int frames = 80000 / count;  // about the same time a round at every size
    World world(count);
    Box2DWorld box2d(world);
    HandleCollision();
    std::vector<double> tree, b2;
    for (int r = 0; r < kRounds; ++r) {
        double t0 = ThreadCpuMicros();
        for (int f = 0; f < frames; ++f) {
            world.Move();
            HandleCollision();
        }
        double t1 = ThreadCpuMicros();
        for (int f = 0; f < frames; ++f) box2d.Frame();
        double t2 = ThreadCpuMicros();
        tree.push_back((t1 - t0) / frames);
        b2.push_back((t2 - t1) / frames);
    }
    const double a = Median(tree), b = Median(b2);
    std::printf("collision pass, %d moving boxes: aim: %.1f us/frame  baseline (Box2D broad phase): %.1f us/frame  "
                "ratio: %.2f (aim <= 1.2)\n",
                count, a, b, a / b);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int count : kSizes) CompareWithBox2D(count);
    return 0;
}
