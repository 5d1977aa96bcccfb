// Fuzz target: the rollback state stream reader. The first byte picks the
// form:
//   0  an instance block with its saved-instance list (a 16-bit byte length,
//      the list, then the block), loaded over the running room as a rollback
//      load does, played for a frame and saved again; a load of the state the
//      room was in then takes it back, leaving no instance the block made;
//   1  an instance block decoded into detached instances, then freed;
//   2  one value in the single-value form;
//   3  a whole state (frame, room, instance block, inputs, random state) as a
//      peer would hand it over, loaded through the session listener, played
//      for a frame; the baseline's load then takes the room back;
//   4  a whole state printed by the state summary and compared with the
//      baseline's by the diff report, both ways;
//   5  a session event record as a backend hands it over (a code, then its
//      fields, of any length), then the session state reset.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzGame.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "core/Code_Call.h"
#include "library/Function_Type.h"
#include "objects/Instance.h"
#include "platform/Random.h"
#include "rollback/Rollback_Input.h"
#include "rollback/Rollback_State.h"
#include "rollback/Rollback_Stream.h"

namespace {

struct FuzzRollbackState {
    std::vector<uint8_t> block;
    std::vector<int32_t> list;
    int32_t instances = 0;  // in the game's id map while in this state
};

FuzzRollbackState FuzzRollback_Save()
{
    FuzzRollbackState s;
    RollbackWriter w;
    int32_t count = 0;
    Rollback_SerialiseInstances(w, &s.list, &count);
    s.block.assign(w.Data(), w.Data() + w.Size());
    return s;
}

bool FuzzRollback_Load(const uint8_t* block, size_t size, const int32_t* list, size_t listBytes)
{
    int32_t pos = 0;
    return Rollback_DeserialiseInstances(block, static_cast<int32_t>(size), &pos, list,
                                         static_cast<int32_t>(listBytes));
}

void FuzzRollback_Set(int32_t id, const char* name, FuzzArg value) { Fuzz_Call("variable_instance_set", {id, name, value}); }

// Members of every kind the stream carries on the managed instances: texts,
// an array two members share, a struct holding itself, a reference to the
// other instance, a method bound to a struct and an animation curve.
void FuzzRollback_Dress()
{
    const int32_t ship = kFuzzGameFirstId, rock = kFuzzGameFirstId + 1;
    FuzzRollback_Set(ship, "hp", 3);
    FuzzRollback_Set(ship, "name", "ship");
    RValue array, s, ref, method, curve, channel, point, list;
    Fuzz_Call("array_create", {3, 1.5}, &array);
    FuzzRollback_Set(ship, "a", array);
    FuzzRollback_Set(rock, "b", array);
    RValue_SetNewStruct(&s);
    s.pObj->AddRValue("me", &s, PROP_DEFAULT);
    s.pObj->AddReal("n", 2, PROP_DEFAULT);
    FuzzRollback_Set(ship, "s", s);
    RValue_InitRef(&ref, REFTYPE_INSTANCE, rock);
    FuzzRollback_Set(ship, "target", ref);
    RValue_InitUndefined(&method);
    if (Method_FromFunctionId(&method, Function_FindBuiltin("is_struct"))) {
        RValue_Assign(&static_cast<CScriptRef*>(method.pObj)->m_boundSelf, &s);
        FuzzRollback_Set(rock, "m", method);
    }
    Fuzz_Call("animcurve_create", {}, &curve);
    Fuzz_Call("animcurve_channel_new", {}, &channel);
    Fuzz_Call("animcurve_point_new", {}, &point);
    Fuzz_Call("variable_struct_set", {point, "posx", 0.5});
    Fuzz_Call("variable_struct_set", {point, "value", 2});
    Fuzz_Call("array_create", {1, point}, &list);
    Fuzz_Call("variable_struct_set", {channel, "points", list});
    RValue_Release(&list);
    Fuzz_Call("array_create", {1, channel}, &list);
    Fuzz_Call("variable_struct_set", {curve, "channels", list});
    FuzzRollback_Set(rock, "curve", curve);
    for (RValue* v : {&array, &s, &method, &curve, &channel, &point, &list}) RValue_Release(v);
    // The other kinds a value may have: an int64, a bool, undefined, a
    // reference to a data structure (typed, not mapped), an array without a
    // record, and a struct holding an instance as its value (its id and
    // object, settled once every record is read).
    RValue big, yes, none, typed, bare, holder, rockValue;
    RValue_InitInt64(&big, INT64_C(0x123456789AB));
    RValue_InitBool(&yes, 1);
    RValue_InitUndefined(&none);
    RValue_InitRef(&typed, REFTYPE_DS_LIST, 7);
    RValue_InitUndefined(&bare);
    bare.kind = VALUE_ARRAY;
    bare.pRefArray = nullptr;
    RValue_SetNewStruct(&holder);
    RValue_InitUndefined(&rockValue);
    if (CInstance* i = Instance_FindById(rock)) {
        rockValue.kind = VALUE_STRUCT;
        rockValue.pObj = i;
        holder.pObj->AddRValue("who", &rockValue, PROP_DEFAULT);
        // The rock is on a path: its path-and-timeline fields follow its
        // fixed part.
        i->SetPathIndex(0);
        i->SetPathPosition(0.25f);
        i->SetPathSpeed(2);
    }
    FuzzRollback_Set(ship, "big", big);
    FuzzRollback_Set(ship, "yes", yes);
    FuzzRollback_Set(ship, "none", none);
    FuzzRollback_Set(ship, "typed", typed);
    FuzzRollback_Set(ship, "bare", bare);
    FuzzRollback_Set(ship, "holder", holder);
    RValue_Release(&holder);
}

// The room's state once dressed, which every input goes back to.
const FuzzRollbackState& FuzzRollback_Baseline()
{
    static FuzzRollbackState baseline;
    if (!baseline.block.empty()) return baseline;
    FuzzGame_Start();
    Fuzz_StartEngine();
    FuzzRollback_Dress();
    FuzzGame_Step();
    baseline = FuzzRollback_Save();
    baseline.instances = Instance_IdMapCount();
    return baseline;
}

// The baseline as a whole state: frame and room, the block, the last inputs
// and the random state.
std::vector<uint8_t> FuzzRollback_WholeState(const FuzzRollbackState& s)
{
    std::vector<uint8_t> state(12, 0);
    const uint64_t frame = 5;
    memcpy(state.data(), &frame, 8);
    state.insert(state.end(), s.block.begin(), s.block.end());
    const std::vector<uint8_t>& inputs = g_RollbackInputs.last;
    state.insert(state.end(), inputs.begin(), inputs.end());
    RandomState r;
    Random_GetState(&r);
    const uint8_t* random = reinterpret_cast<const uint8_t*>(&r);
    state.insert(state.end(), random, random + sizeof r);
    return state;
}

std::vector<uint8_t> FuzzRollback_Seed(uint8_t kind, const FuzzRollbackState& s)
{
    const size_t listBytes = s.list.size() * 4;
    std::vector<uint8_t> seed{kind};
    if (kind == 0) {
        seed.push_back(static_cast<uint8_t>(listBytes));
        seed.push_back(static_cast<uint8_t>(listBytes >> 8));
        const uint8_t* list = reinterpret_cast<const uint8_t*>(s.list.data());
        seed.insert(seed.end(), list, list + listBytes);
    }
    seed.insert(seed.end(), s.block.begin(), s.block.end());
    return seed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzRollbackState& baseline = FuzzRollback_Baseline();
    Fuzz_QuietConsoles();
    if (size < 1) return 0;
    switch (data[0] % 6) {
    case 0: {
        if (size < 3) break;
        const size_t listBytes = std::min<size_t>(data[1] | data[2] << 8, size - 3);
        // The list as the session keeps it (whole words; a ragged end is cut off
        // by its byte length), the block an exact copy so that a read past it is caught.
        std::vector<int32_t> list((listBytes + 3) / 4, 0);
        if (listBytes) memcpy(list.data(), data + 3, listBytes);
        const std::vector<uint8_t> block(data + 3 + listBytes, data + size);
        if (FuzzRollback_Load(block.data(), block.size(), list.data(), listBytes)) {
            FuzzGame_Step();
            FuzzRollback_Save();
        }
        // The baseline's load takes the room back whatever the block made of it.
        if (!FuzzRollback_Load(baseline.block.data(), baseline.block.size(), baseline.list.data(),
                               baseline.list.size() * 4))
            abort();
        FuzzGame_Step();
        if (Instance_IdMapCount() != baseline.instances) abort();
        break;
    }
    case 1: {
        const std::vector<uint8_t> block(data + 1, data + size);
        std::vector<CInstance*> instances;
        int32_t pos = 0;
        Rollback_DeserialiseDetached(block.data(), static_cast<int32_t>(block.size()), &pos, &instances);
        Rollback_FreeDetached(instances);
        break;
    }
    case 3: {
        const std::vector<uint8_t> state(data + 1, data + size);
        const RandomState before = [] {
            RandomState r;
            Random_GetState(&r);
            return r;
        }();
        SessionListener* listener = Rollback_Listener();
        if (listener->LoadGameState(state.data(), static_cast<int32_t>(state.size()), baseline.list.data(),
                                    static_cast<int32_t>(baseline.list.size() * 4)))
            FuzzGame_Step();
        Random_SetState(&before);
        g_Rollback.currentFrame = 0;
        if (!FuzzRollback_Load(baseline.block.data(), baseline.block.size(), baseline.list.data(),
                               baseline.list.size() * 4))
            abort();
        FuzzGame_Step();
        if (Instance_IdMapCount() != baseline.instances) abort();
        break;
    }
    case 4: {
        const std::vector<uint8_t> state(data + 1, data + size);
        static const std::vector<uint8_t> whole = FuzzRollback_WholeState(baseline);
        const int32_t length = static_cast<int32_t>(state.size());
        Rollback_StateSummary(state.data(), length);
        Rollback_DiffStates(whole.data(), static_cast<int32_t>(whole.size()), state.data(), length, false);
        Rollback_DiffStates(state.data(), length, whole.data(), static_cast<int32_t>(whole.size()), true);
        break;
    }
    case 5: {
        const std::vector<uint8_t> event(data + 1, data + size);
        // A player joined where the room has no player layer is reported as
        // a script error, which the game would meet in its frame.
        try {
            Rollback_Listener()->OnEvent(event.data(), static_cast<int32_t>(event.size()));
        } catch (const ZBTXSException&) {
        }
        Rollback_ResetGameState();
        g_Rollback.waitUntil = 0;
        break;
    }
    default: {
        const std::vector<uint8_t> bytes(data + 1, data + size);
        RValue v;
        RValue_InitUndefined(&v);
        Rollback_ReadSingleValue(bytes.data(), static_cast<int32_t>(bytes.size()), &v);
        RValue_Release(&v);
        break;
    }
    }
    Fuzz_Collect();
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    const FuzzRollbackState& baseline = FuzzRollback_Baseline();
    std::vector<std::vector<uint8_t>> seeds{FuzzRollback_Seed(0, baseline), FuzzRollback_Seed(1, baseline)};
    // Single values: a shared array in a struct, a text, a number.
    RValue s, array;
    RValue_SetNewStruct(&s);
    Fuzz_Call("array_create", {2, "x"}, &array);
    s.pObj->AddRValue("a", &array, PROP_DEFAULT);
    s.pObj->AddRValue("b", &array, PROP_DEFAULT);
    s.pObj->AddString("t", "text", PROP_DEFAULT);
    RollbackWriter w;
    Rollback_WriteSingleValue(w, &s);
    FuzzRollbackState single;
    single.block.assign(w.Data(), w.Data() + w.Size());
    seeds.push_back(FuzzRollback_Seed(2, single));
    // Session events: each code with fields, texts and preference bytes.
    auto event = [](std::vector<int32_t> fields, const char* text = nullptr) {
        std::vector<uint8_t> e{5};
        const uint8_t* f = reinterpret_cast<const uint8_t*>(fields.data());
        e.insert(e.end(), f, f + fields.size() * 4);
        if (text) e.insert(e.end(), text, text + strlen(text) + 1);
        return e;
    };
    for (int32_t code = 1000; code <= 1016; ++code) seeds.push_back(event({code, 1, 2, 0}));
    seeds.push_back(event({1011}, "\x01protocol"));
    seeds.push_back(event({1012}, "ended"));
    seeds.push_back(event({1013, 1, -1}, "hello"));
    seeds.push_back(event({1014, 1, 12, 0, 0, 0}));
    // A whole state for the listener's load, and for the summary and the
    // diff report.
    for (uint8_t kind : {3, 4}) {
        std::vector<uint8_t> whole{kind};
        const std::vector<uint8_t> state = FuzzRollback_WholeState(baseline);
        whole.insert(whole.end(), state.begin(), state.end());
        seeds.push_back(whole);
    }
    RValue_Release(&s);
    RValue_Release(&array);
    Fuzz_Collect();
    return seeds;
}
