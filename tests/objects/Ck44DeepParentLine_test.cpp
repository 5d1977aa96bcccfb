// A data file whose object types form one long line of parents (each the
// child of the next): loading it, and moving the line under another parent
// with object_set_parent, walk the whole line. Done on a thread with a small
// stack, a walk that takes a stack frame per type overflows it.
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "objects/Collision.h"

namespace Ck44Deep {

using namespace objtest;
using testval::Num;

constexpr int32_t kLine = 3000;             // types 0 .. kLine-1, type i a child of i + 1
constexpr int32_t kTop = kLine - 1;         // the line's topmost type
constexpr int32_t kMiddle = kLine / 2;      // defines its own create event
constexpr int32_t kRoot = kLine;            // a lone type with a step event
constexpr int32_t kWatcher = kLine + 1;     // has a collision event with kRoot
constexpr size_t kSmallStack = 256 * 1024;  // bytes

void Ck44DeepNop(CInstance*, CInstance*) {}

// Runs f on a thread of its own whose stack is kSmallStack bytes.
void Ck44DeepOnSmallStack(const std::function<void()>& f)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, kSmallStack), 0);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&f)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

struct Ck44DeepParentLine : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }

    // The line, the lone root and the watcher.
    static std::vector<std::optional<ObjectDef>> Objects()
    {
        std::vector<std::optional<ObjectDef>> objects;
        for (int32_t i = 0; i < kLine; ++i) objects.emplace_back(ObjectDef{"line" + std::to_string(i), i + 1});
        objects[kTop]->parent = -1;
        objects[kTop]->events = {{EVENT_CREATE, 0, Ck44DeepNop}};
        objects[kMiddle]->events = {{EVENT_CREATE, 0, Ck44DeepNop}};
        objects[0]->events = {{EVENT_COLLISION, kTop, Ck44DeepNop}};
        objects.emplace_back(ObjectDef{"root", -1, {{EVENT_STEP, 0, Ck44DeepNop}}});
        objects.emplace_back(ObjectDef{"watcher", -1, {{EVENT_COLLISION, kRoot, Ck44DeepNop}}});
        return objects;
    }
};

TEST_F(Ck44DeepParentLine, ALongLineOfParentsLoadsAndMovesWithoutOverflowingTheStack)
{
    bool loaded = false;
    std::string errors;
    Ck44DeepOnSmallStack([&] { loaded = LoadGame(Objects(), &errors); });
    ASSERT_TRUE(loaded) << errors;
    EXPECT_EQ(errors.find("cycle"), std::string::npos) << errors;
    ASSERT_EQ(g_ObjectCount, kLine + 3);

    // Inherited down the line: the nearest definition wins.
    const CObjectType* bottom = Object_FindByIndex(0);
    ASSERT_NE(bottom, nullptr);
    for (int32_t i : {0, 1, kMiddle - 1}) {
        const CEvent* e = Object_FindByIndex(i)->GetEvent(EVENT_CREATE, 0);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->m_ownerIndex, kMiddle) << i;
    }
    for (int32_t i : {kMiddle + 1, kTop - 1}) {
        const CEvent* e = Object_FindByIndex(i)->GetEvent(EVENT_CREATE, 0);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->m_ownerIndex, kTop) << i;
    }
    EXPECT_TRUE(Object_FindByIndex(1)->HasAncestor(kTop));

    // The bottom's collision event with the top answers for every type below the top.
    const CEvent* hit = bottom->FindEvent(EVENT_COLLISION, kTop);
    ASSERT_NE(hit, nullptr);
    for (int32_t i : {0, 1, kMiddle, kTop - 1}) EXPECT_EQ(bottom->GetEvent(EVENT_COLLISION, i), hit) << i;

    // The line goes under the root, whose collision partner is tracked.
    CreateColPairs();
    ASSERT_NE(Object_FindByIndex(kRoot)->m_flags & OBJECT_COLLISION_EVENTS, 0);
    Ck44DeepOnSmallStack([] { CallBuiltinResult("object_set_parent", {Num(kTop), Num(kRoot)}); });
    EXPECT_EQ(Object_FindByIndex(kTop)->m_parent, Object_FindByIndex(kRoot));
    for (int32_t i : {0, kMiddle, kTop}) {
        const CEvent* step = Object_FindByIndex(i)->GetEvent(EVENT_STEP, 0);
        ASSERT_NE(step, nullptr) << i;
        EXPECT_EQ(step->m_ownerIndex, kRoot) << i;
        EXPECT_NE(Object_FindByIndex(i)->m_flags & (OBJECT_COLLISION_TRACKED | OBJECT_COLLISION_EVENTS), 0) << i;
    }
    EXPECT_EQ(Object_FindByIndex(0)->GetEvent(EVENT_CREATE, 0)->m_ownerIndex, kMiddle);
    const CObjectType* watcher = Object_FindByIndex(kWatcher);
    const CEvent* watch = watcher->FindEvent(EVENT_COLLISION, kRoot);
    ASSERT_NE(watch, nullptr);
    for (int32_t i : {0, kMiddle, kTop}) EXPECT_EQ(watcher->GetEvent(EVENT_COLLISION, i), watch) << i;
    EXPECT_EQ(bottom->GetEvent(EVENT_COLLISION, kTop), hit);
    EXPECT_EQ(bottom->GetEvent(EVENT_COLLISION, kRoot), nullptr);
}

// Parent cycles of several shapes: in each cycle the type met first in table
// order loses its parent (one line each), the others keep theirs; a type
// hanging below a cycle keeps its parent.
struct Ck44DeepCycleCase {
    const char* name;
    std::vector<int32_t> parents;   // per object index
    std::vector<int32_t> expected;  // parents after the load
    size_t reports;                 // "makes a cycle" lines
};

TEST_F(Ck44DeepParentLine, ParentCyclesLoseOneLinkEach)
{
    const std::vector<Ck44DeepCycleCase> cases = {
        {"self", {0, 0}, {-1, 0}, 1},
        {"pair", {1, 0}, {-1, 0}, 1},
        {"three with a tail", {3, 0, 1, 2, 0}, {-1, 0, 1, 2, 0}, 1},
        {"two cycles", {2, 3, 0, 1, -1}, {-1, -1, 0, 1, -1}, 2},
        {"out of range and missing", {1, 100000, 7, -5}, {1, 100000, 7, -5}, 0},
        {"line into a cycle", {1, 2, 3, 2}, {1, 2, -1, 2}, 1},
    };
    for (const Ck44DeepCycleCase& c : cases) {
        std::vector<std::optional<ObjectDef>> objects;
        for (size_t i = 0; i < c.parents.size(); ++i)
            objects.emplace_back(
                ObjectDef{"o" + std::to_string(i), c.parents[i], {{EVENT_STEP, int32_t(i), Ck44DeepNop}}});
        std::string errors;
        ASSERT_TRUE(LoadGame(objects, &errors)) << c.name << errors;
        size_t reports = 0;
        for (size_t at = errors.find("makes a cycle"); at != std::string::npos;
             at = errors.find("makes a cycle", at + 1))
            ++reports;
        EXPECT_EQ(reports, c.reports) << c.name << "\n" << errors;
        for (size_t i = 0; i < c.parents.size(); ++i) {
            const CObjectType* t = Object_FindByIndex(int32_t(i));
            EXPECT_EQ(t->m_parentIndex, c.expected[i]) << c.name << " " << i;
            // Every step event of an ancestor is inherited, none of another type.
            for (size_t j = 0; j < c.parents.size(); ++j) {
                const bool mine = j == i || t->HasAncestor(int32_t(j));
                EXPECT_EQ(t->GetEvent(EVENT_STEP, int32_t(j)) != nullptr, mine) << c.name << " " << i << " " << j;
            }
        }
    }
}

}  // namespace Ck44Deep
