// The struct that shows a sequence-family object to scripts, ownership moves
// between structs and parents, and the properties of sequences and sequence
// instances.
#include "animation/Sequence_Script.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "animation/Sequence.h"
#include "animation/Sequence_Data.h"
#include "animation/Sequence_Instance.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/JS_Convert.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "library/Async_Queue.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "rooms/Layer.h"

namespace {

bool SeqScript_IsKind(int32_t kind) { return kind >= SEQKIND_SEQUENCE && kind <= SEQKIND_EVALNODE; }

// A round of the collector's engine holds (see ZBObjectBase::HeldByEngine):
// the objects below the free-standing objects of structs no script value
// reached are walked (such trees are few and small: they are script-made),
// counting the holders met of each shared object. An object held only from
// within the walked trees, and by its own struct, hangs from those structs
// alone: its struct is not held by the engine, or a member pointing back at
// the struct that owns the tree would keep the tree alive for ever.
void SeqUnreached_Walk(uint32_t round, CSequenceBaseClass* root);
void SeqUnreached_Settle(uint32_t round);

class CSequenceScriptObject final : public ZBObjectBase {
public:
    CSequenceScriptObject(CSequenceBaseClass* object, SequenceEvalNode* node)
        : ZBObjectBase(0, VALUE_UNSET), m_object(object), m_node(node)
    {
        Register(object ? object->Kind() : SEQKIND_EVALNODE);
        Link()->script = this;
    }
    ~CSequenceScriptObject() override { Unlink(); }

    // Main thread, before the memory goes: the object forgets this struct,
    // and an object only this struct held goes too.
    void PreFree() override
    {
        Unlink();
        m_object = nullptr;
        m_node = nullptr;
        if (m_owned) SequenceScript_Drop(std::move(m_owned));
        m_shared.reset();
        ZBObjectBase::PreFree();
    }

    // The object this struct alone holds (it owns it or holds the only
    // share), else null.
    CSequenceBaseClass* Own() const
    {
        if (m_owned) return m_owned.get();
        return (m_shared && m_shared.use_count() == 1) ? m_shared.get() : nullptr;
    }

    // A moment key's event holder is kept while the key's struct is.
    void MarkChildren(uint32_t* bitmap, int32_t bitmapBits) override
    {
        if (m_object && m_object->Kind() == SEQKIND_KEYDATA)
            if (ZBObjectBase* holder = static_cast<CTrackKey*>(m_object)->eventHolder) holder->PushToScanList(false, this);
        ZBObjectBase::MarkChildren(bitmap, bitmapBits);
    }

    bool NoteUnreached(uint32_t round) override
    {
        CSequenceBaseClass* own = Own();
        if (own) SeqUnreached_Walk(round, own);
        return own != nullptr;
    }

    // The struct keeps its object for scripts while it owns it or holds the
    // only share of it; otherwise a parent, a table or a list holds the
    // object, and a script may read this struct again there, unless all of
    // that hangs from unreached structs alone.
    bool HeldByEngine(uint32_t round) const override
    {
        if (Own() || (!m_shared && m_object == nullptr && m_node == nullptr)) return false;
        SeqUnreached_Settle(round);
        return m_unheldRound != round;
    }

    SequenceScriptLink* Link()
    {
        if (m_object) return &m_object->scriptLink;
        return m_node ? &m_node->scriptLink : nullptr;
    }
    void Unlink()
    {
        SequenceScriptLink* link = Link();
        if (link && link->script == this) link->script = nullptr;
    }

    CSequenceBaseClass* m_object;
    SequenceEvalNode* m_node;
    std::unique_ptr<CSequenceBaseClass> m_owned;
    std::shared_ptr<CSequenceBaseClass> m_shared;
    // The collector's round in which the object hung from unreached structs alone.
    uint32_t m_unheldRound = 0;
};

// Keeps what a script gave a moment key's "event". No root: the key's struct
// marks it, and while no script reaches that struct the collector keeps it
// as long as the engine holds the key (in a sequence, or below a struct a
// script reaches). Held only from unreached structs (a free-standing key, a
// keyframe or track a script made and let go), it goes with them, though
// the event names those structs. Before the global roots exist the collector
// keeps nothing for the engine, so a holder made then is a root until its
// key goes.
class CSequenceKeyEventHolder final : public ZBObjectBase {
public:
    explicit CSequenceKeyEventHolder(CTrackKey* key)
        : ZBObjectBase(0, VALUE_UNSET), m_key(key), m_rooted(g_pGCRootContainer == nullptr)
    {
        Register(OBJECT_KIND_CONTAINER);
        if (m_rooted) GC_AddRoot(this);
    }
    ~CSequenceKeyEventHolder() override { Unlink(); }
    void PreFree() override
    {
        Unlink();
        ZBObjectBase::PreFree();
    }
    bool HeldByEngine(uint32_t round) const override
    {
        if (m_key == nullptr) return false;
        SeqUnreached_Settle(round);
        return m_unheldRound != round;
    }
    // The key is going: the holder is left to the collector.
    void Forget()
    {
        Unlink();
        if (m_rooted) GC_RemoveRoot(this);
        m_rooted = false;
    }
    void Unlink()
    {
        if (m_key && m_key->eventHolder == this) m_key->eventHolder = nullptr;
        m_key = nullptr;
    }

    CTrackKey* m_key;  // null once the key is gone
    bool m_rooted;
    // The collector's round in which the key hung from unreached structs alone.
    uint32_t m_unheldRound = 0;
};

CSequenceScriptObject* SeqScript_Of(ZBObjectBase* o)
{
    return (o && SeqScript_IsKind(o->m_kind)) ? static_cast<CSequenceScriptObject*>(o) : nullptr;
}

// The walk of a round: each object met once, with the holders met of it,
// and the links from holder to held.
struct SeqUnreachedState {
    struct Node {
        CSequenceBaseClass* object;
        int64_t holders;    // met in the walk
        int64_t useCount;   // shares of a shared object, 0 for an owned one
        bool held = false;  // held from outside the walked trees
    };
    uint32_t round = 0;
    bool settled = true;
    std::unordered_map<const CSequenceBaseClass*, int32_t> at;
    std::vector<Node> nodes;
    std::vector<std::pair<int32_t, int32_t>> links;
};
SeqUnreachedState s_unreached;

// Calls own(child) for each child the object owns alone and share(child,
// extra) for each shared_ptr to a child it holds, extra counting the further
// shares held for it: a track's own curves sit in the curve table until the
// track goes.
template <typename Own, typename Share>
void SeqUnreached_Children(CSequenceBaseClass* o, Own own, Share share)
{
    switch (o->Kind()) {
    case SEQKIND_TRACK: {
        auto* t = static_cast<CSequenceTrack*>(o);
        for (auto& c : t->tracks) own(c.get());
        own(t->store.get());
        for (auto& c : t->ownedCurves) share(c, (c && AnimCurve_Get(c->index) == c.get()) ? 1 : 0);
        break;
    }
    case SEQKIND_STORE:
        for (auto& k : static_cast<CKeyFrameStore*>(o)->keys) own(k.get());
        break;
    case SEQKIND_KEYFRAME:
        for (auto& [channel, key] : static_cast<CSequenceKeyframe*>(o)->channels) own(key.get());
        break;
    case SEQKIND_KEYDATA: share(static_cast<CTrackKey*>(o)->embeddedCurve, 0); break;
    case SEQKIND_CURVE:
        for (auto& c : static_cast<CAnimCurve*>(o)->channels) share(c, 0);
        break;
    case SEQKIND_CHANNEL:
        for (auto& p : static_cast<CAnimCurveChannel*>(o)->points) share(p, 0);
        break;
    default: break;
    }
}

void SeqUnreached_Visit(CSequenceBaseClass* o, int32_t from, int64_t useCount, int64_t holders)
{
    if (o == nullptr) return;
    SeqUnreachedState& w = s_unreached;
    const auto [it, fresh] = w.at.try_emplace(o, static_cast<int32_t>(w.nodes.size()));
    const int32_t self = it->second;
    if (from >= 0) w.links.emplace_back(from, self);
    if (!fresh) {
        w.nodes[static_cast<size_t>(self)].holders += holders;
        return;
    }
    w.nodes.push_back({o, holders, useCount});
    SeqUnreached_Children(
        o, [self](CSequenceBaseClass* c) { SeqUnreached_Visit(c, self, 0, 1); },
        [self](const auto& c, int64_t extra) { SeqUnreached_Visit(c.get(), self, c.use_count(), 1 + extra); });
}

void SeqUnreached_Walk(uint32_t round, CSequenceBaseClass* root)
{
    SeqUnreachedState& w = s_unreached;
    if (w.round != round) {
        w.round = round;
        w.at.clear();
        w.nodes.clear();
        w.links.clear();
    }
    w.settled = false;
    SeqUnreached_Visit(root, -1, 0, 0);
}

// A shared object with more shares than the walk met (and its struct holds)
// is held from outside, and so is everything below it; the structs of the
// rest are marked for the round.
void SeqUnreached_Settle(uint32_t round)
{
    SeqUnreachedState& w = s_unreached;
    if (w.round != round || w.settled) return;
    w.settled = true;
    std::vector<int32_t> work;
    for (size_t i = 0; i < w.nodes.size(); ++i) {
        SeqUnreachedState::Node& n = w.nodes[i];
        if (n.useCount == 0) continue;
        const CSequenceScriptObject* o = SeqScript_Of(n.object->scriptLink.script);
        if (n.useCount > n.holders + (o && o->m_shared ? 1 : 0)) {
            n.held = true;
            work.push_back(static_cast<int32_t>(i));
        }
    }
    std::sort(w.links.begin(), w.links.end());
    while (!work.empty()) {
        const int32_t from = work.back();
        work.pop_back();
        for (auto l = std::lower_bound(w.links.begin(), w.links.end(), std::pair{from, INT32_MIN});
             l != w.links.end() && l->first == from; ++l) {
            SeqUnreachedState::Node& n = w.nodes[static_cast<size_t>(l->second)];
            if (n.held) continue;
            n.held = true;
            work.push_back(l->second);
        }
    }
    for (const SeqUnreachedState::Node& n : w.nodes) {
        if (n.held) continue;
        if (CSequenceScriptObject* o = SeqScript_Of(n.object->scriptLink.script)) o->m_unheldRound = round;
        if (n.object->Kind() == SEQKIND_KEYDATA)
            if (ZBObjectBase* holder = static_cast<CTrackKey*>(n.object)->eventHolder)
                static_cast<CSequenceKeyEventHolder*>(holder)->m_unheldRound = round;
    }
}

CSequenceScriptObject* SeqScript_Make(CSequenceBaseClass* object, SequenceEvalNode* node)
{
    SequenceScriptLink& link = object ? object->scriptLink : node->scriptLink;
    if (link.script) return static_cast<CSequenceScriptObject*>(link.script);
    auto* o = new CSequenceScriptObject(object, node);
    if (node) {
        SequenceScript_SetupNode(o);
        return o;
    }
    switch (object->Kind()) {
    case SEQKIND_SEQUENCE:
    case SEQKIND_INSTANCE: SequenceScript_SetupSequence(o, object); break;
    case SEQKIND_CURVE:
    case SEQKIND_CHANNEL:
    case SEQKIND_POINT: SequenceScript_SetupCurveFamily(o, object); break;
    default: SequenceScript_SetupTrackFamily(o, object); break;
    }
    return o;
}

void SeqScript_Store(RValue* out, ZBObjectBase* o)
{
    RValue_Release(out);
    if (o == nullptr) {
        RValue_InitUndefined(out);
        return;
    }
    out->pObj = o;
    out->flags = 0;
    out->kind = VALUE_STRUCT;
}

// Evaluation nodes keep a plain pointer to their track: a track leaving its
// sequence is forgotten by every node (the next evaluation pairs them anew).
void SeqScript_ForgetTrack(const CSequenceTrack* track) { SequenceInstance_ForgetTrack(track); }

// Hands a child that a script still holds to its struct; other children are
// searched in turn and stay with the object that is about to go.
template <typename T>
void SeqScript_RescueChild(std::unique_ptr<T>& child);

void SeqScript_Rescue(CSequenceBaseClass* object)
{
    if (object->Kind() == SEQKIND_TRACK) {
        auto* t = static_cast<CSequenceTrack*>(object);
        SeqScript_ForgetTrack(t);
        for (auto& c : t->tracks) SeqScript_RescueChild(c);
        if (t->store)
            for (auto& k : t->store->keys) SeqScript_RescueChild(k);
    } else if (object->Kind() == SEQKIND_KEYFRAME) {
        for (auto& [channel, key] : static_cast<CSequenceKeyframe*>(object)->channels) SeqScript_RescueChild(key);
    }
}

template <typename T>
void SeqScript_RescueChild(std::unique_ptr<T>& child)
{
    if (!child) return;
    if (CSequenceScriptObject* o = SeqScript_Of(child->scriptLink.script)) {
        if constexpr (std::is_same_v<T, CSequenceTrack>) {
            SeqScript_ForgetTrack(child.get());
            child->parent = nullptr;
        }
        o->m_owned = std::move(child);
        return;
    }
    SeqScript_Rescue(child.get());
}

}  // namespace

SequenceScriptLink::~SequenceScriptLink()
{
    if (CSequenceScriptObject* o = SeqScript_Of(script)) {
        o->m_object = nullptr;
        o->m_node = nullptr;
    }
}

void SequenceScript_SetValue(RValue* out, CSequenceBaseClass* object)
{
    SeqScript_Store(out, object ? SeqScript_Make(object, nullptr) : nullptr);
}

ZBObjectBase* SequenceScript_Struct(CSequenceBaseClass* object) { return SeqScript_Make(object, nullptr); }

void SequenceScript_SetNodeValue(RValue* out, SequenceEvalNode* node)
{
    SeqScript_Store(out, node ? SeqScript_Make(nullptr, node) : nullptr);
}

void SequenceScript_SetSharedValue(RValue* out, const std::shared_ptr<CSequenceBaseClass>& object)
{
    if (!object) {
        SeqScript_Store(out, nullptr);
        return;
    }
    CSequenceScriptObject* o = SeqScript_Make(object.get(), nullptr);
    if (!o->m_shared) o->m_shared = object;
    SeqScript_Store(out, o);
}

void SequenceScript_SetOwnedValue(RValue* out, std::unique_ptr<CSequenceBaseClass> object)
{
    CSequenceScriptObject* o = SeqScript_Make(object.get(), nullptr);
    o->m_owned = std::move(object);
    SeqScript_Store(out, o);
}

CSequenceBaseClass* SequenceScript_FromValue(const RValue* value, int32_t kind)
{
    if (value == nullptr || KindOf(value) != VALUE_STRUCT || value->pObj == nullptr || value->pObj->m_kind != kind)
        return nullptr;
    return static_cast<CSequenceScriptObject*>(value->pObj)->m_object;
}

std::shared_ptr<CSequenceBaseClass> SequenceScript_SharedFromValue(const RValue* value, int32_t kind)
{
    if (SequenceScript_FromValue(value, kind) == nullptr) return nullptr;
    return static_cast<CSequenceScriptObject*>(value->pObj)->m_shared;
}

CSequenceBaseClass* SequenceScript_Self(CInstance* self)
{
    CSequenceScriptObject* o = SeqScript_Of(reinterpret_cast<ZBObjectBase*>(self));
    return o ? o->m_object : nullptr;
}

SequenceEvalNode* SequenceScript_SelfNode(CInstance* self)
{
    CSequenceScriptObject* o = SeqScript_Of(reinterpret_cast<ZBObjectBase*>(self));
    return o ? o->m_node : nullptr;
}

bool SequenceScript_RefuseIndex(int32_t index)
{
    if (index == NO_ARRAY_INDEX) return false;
    Error_Report("trying to index a property which is not an array");
    return true;
}

void SequenceScript_ReadReals(const RefArray* array, int32_t n, double* out)
{
    struct Copies {
        std::vector<RValue> v;
        ~Copies()
        {
            for (RValue& r : v) RValue_Release(&r);
        }
    } copies;
    copies.v.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) RValue_CopyConstruct(&copies.v[static_cast<size_t>(i)], &array->items[i]);
    for (int32_t i = 0; i < n; ++i) out[i] = RValue_ToReal(&copies.v[static_cast<size_t>(i)]);
}

void SequenceScript_ReadMode(const RValue* value, int32_t* mode, double* shown)
{
    RValue primitive;
    RValue_InitUndefined(&primitive);
    const RValue* from = value;
    if (KindOf(value) == VALUE_STRUCT) {
        const bool done = JS_ToNumber(&primitive, value, false) == JS_STATUS_DONE && KindOf(&primitive) != VALUE_STRUCT;
        if (!done) {
            RValue_Release(&primitive);
            *mode = 0;
            *shown = 0;
            return;
        }
        from = &primitive;
    }
    *mode = RValue_ToInt32(from);
    *shown = RValue_ToReal(from);
    RValue_Release(&primitive);
}

bool SequenceScript_IndexOk(int32_t index, int32_t count)
{
    if (index >= 0 && index < count) return true;
    Error_Report("trying to access index %d from an array with %d elements", index, count);
    return false;
}

std::unique_ptr<CSequenceBaseClass> SequenceScript_TakeOwned(CSequenceBaseClass* object)
{
    CSequenceScriptObject* o = object ? SeqScript_Of(object->scriptLink.script) : nullptr;
    if (o == nullptr || o->m_owned.get() != object) return nullptr;
    return std::move(o->m_owned);
}

bool SequenceScript_IsOwned(const CSequenceBaseClass* object)
{
    CSequenceScriptObject* o = object ? SeqScript_Of(object->scriptLink.script) : nullptr;
    return o != nullptr && o->m_owned.get() == object;
}

void SequenceScript_Drop(std::unique_ptr<CSequenceBaseClass> object)
{
    if (!object) return;
    if (object->Kind() == SEQKIND_TRACK) {
        SeqScript_ForgetTrack(static_cast<CSequenceTrack*>(object.get()));
        static_cast<CSequenceTrack*>(object.get())->parent = nullptr;
    }
    if (CSequenceScriptObject* o = SeqScript_Of(object->scriptLink.script)) {
        o->m_owned = std::move(object);
        return;
    }
    SeqScript_Rescue(object.get());
}

const RValue* SequenceScript_Held(ZBObjectBase* holder, const char* name)
{
    return holder ? holder->FindOwnValue(name) : nullptr;
}

void SequenceScript_Hold(ZBObjectBase** holder, const char* name, RValue* value)
{
    if (*holder == nullptr) {
        RValue made;
        RValue_InitUndefined(&made);
        *holder = RValue_SetNewStruct(&made);
        GC_AddRoot(*holder);
        RValue_Release(&made);
    }
    (*holder)->AddRValue(name, value, 0);
}

void SequenceScript_ReleaseHolder(ZBObjectBase* holder)
{
    if (holder) GC_RemoveRoot(holder);
}

void SequenceScript_HoldKeyEvent(CTrackKey* key, RValue* value)
{
    if (key->eventHolder == nullptr) {
        key->eventHolder = new CSequenceKeyEventHolder(key);
        GC_WriteBarrier(SequenceScript_Struct(key), key->eventHolder);
    }
    key->eventHolder->AddRValue("event", value, 0);
}

void SequenceScript_ForgetKeyEvent(CTrackKey* key)
{
    if (key->eventHolder) static_cast<CSequenceKeyEventHolder*>(key->eventHolder)->Forget();
}

void SequenceScript_CallMethod(const RValue* value, CSequenceInstance* instance)
{
    if (value == nullptr || KindOf(value) != VALUE_STRUCT || value->pObj == nullptr || !value->pObj->IsMethod())
        return;
    // The method runs for the instance, whatever it was bound to. It is
    // called from a copy: the call may assign the member anew.
    RValue method, self, out;
    RValue_CopyConstruct(&method, value);
    RValue_SetReal(&static_cast<CScriptRef*>(method.pObj)->m_boundSelf, 0);
    RValue_InitUndefined(&self);
    RValue_InitUndefined(&out);
    SequenceScript_SetValue(&self, instance);
    JS_CallValue(self.pObj, &out, &method, 0, nullptr);
    RValue_Release(&out);
    RValue_Release(&self);
    RValue_Release(&method);
}

// ---------------------------------------------------------------------------
// Sequence properties

namespace {

CSequence* SeqProp_Sequence(CInstance* self) { return SequenceScript_Object<CSequence, SEQKIND_SEQUENCE>(self); }

CSequenceInstance* SeqProp_Instance(CInstance* self)
{
    return SequenceScript_Object<CSequenceInstance, SEQKIND_INSTANCE>(self);
}

// A plain (not indexed) read of a sequence: the sequence and true, or false
// after refusing an index.
CSequence* SeqProp_Read(CInstance* self, RValue** args)
{
    return SequenceScript_Plain<CSequence, SEQKIND_SEQUENCE>(self, args, 0);
}

// A write: the value is read by `read`, then the sequence is found.
template <typename Read>
CSequence* SeqProp_Write(CInstance* self, RValue** args, Read read)
{
    return SequenceScript_WriteAfter<CSequence, SEQKIND_SEQUENCE>(self, args, read);
}

CSequence* SeqProp_Write(CInstance* self, RValue** args)
{
    return SequenceScript_Plain<CSequence, SEQKIND_SEQUENCE>(self, args, 1);
}

SEQ_ACCESSOR(SeqProp_GetName)
{
    if (CSequence* s = SeqProp_Read(self, args)) RValue_SetString(result, s->hasName ? s->name.c_str() : "");
    return result;
}

SEQ_ACCESSOR(SeqProp_SetName)
{
    std::string name;
    if (CSequence* s = SeqProp_Write(self, args, [&] { name = ZBGetString(args[0], 0); })) {
        s->name = std::move(name);
        s->hasName = true;
        Sequence_NameChanged();
    }
    return result;
}

// A mode field that takes only 0 .. last; anything else only writes its line.
template <int32_t CSequence::*Field, int32_t Last>
SEQ_ACCESSOR(SeqProp_SetMode)
{
    int32_t v = 0;
    double shown = 0;
    CSequence* s = SeqProp_Write(self, args, [&] { SequenceScript_ReadMode(args[0], &v, &shown); });
    if (s == nullptr) return result;
    if (v >= 0 && v <= Last) s->*Field = v;
    else
        DebugConsole_Output("Trying to set %s property of sequence to out-of-bounds value %f\n",
                            Field == &CSequence::loopMode ? "loopmode" : "playbackSpeedType", shown);
    return result;
}

template <int32_t CSequence::*Field>
SEQ_ACCESSOR(SeqProp_GetInt)
{
    if (CSequence* s = SeqProp_Read(self, args)) RValue_SetReal(result, s->*Field);
    return result;
}

template <float CSequence::*Field>
SEQ_ACCESSOR(SeqProp_GetFloat)
{
    if (CSequence* s = SeqProp_Read(self, args)) RValue_SetReal(result, s->*Field);
    return result;
}

// Floor 0: values below it (length) or not above it (volume) become 0.
enum SeqFloatRule { SEQ_ANY, SEQ_NOT_NEGATIVE, SEQ_POSITIVE };

float SeqProp_Apply(double v, SeqFloatRule rule)
{
    // NaN is no length either: it would leave heads no clamp or wrap can place.
    if (rule == SEQ_NOT_NEGATIVE && !(v >= 0)) return 0;
    if (rule == SEQ_POSITIVE && !(v > 0)) return 0;
    return static_cast<float>(v);
}

template <float CSequence::*Field, SeqFloatRule Rule>
SEQ_ACCESSOR(SeqProp_SetFloat)
{
    double v = 0;
    if (CSequence* s = SeqProp_Write(self, args, [&] { v = RValue_ToReal(args[0]); })) s->*Field = SeqProp_Apply(v, Rule);
    return result;
}

template <CKeyFrameStore CSequence::*Store>
SEQ_ACCESSOR(SeqProp_GetKeyframes)
{
    // The whole list only: unlike a track's keyframes, the sequence's event
    // stores take no index.
    if (SequenceScript_RefuseIndex(SequenceScript_Index(args, 0))) return result;
    if (CSequence* s = SeqProp_Sequence(self)) SequenceScript_ReadKeyframes(result, s->*Store, NO_ARRAY_INDEX);
    return result;
}

template <CKeyFrameStore CSequence::*Store>
SEQ_ACCESSOR(SeqProp_SetKeyframes)
{
    CSequence* s = SeqProp_Sequence(self);
    if (s == nullptr) return result;
    if (SequenceScript_Index(args, 1) != NO_ARRAY_INDEX) {
        Error_Report("Can't currently set an individual element of the keyframes property");
        return result;
    }
    SequenceScript_WriteKeyframes(s->*Store, args[0]);
    return result;
}

SEQ_ACCESSOR(SeqProp_GetTracks)
{
    if (CSequence* s = SeqProp_Sequence(self))
        SequenceScript_ReadTracks(result, s->tracks, SequenceScript_Index(args, 0));
    return result;
}

SEQ_ACCESSOR(SeqProp_SetTracks)
{
    CSequence* s = SeqProp_Sequence(self);
    if (s == nullptr) return result;
    if (SequenceScript_Index(args, 1) != NO_ARRAY_INDEX) {
        Error_Report("Can't currently set an individual element of the tracks property");
        return result;
    }
    // The top-level list holds the tracks in reverse array order.
    if (SequenceScript_WriteTracks(s->tracks, nullptr, args[0], true)) s->MarkChanged();
    return result;
}

// An event member: what a script last assigned, else the function the data
// bound (as a method value), else -1.
template <int32_t Event>
SEQ_ACCESSOR(SeqProp_GetEvent)
{
    CSequence* s = SeqProp_Read(self, args);
    if (s == nullptr) return result;
    Sequence_Prepare();
    const int32_t bound = s->events[static_cast<size_t>(Event)];
    if (const RValue* held = SequenceScript_Held(s->eventHolder, g_SequenceEventNames[Event])) {
        RValue_Release(result);
        RValue_CopyConstruct(result, held);
    } else if (bound < 0 || !Method_FromFunctionId(result, bound))
        RValue_SetReal(result, -1);
    return result;
}

template <int32_t Event>
SEQ_ACCESSOR(SeqProp_SetEvent)
{
    if (CSequence* s = SeqProp_Write(self, args))
        SequenceScript_Hold(&s->eventHolder, g_SequenceEventNames[Event], args[0]);
    return result;
}

ZBObjectBase* s_sequencePrototype = nullptr;

const ZBPropertyInit kSequenceProperties[] = {
    {"name", SeqProp_GetName, SeqProp_SetName},
    {"loopmode", SeqProp_GetInt<&CSequence::loopMode>, SeqProp_SetMode<&CSequence::loopMode, 2>},
    {"playbackSpeed", SeqProp_GetFloat<&CSequence::playbackSpeed>,
     SeqProp_SetFloat<&CSequence::playbackSpeed, SEQ_ANY>},
    {"playbackSpeedType", SeqProp_GetInt<&CSequence::playbackSpeedType>,
     SeqProp_SetMode<&CSequence::playbackSpeedType, 1>},
    {"length", SeqProp_GetFloat<&CSequence::length>, SeqProp_SetFloat<&CSequence::length, SEQ_NOT_NEGATIVE>},
    {"xorigin", SeqProp_GetFloat<&CSequence::xorigin>, SeqProp_SetFloat<&CSequence::xorigin, SEQ_ANY>},
    {"yorigin", SeqProp_GetFloat<&CSequence::yorigin>, SeqProp_SetFloat<&CSequence::yorigin, SEQ_ANY>},
    {"volume", SeqProp_GetFloat<&CSequence::volume>, SeqProp_SetFloat<&CSequence::volume, SEQ_POSITIVE>},
    {"messageEventKeyframes", SeqProp_GetKeyframes<&CSequence::messageStore>,
     SeqProp_SetKeyframes<&CSequence::messageStore>},
    {"momentKeyframes", SeqProp_GetKeyframes<&CSequence::momentStore>, SeqProp_SetKeyframes<&CSequence::momentStore>},
    {"tracks", SeqProp_GetTracks, SeqProp_SetTracks},
    {g_SequenceEventNames[SEQEVENT_CREATE], SeqProp_GetEvent<SEQEVENT_CREATE>, SeqProp_SetEvent<SEQEVENT_CREATE>},
    {g_SequenceEventNames[SEQEVENT_DESTROY], SeqProp_GetEvent<SEQEVENT_DESTROY>, SeqProp_SetEvent<SEQEVENT_DESTROY>},
    {g_SequenceEventNames[SEQEVENT_CLEAN_UP], SeqProp_GetEvent<SEQEVENT_CLEAN_UP>, SeqProp_SetEvent<SEQEVENT_CLEAN_UP>},
    {g_SequenceEventNames[SEQEVENT_STEP], SeqProp_GetEvent<SEQEVENT_STEP>, SeqProp_SetEvent<SEQEVENT_STEP>},
    {g_SequenceEventNames[SEQEVENT_STEP_BEGIN], SeqProp_GetEvent<SEQEVENT_STEP_BEGIN>,
     SeqProp_SetEvent<SEQEVENT_STEP_BEGIN>},
    {g_SequenceEventNames[SEQEVENT_STEP_END], SeqProp_GetEvent<SEQEVENT_STEP_END>, SeqProp_SetEvent<SEQEVENT_STEP_END>},
    {g_SequenceEventNames[SEQEVENT_ASYNC_SYSTEM], SeqProp_GetEvent<SEQEVENT_ASYNC_SYSTEM>,
     SeqProp_SetEvent<SEQEVENT_ASYNC_SYSTEM>},
    {g_SequenceEventNames[SEQEVENT_BROADCAST_MESSAGE], SeqProp_GetEvent<SEQEVENT_BROADCAST_MESSAGE>,
     SeqProp_SetEvent<SEQEVENT_BROADCAST_MESSAGE>},
};

// ---------------------------------------------------------------------------
// Sequence-instance properties

CSequenceInstance* InstProp_Read(CInstance* self, RValue** args)
{
    return SequenceScript_Plain<CSequenceInstance, SEQKIND_INSTANCE>(self, args, 0);
}

CSequenceInstance* InstProp_Write(CInstance* self, RValue** args)
{
    return SequenceScript_Plain<CSequenceInstance, SEQKIND_INSTANCE>(self, args, 1);
}

// A write of a number: the value is read first, then the instance is found.
CSequenceInstance* InstProp_WriteReal(CInstance* self, RValue** args, double& v)
{
    return SequenceScript_WriteAfter<CSequenceInstance, SEQKIND_INSTANCE>(self, args,
                                                                          [&] { v = RValue_ToReal(args[0]); });
}

SEQ_ACCESSOR(InstProp_GetSequence)
{
    CSequenceInstance* i = InstProp_Read(self, args);
    if (i == nullptr) return result;
    if (CSequence* s = Sequence_Get(i->sequenceIndex)) SequenceScript_SetValue(result, s);
    else RValue_SetReal(result, i->sequenceIndex);
    return result;
}

SEQ_ACCESSOR(InstProp_SetSequence)
{
    CSequenceInstance* i = InstProp_Write(self, args);
    if (i == nullptr) return result;
    const RValue* v = args[0];
    int32_t index;
    if (KindOf(v) == VALUE_STRUCT) {
        if (v->pObj == nullptr) {
            DebugConsole_Output("sequence property - invalid sequence specified\n");
            return result;
        }
        CSequenceBaseClass* s = SequenceScript_FromValue(v, SEQKIND_SEQUENCE);
        if (s == nullptr) {
            DebugConsole_Output("sequence property - specified object is not a sequence\n");
            return result;
        }
        index = static_cast<CSequence*>(s)->index;
    } else {
        index = RValue_ToInt32(v);
        if (!Sequence_Exists(index)) {
            DebugConsole_Output("sequence property - specified sequence does not exist\n");
            return result;
        }
    }
    i->sequenceIndex = index;
    DebugConsole_Output("setting sequence ID %d!!!\n", index);
    return result;
}

SEQ_ACCESSOR(InstProp_GetHead)
{
    if (CSequenceInstance* i = InstProp_Read(self, args)) RValue_SetReal(result, i->headPosition);
    return result;
}

SEQ_ACCESSOR(InstProp_SetHead)
{
    double read = 0;
    CSequenceInstance* i = InstProp_WriteReal(self, args, read);
    if (i == nullptr) return result;
    float v = static_cast<float>(read);
    if (!(v > 0)) v = 0;
    if (const CSequence* s = Sequence_Get(i->sequenceIndex))
        if (!(v < s->length)) v = s->length;
    i->headPosition = i->previousHeadPosition = v;
    return result;
}

SEQ_ACCESSOR(InstProp_GetDirection)
{
    if (CSequenceInstance* i = InstProp_Read(self, args)) RValue_SetReal(result, i->headDirection);
    return result;
}

SEQ_ACCESSOR(InstProp_SetDirection)
{
    double v = 0;
    CSequenceInstance* i = InstProp_WriteReal(self, args, v);
    if (i == nullptr) return result;
    if (v > 0) i->headDirection = 1.0f;
    else if (v < 0) i->headDirection = -1.0f;
    return result;
}

template <float CSequenceInstance::*Field>
SEQ_ACCESSOR(InstProp_GetFloat)
{
    if (CSequenceInstance* i = InstProp_Read(self, args)) RValue_SetReal(result, i->*Field);
    return result;
}

template <float CSequenceInstance::*Field, SeqFloatRule Rule>
SEQ_ACCESSOR(InstProp_SetFloat)
{
    double v = 0;
    if (CSequenceInstance* i = InstProp_WriteReal(self, args, v)) i->*Field = SeqProp_Apply(v, Rule);
    return result;
}

template <bool CSequenceInstance::*Field>
SEQ_ACCESSOR(InstProp_GetFlag)
{
    if (CSequenceInstance* i = InstProp_Read(self, args)) RValue_SetReal(result, (i->*Field) ? 1.0 : 0.0);
    return result;
}

SEQ_ACCESSOR(InstProp_GetActiveTracks)
{
    if (CSequenceInstance* i = SeqProp_Instance(self))
        SequenceScript_ReadNodes(result, i->tree, SequenceScript_Index(args, 0));
    return result;
}

// The room's sequence element that shows this instance, by the cached id
// first, then by walking the layers in order.
int32_t InstProp_FindElement(CSequenceInstance& inst)
{
    CRoom* room = g_RunRoom;
    if (room == nullptr) {
        inst.elementId = -1;
        return -1;
    }
    if (inst.elementId != -1) {
        CLayerElementBase* e = Room_FindElement(room, inst.elementId, nullptr);
        if (e && e->m_type == eLayerElementType_Sequence &&
            static_cast<CLayerSequenceElement*>(e)->m_instanceId == inst.index)
            return inst.elementId;
    }
    for (CLayer* layer = room->m_layers.first; layer; layer = layer->m_next)
        for (CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next)
            if (e->m_type == eLayerElementType_Sequence &&
                static_cast<CLayerSequenceElement*>(e)->m_instanceId == inst.index) {
                inst.elementId = e->m_id;
                return e->m_id;
            }
    inst.elementId = -1;
    return -1;
}

SEQ_ACCESSOR(InstProp_GetElementId)
{
    if (SequenceScript_RefuseIndex(SequenceScript_Index(args, 0))) return result;
    // An instance released with its element shows no element.
    CSequenceInstance* i = SeqProp_Instance(self);
    RValue_SetReal(result, i ? InstProp_FindElement(*i) : -1);
    return result;
}

template <int32_t* Global>
SEQ_ACCESSOR(InstProp_GetGlobalMap)
{
    if (InstProp_Read(self, args)) RValue_SetReal(result, *Global);
    return result;
}

ZBObjectBase* s_instancePrototype = nullptr;

const ZBPropertyInit kInstanceProperties[] = {
    {"sequence", InstProp_GetSequence, InstProp_SetSequence},
    {"headPosition", InstProp_GetHead, InstProp_SetHead},
    {"headDirection", InstProp_GetDirection, InstProp_SetDirection},
    {"speedScale", InstProp_GetFloat<&CSequenceInstance::speedScale>,
     InstProp_SetFloat<&CSequenceInstance::speedScale, SEQ_ANY>},
    {"volume", InstProp_GetFloat<&CSequenceInstance::volume>,
     InstProp_SetFloat<&CSequenceInstance::volume, SEQ_POSITIVE>},
    {"paused", InstProp_GetFlag<&CSequenceInstance::paused>, nullptr},
    {"finished", InstProp_GetFlag<&CSequenceInstance::finished>, nullptr},
    {"activeTracks", InstProp_GetActiveTracks, nullptr},
    {"elementID", InstProp_GetElementId, nullptr},
    {"async_load", InstProp_GetGlobalMap<&g_AsyncLoadMap>, nullptr},
    {"event_data", InstProp_GetGlobalMap<&g_EventDataMap>, nullptr},
};

template <size_t N>
void SeqScript_Init(ZBObjectBase* o, ZBObjectBase** cell, const char* name, const char* prototype,
                    const ZBPropertyInit (&rows)[N])
{
    o->InitWithPrototype(cell, name, prototype, rows, static_cast<int32_t>(N));
}

}  // namespace

CSequence::~CSequence() { SequenceScript_ReleaseHolder(eventHolder); }

void SequenceScript_SetupSequence(ZBObjectBase* o, CSequenceBaseClass* object)
{
    if (object->Kind() == SEQKIND_SEQUENCE)
        SeqScript_Init(o, &s_sequencePrototype, "Sequence", "SequencePrototype", kSequenceProperties);
    else SeqScript_Init(o, &s_instancePrototype, "SequenceInstance", "SequenceInstancePrototype", kInstanceProperties);
}
