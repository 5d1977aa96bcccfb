// Frames of random changes saved through the saved-state ring, and earlier
// frames loaded back (right after a save as the sync test loads, with the
// room as saved, or changed since): after each load the room holds what it
// held when that frame was saved, in the same order in the room's and the
// objects' lists. The changes are those game code makes: instances made,
// destroyed (at once or pending), deactivated and activated, members of
// every kind set, shared, changed inside and unset, fixed fields, alarms
// and paths. Object changes are left out: an object's list order after one
// is not carried by a state. The same changes made by the frames of a game
// under a sync test run the same way twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "RollbackGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "library/Function_Type.h"
#include "objects/Command_Instance.h"
#include "objects/Function_Instance.h"
#include "objects/Object_Class.h"
#include "rollback/Function_Rollback.h"
#include "rollback/Rollback_Session.h"
#include "rollback/Rollback_StreamForm.h"
#include "rollback/Rollback_Sync.h"
#include "rooms/Layer.h"

using namespace rollback_test;

namespace {

// Values as text; arrays and structs are numbered in the order first met, so
// that sharing and cycles show.
struct Ck34RbDumper {
    // One map serves the whole room dump, so an array shared by two instances is written out under
    // the first and appears as "a#0" under the second.
    std::map<const void*, int> seen;
    std::set<int32_t> saved;  // ids a state holds: refs to others are saved as undefined
    // Turns a value into text that is equal for equal values. The leading letter keeps the kind
    // apart, so the number 1 gives "n1" and the bool true "b1". Nested values recurse through here
    // and Members, passing the depth on.
    std::string Value(const RValue* v, int depth)
    {
        // Limits how deep the text goes. Values that differ only below this depth read the same.
        if (depth > 8) return "...";
        char buf[64];
        switch (KindOf(v)) {
        // Seventeen significant digits are enough to tell any two different doubles apart, so a
        // load that changed just the last bit would still show.
        case VALUE_NUMBER: snprintf(buf, sizeof buf, "n%.17g", v->val); return buf;
        case VALUE_BOOL: snprintf(buf, sizeof buf, "b%.17g", v->val); return buf;
        case VALUE_STRING: return std::string("s'") + (RValue_GetText(v) ? RValue_GetText(v) : "<null>") + "'";
        case VALUE_INT32: return "i" + std::to_string(v->v32);
        case VALUE_INT64: return "l" + std::to_string(v->v64);
        case VALUE_PTR: return "p" + std::to_string(v->v64);
        case VALUE_UNDEFINED: return "u";
        case VALUE_NULL: return "null";
        case VALUE_REF: {
            // The upper 32 bits hold the kind of reference and the lower 32 the id. A reference to
            // an instance that no state holds is written as undefined already when the frame is
            // saved, since that is what a load will bring back.
            if ((v->v64 >> 32) == REFTYPE_INSTANCE && !saved.count(static_cast<int32_t>(v->v64))) return "u";
            snprintf(buf, sizeof buf, "r%x:%d", static_cast<uint32_t>(v->v64 >> 32), static_cast<int32_t>(v->v64));
            return buf;
        }
        case VALUE_ARRAY: {
            RefArray* a = v->pRefArray;
            if (!a) return "a<none>";
            // Array objects with the same thing count as one array. Without a thing, the address
            // of the array object itself identifies it.
            const void* id = a->thing ? static_cast<const void*>(a->thing) : static_cast<const void*>(a);
            auto it = seen.find(id);
            if (it != seen.end()) return "a#" + std::to_string(it->second);
            const int k = static_cast<int>(seen.size());
            // The number is noted before the elements are walked, so an array that contains itself
            // gives "a#0" at the inner place and the recursion ends.
            seen[id] = k;
            std::string s = "a" + std::to_string(k) + "[";
            for (int32_t e = 0; e < a->length; ++e) s += Value(&a->items[e], depth + 1) + ",";
            return s + "]";
        }
        case VALUE_STRUCT: {
            ZBObjectBase* o = v->pObj;
            if (!o) return "o<none>";
            // An instance held as a value is named by its id only. Its contents have a line of
            // their own in the room dump, and a load may have made it anew at another address.
            if (ZBObject_IsInstance(o)) {
                // An instance gone from the room comes back as nothing.
                CInstance* i = reinterpret_cast<CInstance*>(o);
                if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)) return "u";
                return "inst" + std::to_string(i->m_id);
            }
            auto it = seen.find(o);
            if (it != seen.end()) return "o#" + std::to_string(it->second);
            const int k = static_cast<int>(seen.size());
            // Noted before the members are walked, as for arrays: a struct whose member "me" is
            // itself ends in "me=o#0;".
            seen[o] = k;
            std::string s = "o" + std::to_string(k) + "(kind" + std::to_string(o->m_kind) + ")";
            if (o->IsMethod()) {
                auto* m = static_cast<CScriptRef*>(o);
                s +=
                    "fn" + std::to_string(Method_GetFunctionIndex(v)) + " self=" +
                    (KindOf(&m->m_boundSelf) == VALUE_UNSET ? std::string("unset") : Value(&m->m_boundSelf, depth + 1));
            }
            return s + Members(o, depth + 1);
        }
        default: return "k" + std::to_string(KindOf(v));
        }
    }
    // The map sorts members by name, so the order of the slots, which may differ after a load,
    // does not count as a difference. Numbers for arrays and structs are also given out in this
    // sorted order.
    std::string Members(ZBObjectBase* o, int depth)
    {
        if (!o->m_slotMap) return "{}";
        std::map<std::string, const RValue*> m;
        // An unset member is left out, so it reads the same as a member that was never there.
        o->m_slotMap->ForEach([&](int32_t id, RValue* val) {
            if (KindOf(val) != VALUE_UNSET) m[RollbackStream_VariableName(id)] = val;
        });
        std::string s = "{";
        for (auto& [name, val] : m) s += name + "=" + Value(val, depth) + ";";
        return s + "}";
    }
};

// The room's saved instances as text, in list order, then each object's list.
std::string Ck34RbDumpRoom(CRoom* room)
{
    // The ids are gathered in a pass of their own before any value is written: a reference may
    // name an instance further down the list, and Value needs the full set to decide between the
    // id and "u".
    Ck34RbDumper d;
    for (const RoomInstanceList* l : {&room->m_active, &room->m_inactive})
        for (CInstance* i = l->first; i; i = i->m_roomNext)
            if ((i->m_instanceFlags & INSTANCE_MANAGED) &&
                !(i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)))
                d.saved.insert(i->m_id);
    std::string s;
    std::vector<std::string> lines;
    std::vector<CInstance*> all;
    for (const RoomInstanceList* l : {&room->m_active, &room->m_inactive})
        for (CInstance* i = l->first; i; i = i->m_roomNext) all.push_back(i);
    for (CInstance* i : all) {
        // Instances that are not managed are not carried by a state, so a load is not held to
        // their fields or their place.
        if (!(i->m_instanceFlags & INSTANCE_MANAGED)) continue;
        if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)) continue;
        char buf[512];
        // Flags in kKeptFlags are masked out, so a difference in them is no failure. Of the
        // alarms, the first, the last and one between stand for the whole array.
        snprintf(buf, sizeof buf, "#%d obj%d fl%x spr%d img%g,%g x%g y%g d%g blend%x al%d,%d,%d depth%g mask%d hs%g ",
                 i->m_id, i->m_objectIndex, i->m_instanceFlags & ~kKeptFlags, i->m_spriteIndex, i->m_imageIndex,
                 i->m_imageSpeed, i->m_x, i->m_y, i->m_direction, i->m_imageBlend, i->m_alarms[0], i->m_alarms[5],
                 i->m_alarms[11], i->m_depth, i->m_maskIndex, i->m_hspeed);
        s += buf;
        if (i->m_pathTimeline) {
            const InstancePathTimeline* p = i->m_pathTimeline;
            snprintf(buf, sizeof buf, "path%d,%g,%g,%g tl%d,%g ", p->pathIndex, p->pathPosition,
                     p->pathPositionPrevious, p->pathSpeed, p->timelineIndex, p->timelinePosition);
            s += buf;
        } else {
            s += "nopath ";
        }
        s += d.Members(i, 0) + "\n";
        lines.push_back(s);
        s.clear();
    }
    for (const std::string& l : lines) s += l;
    // Only the objects 0 and 1 are listed, the ones Mutate makes its managed instances from.
    // Instances that are skipped are left out, as the order of a walk does not depend on them.
    for (int32_t o = 0; o < 2; ++o) {
        s += "type" + std::to_string(o) + ":";
        for (auto* n = Object_FindByIndex(o)->m_instances.First(); n && n->item; n = n->next)
            if (!n->item->IsSkipped()) s += " " + std::to_string(n->item->m_id);
        s += "\n";
    }
    return s;
}

struct Ck34RbProbe : RollbackGameTest {
    // The load test saves and loads through this ring directly. The sync test game has the ring of
    // its own session, and this one just gets set up and freed with the fixture.
    Sync sync{};
    std::mt19937 rng{1};
    int32_t game = 0;
    // Instances held as struct values are saved by id, which a frame run
    // again gives an instance it makes anew differently.
    bool noInstanceStructs = false;

    void SetUp() override
    {
        RollbackGameTest::SetUp();
        if (Function_FindBuiltin("rollback_create_game") < 0) EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        Run_AttachBuiltins();
        ResetRollback();
        // The load test creates no game, so the state that rollback_create_game would set up is
        // put in place by hand before the ring is used.
        g_Rollback.sessionType = ROLLBACK_SYNC_TEST;
        g_Rollback.rollbackActive = true;
        Sync_Init(&sync, Rollback_Listener(), 8, 0, 0);
    }
    void TearDown() override
    {
        Sync_Free(&sync);
        ResetRollback();
        RollbackGameTest::TearDown();
    }
    // A number from 0 to n - 1. n must be above zero, so callers that pick from a list check first
    // that it is not empty.
    int R(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }
    static void CallDropped(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // The instances a change may pick: active, managed and not skipped. Deactivated ones come back
    // into the choice only through instance_activate_all.
    std::vector<CInstance*> Live()
    {
        std::vector<CInstance*> out;
        for (CInstance* i = room->m_active.first; i; i = i->m_roomNext)
            if ((i->m_instanceFlags & INSTANCE_MANAGED) && !i->IsSkipped()) out.push_back(i);
        return out;
    }
    // Below two levels only the first eight cases, the plain values, can be drawn, so nesting
    // ends: an array at depth 0 may hold an array at depth 1, whose elements at depth 2 are plain.
    RValue RandomValue(const std::vector<CInstance*>& live, int depth)
    {
        switch (R(depth > 1 ? 8 : 13)) {
        case 0: return testval::Num(R(100) / 4.0);
        case 1: return testval::Str(("t" + std::to_string(R(5))).c_str());
        case 2: return testval::I64(int64_t{1} << (30 + R(20)));
        // Gives powers of two from 2^30 to 2^49, on both sides of what fits in 32 bits.
        case 3: return testval::Bool(R(2));
        case 4: return testval::Undef();
        case 5: return testval::I32(R(1000));
        case 6: {
            RValue r;
            RValue_InitRef(&r, REFTYPE_INSTANCE, live.empty() ? 1234 : live[static_cast<size_t>(R(live.size()))]->m_id);
            return r;
        }
        case 7: {
            RValue r;
            RValue_InitRef(&r, REFTYPE_DS_LIST, R(4));
            return r;
        }
        case 8:
        case 9: {
            RValue a;
            RValue_InitArray(&a);
            const int n = R(4);
            for (int k = 0; k < n; ++k) {
                RValue e = RandomValue(live, depth + 1);
                Array_SetValue(&a, &e, nullptr, k);
                RValue_Release(&e);
            }
            return a;
        }
        case 10:
        case 11: {
            RValue s;
            RValue_InitUndefined(&s);
            ZBObjectBase* o = RValue_SetNewStruct(&s);
            const int n = R(3);
            for (int k = 0; k < n; ++k) Put(o, ("m" + std::to_string(R(4))).c_str(), RandomValue(live, depth + 1));
            // One struct in four gets itself as a member, so that states also have to carry
            // cycles.
            if (R(4) == 0) SetValue(o, "me", s);
            return s;
        }
        default: {
            if (live.empty() || noInstanceStructs) return testval::Undef();
            RValue s;
            RValue_InitUndefined(&s);
            // s is filled by hand with a bare pointer and is never released. The copy made from it
            // is what the caller gets and has to release.
            s.kind = VALUE_STRUCT;
            s.pObj = live[static_cast<size_t>(R(live.size()))];
            RValue out;
            RValue_CopyConstruct(&out, &s);
            return out;
        }
        }
    }
    // Makes one to six random changes. Some draws do nothing, either because no branch takes the
    // number or because the member picked does not exist.
    void Mutate()
    {
        const int steps = 1 + R(6);
        for (int s = 0; s < steps; ++s) {
            // Fetched again for each step, since the step before may have destroyed, deactivated
            // or made instances.
            std::vector<CInstance*> live = Live();
            CInstance* i = live.empty() ? nullptr : live[static_cast<size_t>(R(live.size()))];
            const int op = R(16);
            // With fewer than two instances to pick from, one is made whatever was drawn. The
            // branches after this one therefore find a live list that is not empty.
            if (op == 0 || live.size() < 2) {
                CInstance* n = Create(R(2), R(50), R(50));
                SetNumber(n, "hp", R(9));
            } else if (op == 1 && i) {
                Instance_DestroyTarget(i, i, -1, R(2) != 0, false);
            } else if (op == 2 && i) {
                // Members are drawn from just six names, v0 to v5, so that later steps often hit,
                // share, change or unset what earlier ones put there.
                Put(i, ("v" + std::to_string(R(6))).c_str(), RandomValue(live, 0));
            } else if (op == 3 && i) {
                // Share a value of one instance with another.
                CInstance* j = live[static_cast<size_t>(R(live.size()))];
                RValue* v = i->FindValue(("v" + std::to_string(R(6))).c_str());
                if (v && KindOf(v) != VALUE_UNSET) SetValue(j, ("v" + std::to_string(R(6))).c_str(), *v);
            } else if (op == 4 && i) {
                i->m_x += 1 + R(3);
                // Values run from -1 to 28, in any of the twelve alarms.
                i->m_alarms[R(12)] = R(30) - 1;
                i->m_imageIndex = R(4);
                i->m_spriteIndex = R(3) - 1;
                i->m_imageBlend = static_cast<uint32_t>(rng());
                i->m_depth = R(100);
            } else if (op == 5 && i) {
                i->SetPathIndex(R(3));
                i->SetPathPosition(R(5) / 4.0f);
                i->SetTimelinePosition(R(5));
            } else if (op == 6 && i && i->m_pathTimeline) {
                // The pointer has to be cleared with the delete, as the dump and a later step test
                // it. Loads then meet both an instance that has lost its record since the save and
                // one that has gained it.
                delete i->m_pathTimeline;
                i->m_pathTimeline = nullptr;
            } else if (op == 7 && i) {
                // Change inside an existing array or struct member.
                RValue* v = i->FindValue(("v" + std::to_string(R(6))).c_str());
                if (v && KindOf(v) == VALUE_ARRAY && v->pRefArray) {
                    RValue e = RandomValue(live, 1);
                    // The index goes up to 3 while RandomValue makes arrays of at most three
                    // elements, so this both replaces elements and writes past the end.
                    Array_SetValue(v, &e, nullptr, R(4));
                    RValue_Release(&e);
                } else if (v && KindOf(v) == VALUE_STRUCT && v->pObj && !ZBObject_IsInstance(v->pObj) &&
                           !v->pObj->IsMethod()) {
                    Put(v->pObj, ("m" + std::to_string(R(4))).c_str(), RandomValue(live, 1));
                }
            } else if (op == 8 && i) {
                RValue m;
                RValue_InitUndefined(&m);
                if (Method_FromFunctionId(&m, Function_FindBuiltin("is_struct"))) {
                    RValue self = RandomValue(live, 2);
                    if (KindOf(&self) == VALUE_STRUCT)
                        RValue_Assign(&static_cast<CScriptRef*>(m.pObj)->m_boundSelf, &self);
                    RValue_Release(&self);
                    Put(i, ("v" + std::to_string(R(6))).c_str(), m);
                }
            } else if (op == 9 && i) {
                SetNumber(i, "hp", R(100));
            } else if (op == 10 && i) {
                // Unset a member.
                RValue* v = i->FindValue(("v" + std::to_string(R(6))).c_str());
                if (v) {
                    RValue u;
                    RValue_InitUnset(&u);
                    // The value is overwritten in its slot and the member is not removed, so a
                    // load meets slots that exist but are unset.
                    RValue_Assign(v, &u);
                }
            } else if (op == 11) {
                Create(2, 1, 1);  // unmanaged
            } else if (op == 12 && i) {
                CallDropped("instance_deactivate_object", {testval::Num(i->m_id)});
                // Brings the lists up to date at once, so that the next step's Live already sees
                // the change.
                UpdateActiveLists();
            } else if (op == 13) {
                CallDropped("instance_activate_all", {});
                UpdateActiveLists();
            }
        }
    }
};

TEST_F(Ck34RbProbe, LoadsGiveBackTheSavedRoom)
{
    ConsoleCapture quiet;
    for (int k = 0; k < 3; ++k) SetNumber(Create(k % 2, 10.0f * k, 0), "hp", k);
    // The text of the room for each frame that can still be loaded, by frame number.
    std::map<int32_t, std::string> dumps;
    int failures = 0;
    for (int round = 0; round < 60 && failures < 5; ++round) {
        // Each round has its own seed, but the room is carried over from the round before. To
        // repeat a failing round, the earlier rounds have to run first.
        rng.seed(static_cast<uint32_t>(round));
        // A fresh ring makes the frame count start from 0 again, matching the cleared dumps.
        Sync_Free(&sync);
        Sync_Init(&sync, Rollback_Listener(), 8, 0, 0);
        dumps.clear();
        int32_t floor = -1;
        g_Rollback.currentFrame = 0;
        Sync_SaveCurrentFrame(&sync);
        dumps[0] = Ck34RbDumpRoom(room);
        for (int step = 0; step < 40 && failures < 5; ++step) {
            // The draw between hook calls: destroyed instances leave the
            // room, pending ones of confirmed frames are destroyed.
            floor = std::max(floor, sync.frameCount - 8);
            // The ring holds few frames, so the confirmed frame follows eight behind: at frame 12
            // it is 4, and 5 is the earliest frame loaded. Taking the maximum keeps it from
            // falling when a load sets the frame count back.
            g_Rollback.confirmedFrame = floor;
            room->RemoveDestroyedInstances(false);
            const int choice = R(5);
            // Also goes forward when no earlier frame is left to load. At the start the count is 0
            // and the floor -1, and -1 <= -1 forces a save first.
            if (choice < 3 || sync.frameCount - 1 <= floor) {
                Mutate();
                g_Rollback.currentFrame = sync.frameCount + 1;
                Sync_IncrementFrame(&sync);
                // The increment has saved the room under the new frame number, so the dump is
                // taken after it and under that number.
                dumps[sync.frameCount] = Ck34RbDumpRoom(room);
            } else {
                // One to six frames back, but never to a confirmed one. At frame 12 with floor 4
                // this gives 6 to 11; at frame 6 with the same floor just 5.
                const int32_t back = std::max(floor + 1, sync.frameCount - 1 - R(6));
                const int how = R(3);
                if (how == 0) {
                    // Run a frame, save, and load the earlier one over it.
                    Mutate();
                    g_Rollback.currentFrame = sync.frameCount + 1;
                    Sync_IncrementFrameBeforeLoad(&sync, back);
                    dumps[sync.frameCount] = Ck34RbDumpRoom(room);
                    ASSERT_TRUE(Sync_LoadFrame(&sync, back, true));
                } else if (how == 1) {
                    // Nothing was mutated since the last save, so the room may be declared to be
                    // the one last saved.
                    ASSERT_TRUE(Sync_LoadFrame(&sync, back, true));
                } else {
                    Mutate();
                    // The changes just made are in no saved state, so the flag has to be false
                    // here: the load must not take the room for the last saved one.
                    ASSERT_TRUE(Sync_LoadFrame(&sync, back, false));
                }
                const std::string now = Ck34RbDumpRoom(room);
                if (now != dumps[back]) {
                    ++failures;
                    ADD_FAILURE() << "round " << round << " step " << step << " how " << how << " back " << back
                                  << "\nsaved:\n"
                                  << dumps[back] << "loaded:\n"
                                  << now;
                }
                // Frames after the loaded one will be run and saved anew with other changes, so
                // their dumps are dropped. The dump of the loaded frame stays, because it can be
                // loaded again.
                for (auto it = dumps.begin(); it != dumps.end();)
                    it = it->first > back ? dumps.erase(it) : std::next(it);
            }
        }
    }
}

// The same changes as a game's frames under a sync test: each frame draws
// them from the frame number, so a frame run again makes the same ones.
Ck34RbProbe* s_ck34Probe = nullptr;
// The update step takes no arguments and reaches the fixture through s_ck34Probe, which must be
// set before the first frame runs.
void Ck34RbProbeUpdate()
{
    // Seeding on every call makes a frame run again draw the same numbers; otherwise it would go
    // on where the first run left the generator. Frame 3 of game 2 gets 3 * 7919 + 2 = 23759, and
    // with only eight games no two frames share a seed.
    s_ck34Probe->rng.seed(static_cast<uint32_t>(g_Rollback.currentFrame * 7919 + s_ck34Probe->game));
    s_ck34Probe->Mutate();
}

TEST_F(Ck34RbProbe, ASyncTestOfRandomFramesMatches)
{
    ConsoleCapture quiet;
    s_ck34Probe = this;
    noInstanceStructs = true;
    Layer_CreateInRoom(room, 0, "Instances");
    // The loop counts in the fixture's own member, because the update step mixes it into the seed.
    for (game = 0; game < 8; ++game) {
        ResetRollback();
        g_RollbackRunnerSteps.update = Ck34RbProbeUpdate;
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        for (int k = 0; k < 3; ++k) SetNumber(Create(k % 2, 10.0f * k, 0), "hp", k);
        CallDropped("rollback_create_game", {testval::Num(2)});
        // Makes sure that the game did start as a sync test, since only that backend runs frames
        // twice and counts mismatches.
        auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
        ASSERT_NE(sync, nullptr);
        // Captured so that the session's messages about differing frames can be shown, cut to 4000
        // characters, with the game that failed.
        testing::internal::CaptureStderr();
        for (int32_t f = 0; f < 40; ++f) {
            Rollback_FrameHook();
            room->RemoveDestroyedInstances(false);  // as the runner's draw step does
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sync->Mismatches(), 0) << "game " << game << "\n" << err.substr(0, 4000);
    }
    // The fixture is gone after the test, so the pointer to it is not left behind.
    s_ck34Probe = nullptr;
}

}  // namespace
