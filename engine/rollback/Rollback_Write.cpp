#include "rollback/Rollback_Stream.h"

#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "animation/AnimCurve.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "library/Function_Type.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "rollback/Rollback_Blocks.h"
#include "rollback/Rollback_StreamForm.h"
#include "rollback/Rollback_Sync.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ROLLBACK_WIDE_COMPARE 1
#endif

StreamNameCache g_RollbackStreamNames;
RollbackPatchPlan g_RollbackPatchPlan;

namespace {

// The text records of the plan's text steps, each held by the plan: a text
// is never changed in place, and a record held cannot be freed and made
// anew at its place, so a member still holding a step's record holds the
// plan's text. The list lives to the end of the process (what it holds
// stays reachable there).
std::vector<RefString*>& PlanTexts()
{
    static std::vector<RefString*>* const texts = new std::vector<RefString*>();
    return *texts;
}

// The serial of the plan the instance block written last follows (0: none).
uint32_t s_lastBlockPlan = 0;

// A number run asks for the record of the entry kNumbersAhead on: a plan's
// list of numbers ends in as many entries that no run takes, naming this
// record, so that the entry is there without a test.
constexpr size_t kNumbersAhead = 32;
RValue s_pastTheRuns;

}  // namespace

const char* RollbackStream_VariableName(int32_t id)
{
    const char* n = Code_Variable_GetName(0, id);
    return n ? n : "";
}

// Drops the names when the name table was made anew; once per stream.
void RollbackStream_CheckNames()
{
    StreamNameCache& c = g_RollbackStreamNames;
    if (c.generation == Code_Variable_TableGeneration()) return;
    c.named.clear();
    c.builtIn.clear();
    c.generation = Code_Variable_TableGeneration();
}

// The stream form of the name of id, or null when it is not to be kept.
const StreamName* RollbackStream_NameOf(int32_t id)
{
    StreamNameCache& c = g_RollbackStreamNames;
    std::vector<StreamName>* table = id >= VARIABLE_ID_BASE ? &c.named : &c.builtIn;
    const size_t at = static_cast<size_t>(id >= VARIABLE_ID_BASE ? id - VARIABLE_ID_BASE : id);
    if (id < 0 || at >= (1u << 16)) return nullptr;
    if (at >= table->size()) table->resize(at + 1, StreamName{{}, 0, false, {}});
    StreamName& name = (*table)[at];
    if (name.size == 0) {
        const char* text = Code_Variable_GetName(0, id);
        if (text == nullptr || strcmp(text, VARIABLE_UNKNOWN_NAME) == 0) return nullptr;
        name.text = text;
        name.size = static_cast<uint32_t>(name.text.size() + 1);
        if (name.size <= sizeof name.bytes) memcpy(name.bytes, name.text.c_str(), name.size);
        // As a lookup by name finds it: the name map first, then the built-ins.
        const int32_t named = Code_Variable_Find(text);
        name.namesId = (named >= 0 ? named : Variable_BuiltIn_Find(text)) == id;
    }
    return &name;
}

namespace {

// What a new channel has before anything sets it.
constexpr int32_t kNewChannelIterations = 16;

inline bool IsNumber(const RValue* v) { return KindOf(v) == VALUE_NUMBER || KindOf(v) == VALUE_BOOL; }

// A number or bool as the stream holds it.
void PutNumberAt(uint8_t* p, const RValue* v)
{
    memcpy(p, &v->kind, 4);
    memcpy(p + 4, &v->val, 8);
}

// The bytes of a text value up to and with its terminator, as the stream
// holds them after the kind word, when its record knows its length (the
// terminator is where the length says); 0 otherwise.
constexpr size_t kShortText = 16;
size_t KnownTextBytes(const RValue* v)
{
    const RefString* r = v->pRefString;
    if (r == nullptr || r->text == nullptr) return 0;
    const size_t n = static_cast<size_t>(r->length & 0x7FFFFFFF);
    return r->text[n] == 0 ? n + 1 : 0;
}

// True when the n bytes at t and p (n from sizeof(Word) to twice that) are
// the same: the first and the last word of each, which may overlap.
template <typename Word>
inline bool SameEnds(const char* t, const uint8_t* p, size_t n)
{
    Word a, b, x, y;
    memcpy(&a, t, sizeof a);
    memcpy(&b, t + n - sizeof b, sizeof b);
    memcpy(&x, p, sizeof x);
    memcpy(&y, p + n - sizeof y, sizeof y);
    return ((a ^ x) | (b ^ y)) == 0;
}

// True when the text record knows its length, n - 1, and its text and
// terminator are the n bytes at p (n from 1 on); up to 16 bytes are compared
// with two loads a side, reading only those bytes.
inline bool SameKnownText(const RefString* r, const uint8_t* p, size_t n)
{
    if (r == nullptr || r->text == nullptr || static_cast<size_t>(r->length & 0x7FFFFFFF) + 1 != n) return false;
    const char* t = r->text;
    if (n > 16) return memcmp(t, p, n) == 0;
    if (n >= 8) return SameEnds<uint64_t>(t, p, n);
    if (n >= 4) return SameEnds<uint32_t>(t, p, n);
    for (size_t k = 0; k < n; ++k)
        if (static_cast<uint8_t>(t[k]) != p[k]) return false;
    return true;
}

// Copies 1 to 16 bytes with two moves that may overlap, reading and writing
// only those bytes.
inline void CopyShort(uint8_t* to, const char* from, size_t n)
{
    if (n >= 8) {
        uint64_t a, b;
        memcpy(&a, from, 8);
        memcpy(&b, from + n - 8, 8);
        memcpy(to, &a, 8);
        memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        memcpy(&a, from, 4);
        memcpy(&b, from + n - 4, 4);
        memcpy(to, &a, 4);
        memcpy(to + n - 4, &b, 4);
    } else {
        to[0] = static_cast<uint8_t>(from[0]);
        if (n > 1) to[1] = static_cast<uint8_t>(from[1]);
        if (n > 2) to[2] = static_cast<uint8_t>(from[2]);
    }
}

// A text of n known bytes (KnownTextBytes) at p: its kind word and bytes;
// the end of them.
inline uint8_t* PutKnownText(uint8_t* p, const RValue* v, size_t n)
{
    memcpy(p, &v->kind, 4);
    if (n <= kShortText) CopyShort(p + 4, v->pRefString->text, n);
    else memcpy(p + 4, v->pRefString->text, n);
    return p + 4 + n;
}

// The fixed part of i written at p; the end of it. i's bounding box is made
// current first. The runs go in whole moves when the instance has them in
// order.
__attribute__((always_inline)) inline uint8_t* PutFixedPart(uint8_t* p, CInstance* i)
{
    if (i->m_instanceFlags & INSTANCE_BBOX_DIRTY) i->EnsureBoundingBox(true);
    auto put = [&p](const auto& v) {
        memcpy(p, &v, sizeof v);
        p += sizeof v;
    };
    const bool runs = RollbackStream_FixedRunsInOrder(i);
    put(static_cast<uint32_t>(i->m_instanceFlags & ~kPlaceFlags));
    put(static_cast<int32_t>(i->m_objectIndex));
    put(static_cast<int32_t>(i->m_spriteIndex));
    if (runs) {
        memcpy(p, &i->m_sequenceFrameTime, kImageRunBytes);
        p += kImageRunBytes;
    } else {
        const float image[] = {i->m_sequenceFrameTime,   i->m_sequenceFrameTimePrevious,
                               i->m_sequenceSpeedFactor, i->m_imageIndex,
                               i->m_imageSpeed,          i->m_imageXScale,
                               i->m_imageYScale,         i->m_imageAngle,
                               i->m_imageAlpha};
        put(image);
        put(static_cast<uint32_t>(i->m_imageBlend));
    }
    put(static_cast<int32_t>(i->m_maskIndex));
    put(static_cast<float>(i->m_depth));
    if (runs) {
        memcpy(p, &i->m_x, kMotionRunBytes);
        p += kMotionRunBytes;
    } else {
        const float motion[] = {i->m_x,         i->m_y,         i->m_xStart, i->m_yStart,   i->m_xPrevious,
                                i->m_yPrevious, i->m_direction, i->m_speed,  i->m_friction, i->m_gravityDirection,
                                i->m_gravity,   i->m_hspeed,    i->m_vspeed};
        put(motion);
    }
    const float box[] = {i->m_bboxLeft, i->m_bboxRight, i->m_bboxTop, i->m_bboxBottom};
    put(box);
    put(static_cast<int32_t>((i->m_instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0));
    memcpy(p, i->m_alarms, sizeof i->m_alarms);
    p += sizeof i->m_alarms;
    const InstancePathTimeline* path = i->m_pathTimeline;
    put(static_cast<int32_t>(path ? 1 : 0));
    if (path) {
        put(static_cast<int32_t>(path->pathIndex));
        const float a[] = {path->pathPosition, path->pathPositionPrevious, path->pathSpeed, path->pathScale,
                           path->pathOrientation};
        put(a);
        put(static_cast<int32_t>(path->pathEndAction));
        const float b[] = {path->pathStartX, path->pathStartY};
        put(b);
        put(static_cast<int32_t>(path->timelineIndex));
        const float c[] = {path->timelinePrevPosition, path->timelinePosition, path->timelineSpeed};
        put(c);
    }
    put(static_cast<int16_t>(i->m_mouseOverState));
    put(static_cast<float>(i->m_cachedFrameCount));
    return p;
}

// The same as a call: inside the patch's step loop the fixed part's code
// costs the loop its registers. An instance with a box to make current or on
// a path is written in a call of its own, so that the others' calls nothing
// and keeps no frame.
__attribute__((noinline)) uint8_t* PutFixedPartCalled(uint8_t* p, CInstance* i) { return PutFixedPart(p, i); }
__attribute__((noinline)) uint8_t* PatchFixedPart(uint8_t* p, CInstance* i)
{
    if ((i->m_instanceFlags & INSTANCE_BBOX_DIRTY) || i->m_pathTimeline != nullptr) return PutFixedPartCalled(p, i);
    return PutFixedPart(p, i);
}

// The bits in which the n bytes at a and b differ (n a multiple of 4), in
// words of 8 and a last one of 4.
template <size_t n>
inline uint64_t DifferingBits(const uint8_t* a, const void* b)
{
    static_assert(n % 4 == 0, "runs of 32-bit fields");
    const uint8_t* c = static_cast<const uint8_t*>(b);
    uint64_t bits = 0;
    size_t at = 0;
    for (; at + 8 <= n; at += 8) {
        uint64_t x, y;
        memcpy(&x, a + at, 8);
        memcpy(&y, c + at, 8);
        bits |= x ^ y;
    }
    if constexpr (n % 8 != 0) {
        uint32_t x, y;
        memcpy(&x, a + at, 4);
        memcpy(&y, c + at, 4);
        bits |= x ^ y;
    }
    return bits;
}
template <typename T>
inline uint64_t DifferingBitsOf(const uint8_t* a, T v)
{
    return DifferingBits<sizeof v>(a, &v);
}

// The same as SameFixedPart, the fixed part written out and compared.
__attribute__((noinline)) bool SameWrittenFixedPart(const uint8_t* p, CInstance* i)
{
    uint8_t fixed[256];
    const uint8_t* const end = PutFixedPart(fixed, i);
    return memcmp(fixed, p, static_cast<size_t>(end - fixed)) == 0;
}

// True when the fixed part at p is the one i would write now (its bounding
// box current), compared field by field with the instance instead of
// written out and read back: bytes just stored are read back slowly when
// a load spans several stores. An instance on a path, with fields out of
// the stream's order or a box to make current is written out instead, in a
// call of its own: the comparison then calls nothing and keeps no frame.
bool SameFixedPart(const uint8_t* p, CInstance* i)
{
    using F = RollbackFixedPart;
    const uint32_t flags = i->m_instanceFlags;
    if (i->m_pathTimeline != nullptr || !RollbackStream_FixedRunsInOrder(i) || (flags & INSTANCE_BBOX_DIRTY))
        return SameWrittenFixedPart(p, i);
    uint64_t bits = DifferingBitsOf(p + offsetof(F, flags), static_cast<uint32_t>(flags & ~kPlaceFlags));
    bits |= DifferingBitsOf(p + offsetof(F, objectIndex), static_cast<int32_t>(i->m_objectIndex));
    bits |= DifferingBitsOf(p + offsetof(F, sprite), static_cast<int32_t>(i->m_spriteIndex));
    bits |= DifferingBits<sizeof F::image + 4>(p + offsetof(F, image), &i->m_sequenceFrameTime);
    bits |= DifferingBitsOf(p + offsetof(F, mask), static_cast<int32_t>(i->m_maskIndex));
    bits |= DifferingBitsOf(p + offsetof(F, depth), static_cast<float>(i->m_depth));
    bits |= DifferingBits<13 * 4>(p + offsetof(F, motion), &i->m_x);
    const float box[4] = {i->m_bboxLeft, i->m_bboxRight, i->m_bboxTop, i->m_bboxBottom};
    bits |= DifferingBits<sizeof box>(p + offsetof(F, motion) + 13 * 4, box);
    bits |= DifferingBitsOf(p + offsetof(F, persistent), static_cast<int32_t>((flags & INSTANCE_PERSISTENT) ? 1 : 0));
    bits |= DifferingBits<sizeof F::alarms>(p + offsetof(F, alarms), i->m_alarms);
    bits |= DifferingBitsOf(p + offsetof(F, hasPath), int32_t{0});
    int16_t mouse;
    memcpy(&mouse, p + sizeof(F), 2);
    bits |= static_cast<uint16_t>(mouse ^ static_cast<int16_t>(i->m_mouseOverState));
    bits |= DifferingBitsOf(p + sizeof(F) + 2, static_cast<float>(i->m_cachedFrameCount));
    return bits == 0;
}

#if defined(ROLLBACK_WIDE_COMPARE)
// The bits in which 32 or 16 bytes at a and b differ.
__attribute__((target("avx2"), always_inline)) inline __m256i Differing32(const void* a, const void* b)
{
    return _mm256_xor_si256(_mm256_loadu_si256(static_cast<const __m256i*>(a)),
                            _mm256_loadu_si256(static_cast<const __m256i*>(b)));
}
__attribute__((target("avx2"), always_inline)) inline __m128i Differing16(const void* a, const void* b)
{
    return _mm_xor_si128(_mm_loadu_si128(static_cast<const __m128i*>(a)),
                         _mm_loadu_si128(static_cast<const __m128i*>(b)));
}

// SameFixedPart in 32-byte moves (AVX2): each run of the part, which lies in
// the instance in the stream's order, in one or two loads a side, the box in
// one with its fields put in the stream's order.
__attribute__((target("avx2"))) bool SameFixedPartWide(const uint8_t* p, CInstance* i)
{
    using F = RollbackFixedPart;
    const uint32_t flags = i->m_instanceFlags;
    // The box's fields one after the other, as its load takes them.
    const bool boxInOrder =
        reinterpret_cast<const char*>(&i->m_bboxBottom) - reinterpret_cast<const char*>(&i->m_bboxLeft) == 12;
    if (i->m_pathTimeline != nullptr || !RollbackStream_FixedRunsInOrder(i) || !boxInOrder ||
        (flags & INSTANCE_BBOX_DIRTY))
        return SameWrittenFixedPart(p, i);
    const uint8_t* const image = p + offsetof(F, image);
    const uint8_t* const motion = p + offsetof(F, motion);
    const uint8_t* const alarms = p + offsetof(F, alarms);
    __m256i wide = _mm256_or_si256(Differing32(image, &i->m_sequenceFrameTime), Differing32(motion, &i->m_x));
    wide = _mm256_or_si256(wide, Differing32(alarms, i->m_alarms));
    // The box is held left, top, right, bottom and written left, right,
    // top, bottom.
    const __m128i box = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&i->m_bboxLeft)), 0xD8);
    __m128i narrow = _mm_xor_si128(box, _mm_loadu_si128(reinterpret_cast<const __m128i*>(motion + kMotionRunBytes)));
    narrow = _mm_or_si128(narrow, Differing16(motion + 32, reinterpret_cast<const uint8_t*>(&i->m_x) + 32));
    narrow = _mm_or_si128(narrow, Differing16(alarms + 32, &i->m_alarms[8]));
    uint64_t bits = DifferingBits<8>(image + 32, reinterpret_cast<const uint8_t*>(&i->m_sequenceFrameTime) + 32);
    bits |= DifferingBits<4>(motion + 48, reinterpret_cast<const uint8_t*>(&i->m_x) + 48);
    bits |= DifferingBitsOf(p + offsetof(F, flags), static_cast<uint32_t>(flags & ~kPlaceFlags));
    bits |= DifferingBitsOf(p + offsetof(F, objectIndex), static_cast<int32_t>(i->m_objectIndex));
    bits |= DifferingBitsOf(p + offsetof(F, sprite), static_cast<int32_t>(i->m_spriteIndex));
    bits |= DifferingBitsOf(p + offsetof(F, mask), static_cast<int32_t>(i->m_maskIndex));
    bits |= DifferingBitsOf(p + offsetof(F, depth), static_cast<float>(i->m_depth));
    bits |= DifferingBitsOf(p + offsetof(F, persistent), static_cast<int32_t>((flags & INSTANCE_PERSISTENT) ? 1 : 0));
    bits |= DifferingBitsOf(p + offsetof(F, hasPath), int32_t{0});
    int16_t mouse;
    memcpy(&mouse, p + sizeof(F), 2);
    bits |= static_cast<uint16_t>(mouse ^ static_cast<int16_t>(i->m_mouseOverState));
    bits |= DifferingBitsOf(p + sizeof(F) + 2, static_cast<float>(i->m_cachedFrameCount));
    wide = _mm256_or_si256(wide, _mm256_zextsi128_si256(narrow));
    return bits == 0 && _mm256_testz_si256(wide, wide);
}
#endif

// True when the position, start and previous position and the direction
// and speed of the fixed part at p (written by this writer) are not those of
// i, whose fields lie in the stream's order; false when they are the same or
// the instance's fields lie otherwise.
inline bool MotionDiffers(const uint8_t* p, const CInstance* i)
{
    if (!RollbackStream_FixedRunsInOrder(i)) return false;
    constexpr size_t kFirstMotion = 8 * 4;
    return DifferingBits<kFirstMotion>(p + offsetof(RollbackFixedPart, motion), &i->m_x) != 0;
}

// An instance whose members a load through the notes sets: extensible, with
// a member map and no direct slots.
inline bool MembersMapped(const CInstance* i)
{
    return i->IsExtensible() && i->m_slotMap != nullptr && !(i->m_directSlots && i->m_directCapacity > 0);
}

// What tells two array values apart: their shared content when they have one.
inline const void* ArrayIdentity(const RefArray* a)
{
    return a->thing ? static_cast<const void*>(a->thing) : static_cast<const void*>(a);
}

// The running room's deactivated instances, the first of them.
inline CInstance* FirstInactive() { return g_RunRoom ? g_RunRoom->m_inactive.first : nullptr; }

// The instances a state saves, the running room's managed ones that are
// neither destroyed nor pending destroy, found as the writer asks for the
// next one: the list's links are then read while instances are written
// instead of one after the other before. The active list is walked first,
// then the inactive one (deactivated instances are saved too).
struct SavedWalk {
    std::vector<CInstance*>& kept;
    CInstance* at;
    size_t managed = 0;  // the managed instances met
    // The last saved instance met, and how many were met.
    CInstance* last = nullptr;
    size_t counted = 0;
    // The inactive list, until the walk takes it up; the managed instances
    // met on the active list, once it has (else kNotTaken).
    static constexpr size_t kNotTaken = ~size_t{0};
    CInstance* inactive = FirstInactive();
    size_t managedActive = kNotTaken;
    // Finds the next saved instance (last), counted only: the steps of a
    // plan, which knows its instances, check them one by one, and a list
    // that may grow would cost each step registers to save. False at the
    // list's end.
    bool NextCounted()
    {
        for (;;) {
            for (; at; at = at->m_roomNext) {
                if (!(at->m_instanceFlags & INSTANCE_MANAGED)) continue;
                ++managed;
                if (at->m_instanceFlags & kUnsavedFlags) continue;
                last = at;
                ++counted;
                at = at->m_roomNext;
                return true;
            }
            if (inactive == nullptr) return false;
            managedActive = managed;
            at = inactive;
            inactive = nullptr;
        }
    }
    // Once the walk is over: no managed instance was on the inactive list.
    bool NoneInactive() const { return managedActive == kNotTaken || managed == managedActive; }
    void FinishCounted()
    {
        while (NextCounted()) {
        }
    }
    // The same, the instance added to kept.
    bool Next()
    {
        if (!NextCounted()) return false;
        kept.push_back(last);
        return true;
    }
    void Finish()
    {
        while (Next()) {
        }
    }
};

// ---------------------------------------------------------------------------
// The writer.

struct Serializer {
    RollbackWriter& out;
    RollbackKeyIndex& refIds;
    RollbackSlotRefs& slotRefs;  // the objects in the collector's table
    RollbackKeyIndex& ordinals;
    // The walk over the saved instances whose ordinals a reference is
    // written as (entered in ordinals when the first reference is met), or
    // null.
    SavedWalk* saved = nullptr;
    int32_t nextRef = 0;
    CInstance* self = nullptr;
    // The array written last: the same one met again is seen without a
    // lookup (a shared array is met record after record).
    const void* lastArray = nullptr;
    int32_t lastArrayRef = -1;
    // The notes on the stream for a later load over the state it saves, or
    // null; level: how deep the value being written lies below a member of
    // the instance (0 for the member itself). A plain struct held there is
    // noted as dirty when a load would set its class name or member flags.
    RollbackWorldMap* map = nullptr;
    int32_t level = 0;
    bool structDirty = false;
    ZBObjectBase* objectPrototype = nullptr;
    // The kept names of named variables, by id above the base.
    const StreamName* names = nullptr;
    size_t nameCount = 0;
    // The steps for patching this stream into the next, or null; planDepth:
    // how deep below a planned value the writer is (its parts take no steps).
    RollbackPatchPlan* plan = nullptr;
    int32_t planDepth = 0;
    size_t structStep = 0;
    // The arrays and structs the value being written lies in; one nested
    // past the reader's limit is written as undefined, reported once.
    int32_t nesting = 0;
    bool reportedDeep = false;

    RollbackPatchStep& Step(uint8_t kind, void* target, const void* identity = nullptr, size_t at = 0, size_t n = 0,
                            const void* hint = nullptr)
    {
        // A count the step cannot hold leaves the stream not to be patched.
        if (n > kPatchMaxCount) plan->ok = false;
        RollbackPatchStep step;
        step.target = target;
        step.identity = identity;
        step.hint = hint;
        step.at = static_cast<uint32_t>(at);
        step.n = static_cast<uint32_t>(n) & kPatchMaxCount;
        step.kind = kind;
        step.run = false;
        step.runUnset = false;
        step.runInner = false;
        step.content = false;
        step.inner = level > 0;
        plan->steps.push_back(step);
        return plan->steps.back();
    }
    // A number to be written at at, or an unset member (kPatchUnset): an
    // entry of the run of the section's members after the last step, taken
    // up by that step when it has no count of its own, else by a new one.
    void NumberStep(const RValue* v, uint32_t at)
    {
        const bool inner = level > 0;
        RollbackPatchStep* last = plan->steps.empty() ? nullptr : &plan->steps.back();
        const bool takes = last != nullptr && (last->run ? last->runInner == inner && last->n < kPatchMaxCount
                                                         : last->kind == PATCH_FIXED || last->kind == PATCH_KIND ||
                                                               last->kind == PATCH_ARRAY_SEEN ||
                                                               last->kind == PATCH_STRUCT);
        if (!takes) last = &Step(PATCH_NUMBERS, nullptr, nullptr, plan->numbers.size());
        if (!last->run) {
            last->run = true;
            last->n = 0;
            last->runInner = inner;
        }
        ++last->n;
        if (at == kPatchUnset) last->runUnset = true;
        plan->numbers.push_back({const_cast<RValue*>(v), at});
    }
    // A text of known length; the next save will likely find it where it is.
    void TextStep(const RValue* v, size_t at)
    {
        Step(PATCH_TEXT, const_cast<RValue*>(v), v->pRefString, at, KnownTextBytes(v), v->pRefString->text);
        RefString_AddRef(v->pRefString);
        PlanTexts().push_back(v->pRefString);
    }

    // The ordinal of the saved instance of the id, or null.
    const int32_t* OrdinalOf(int32_t id)
    {
        if (saved) {
            saved->Finish();
            const std::vector<CInstance*>& kept = saved->kept;
            // An id met twice keeps its first ordinal.
            for (size_t k = 0; k < kept.size(); ++k)
                ordinals.FindOrInsert(static_cast<uint32_t>(kept[k]->m_id), static_cast<int32_t>(k));
            saved = nullptr;
        }
        return ordinals.Find(static_cast<uint32_t>(id));
    }

    // True when the object was written before (Seen) or is the instance
    // being written (Self); after New the caller writes the content. object:
    // the identity when it is an object.
    bool Reference(const void* identity, const ZBObjectBase* object = nullptr)
    {
        if (self && identity == static_cast<const void*>(self)) {
            out.Put<uint8_t>(REF_SELF);
            return true;
        }
        const int32_t* seen = Seen(identity, object);
        PutRef(seen ? REF_SEEN : REF_NEW, seen ? *seen : nextRef++);
        return seen != nullptr;
    }
    // The RefID of what was met before, or null with the next one entered.
    const int32_t* Seen(const void* identity, const ZBObjectBase* object)
    {
        if (object && object->m_tableSlot >= 0) return slotRefs.FindOrInsert(object->m_tableSlot, nextRef);
        return refIds.FindOrInsert(reinterpret_cast<uintptr_t>(identity), nextRef);
    }

    // A RefID header: its tag and the RefID.
    void PutRef(uint8_t tag, int32_t refId)
    {
        uint8_t* p = out.Room(5);
        p[0] = tag;
        memcpy(p + 1, &refId, 4);
        out.Advance(5);
    }

    // The notes are kept (the map still covers the block), and taken for
    // the members being written (those of the instance or of a struct it
    // holds).
    bool Mapped() const { return map != nullptr && map->usable; }
    bool Noting() const { return Mapped() && level <= 1; }

    // The members with a set value, in ascending variable id: their count,
    // then each name and value. Room for every member as a short name and a
    // value of the forms written here (a number, a short text, an array met
    // just before, a struct's header) is taken at once; w runs ahead of the
    // writer's size while the members are of that form.
    void Members(ZBObjectBase* o)
    {
        if (Noting()) NotedMembers<true>(o);
        else NotedMembers<false>(o);
    }
    // notes: the members' numbers and flags are noted.
    template <bool notes>
    void NotedMembers(ZBObjectBase* o)
    {
        constexpr size_t kShortMember = sizeof(StreamName::bytes) + 4 + kShortText;
        int32_t n = 0, count = 0;
        const ZBSlotEntry* members = o->m_slotMap ? o->m_slotMap->Sorted(&n) : nullptr;
        const size_t countAt = out.Size();
        // In locals: to the compiler a store through w could change them.
        const StreamName* shortNames = names;
        size_t shortCount = nameCount;
        uint8_t* w = out.Room(4 + static_cast<size_t>(n) * kShortMember) + 4;
        // The block and the notes in locals too; the block is taken again
        // wherever the room may have grown.
        [[maybe_unused]] const uint8_t* block = out.Data();
        [[maybe_unused]] RollbackWorldMap* const noted = map;
        [[maybe_unused]] const bool planned = notes && plan != nullptr;
        for (int32_t k = 0; k < n; ++k) {
            const RValue* v = members[k].record;
            if (v->kind == VALUE_UNSET) {
                if constexpr (notes)
                    if (planned) NumberStep(v, kPatchUnset);
                continue;
            }
            ++count;
            // A kept short name in one 16-byte move (its size minus one is
            // below 16; an unknown one's wraps round).
            const uint32_t at = static_cast<uint32_t>(members[k].id) - static_cast<uint32_t>(VARIABLE_ID_BASE);
            if (at < shortCount && shortNames[at].size - 1 < sizeof shortNames[at].bytes) {
                memcpy(w, shortNames[at].bytes, sizeof shortNames[at].bytes);
                w += shortNames[at].size;
            } else {
                out.AdvanceTo(w);
                LongName(members[k].id);
                shortNames = names;
                shortCount = nameCount;
                w = out.Room(kShortMember + static_cast<size_t>(n - k - 1) * kShortMember);
                block = out.Data();
            }
            const uint32_t kind = KindOf(v);
            const bool number = kind == VALUE_NUMBER || kind == VALUE_BOOL;
            if constexpr (notes) {
                Note(noted, v, number, static_cast<uint32_t>(w - block));
                if (planned && number) NumberStep(v, static_cast<uint32_t>(w - block));
            }
            if (number) {
                PutNumberAt(w, v);
                w += kNumberBytes;
                continue;
            }
            // A short text, an array met just before and a struct are
            // written here; any other value, and one nested too deep, by
            // Value.
            const bool deep = nesting >= ROLLBACK_STREAM_MAX_NESTING;
            if (kind == VALUE_STRING) {
                const size_t length = KnownTextBytes(v);
                if (length - 1 < kShortText) {
                    if constexpr (notes)
                        if (planned) TextStep(v, static_cast<size_t>(w - block));
                    w = PutKnownText(w, v, length);
                    continue;
                }
            } else if (kind == VALUE_ARRAY && !deep && v->pRefArray && ArrayIdentity(v->pRefArray) == lastArray) {
                if constexpr (notes)
                    if (planned)
                        Step(PATCH_ARRAY_SEEN, const_cast<RValue*>(v), lastArray, static_cast<size_t>(w - block), 0,
                             v->pRefArray);
                memcpy(w, &v->kind, 4);
                w[4] = REF_SEEN;
                memcpy(w + 5, &lastArrayRef, 4);
                w += 9;
                continue;
            } else if (kind == VALUE_STRUCT && !deep && v->pObj && v->pObj->m_kind == OBJECT_KIND_STRUCT) {
                // A struct as Object writes it: the kind words, the reference
                // header, and the content when it is new.
                ZBObjectBase* s = v->pObj;
                if constexpr (notes)
                    if (planned) {
                        structStep = plan->steps.size();
                        Step(PATCH_STRUCT, const_cast<RValue*>(v), s, static_cast<size_t>(w - block));
                    }
                const int32_t head[2] = {0, OBJECT_KIND_STRUCT};
                memcpy(w, &v->kind, 4);
                memcpy(w + 4, head, sizeof head);
                w += 4 + sizeof head;
                if (uint8_t* end = SmallStruct(v, s, w, static_cast<size_t>(n - k - 1) * kShortMember)) {
                    w = end;
                    continue;
                }
                out.AdvanceTo(w);
                ++nesting;
                if (!Reference(s, s)) StructContent(v, s);
                --nesting;
                w = out.Room(static_cast<size_t>(n - k - 1) * kShortMember);
                block = out.Data();
                // The content may have added names: the kept ones are taken
                // again.
                shortNames = names;
                shortCount = nameCount;
                continue;
            }
            out.AdvanceTo(w);
            Value(v);
            w = out.Room(static_cast<size_t>(n - k - 1) * kShortMember);
            block = out.Data();
            shortNames = names;
            shortCount = nameCount;
        }
        out.AdvanceTo(w);
        out.PatchAt<int32_t>(countAt, count);
    }

    // A struct of at most kSmallStruct numbers and bools with kept short
    // names, written at w as Reference and StructContent write it (its
    // reference, then when new its count and members), without leaving the
    // holder's loop: the end of it, or null and nothing written when the
    // struct is not of that form or the block lacks the bytes for it and the
    // room the holder's members after it take (rest).
    static constexpr int32_t kSmallStruct = 4;
    uint8_t* SmallStruct(const RValue* v, ZBObjectBase* s, uint8_t* w, size_t rest)
    {
        int32_t n = 0;
        const ZBSlotEntry* members = s->m_slotMap ? s->m_slotMap->Sorted(&n) : nullptr;
        if (members == nullptr || n > kSmallStruct ||
            !out.Holds(w, 5 + 4 + static_cast<size_t>(n) * (sizeof(StreamName::bytes) + kNumberBytes) + rest))
            return nullptr;
        for (int32_t k = 0; k < n; ++k) {
            const RValue* m = members[k].record;
            if (m->kind == VALUE_UNSET) continue;
            const uint32_t at = static_cast<uint32_t>(members[k].id) - static_cast<uint32_t>(VARIABLE_ID_BASE);
            if (!IsNumber(m) || at >= nameCount || names[at].size - 1 >= sizeof names[at].bytes) return nullptr;
        }
        const int32_t* seen = Seen(s, s);
        const int32_t refId = seen ? *seen : nextRef++;
        w[0] = seen ? REF_SEEN : REF_NEW;
        memcpy(w + 1, &refId, 4);
        w += 5;
        if (seen) return w;
        // The count and members, noted as StructContent and Members note
        // them.
        const bool mapped = Mapped();
        bool dirty = false;
        if (mapped) dirty = EnterMappedStruct(s);
        const bool notes = Noting();
        const bool planned = notes && plan != nullptr;
        uint8_t* const countAt = w;
        w += 4;
        int32_t count = 0;
        for (int32_t k = 0; k < n; ++k) {
            const RValue* m = members[k].record;
            if (m->kind == VALUE_UNSET) {
                if (planned) NumberStep(m, kPatchUnset);
                continue;
            }
            ++count;
            const StreamName& name = names[static_cast<uint32_t>(members[k].id) - VARIABLE_ID_BASE];
            memcpy(w, name.bytes, sizeof name.bytes);
            w += name.size;
            if (notes) Note(map, m, true, static_cast<uint32_t>(w - out.Data()));
            if (planned) NumberStep(m, static_cast<uint32_t>(w - out.Data()));
            PutNumberAt(w, m);
            w += kNumberBytes;
        }
        memcpy(countAt, &count, 4);
        if (mapped) LeaveMappedStruct(v, dirty);
        return w;
    }

    // A name not kept in 16 bytes; the kept names are taken again, as
    // finding this one may have added to them.
    void LongName(int32_t id)
    {
        const StreamName* name = RollbackStream_NameOf(id);
        if (name) {
            out.Put(name->text.c_str(), name->size);
        } else {
            // The table may name the id later: the stream is not patched.
            if (plan) plan->ok = false;
            out.PutString(RollbackStream_VariableName(id));
        }
        TakeNames();
    }
    void TakeNames()
    {
        names = g_RollbackStreamNames.named.data();
        nameCount = g_RollbackStreamNames.named.size();
    }

    // Notes member v (a number to be written at p or another value): a
    // number is a span; flags a load resets are noted.
    void Note(RollbackWorldMap* notes, const RValue* v, bool number, uint32_t start)
    {
        if (number)
            notes->spans.push_back({start, start + static_cast<uint32_t>(kNumberBytes), const_cast<RValue*>(v)});
        if (v->flags == PROP_DEFAULT) return;
        if (level == 0) notes->forced.push_back({FORCED_FLAGS, 0, const_cast<RValue*>(v)});
        else structDirty = true;
    }

    void Object(const RValue* v)
    {
        ZBObjectBase* o = v->pObj;
        if (map && (o == nullptr || o->m_kind != OBJECT_KIND_STRUCT)) map->usable = false;
        out.Put<int32_t>(o == nullptr ? 1 : 0);
        if (o == nullptr) return;
        out.Put<int32_t>(o->m_kind);
        if (o->m_kind == OBJECT_KIND_INSTANCE) {
            CInstance* i = static_cast<CInstance*>(o);
            out.Put<int32_t>(i == self ? -1 : i->m_id);
            out.Put<int32_t>(i->m_objectIndex);
            return;
        }
        if (Reference(o, o)) return;
        if (o->m_kind == OBJECT_KIND_STRUCT) return StructContent(v, o);
        switch (o->m_kind) {
        case OBJECT_KIND_METHOD: {
            CScriptRef* m = static_cast<CScriptRef*>(o);
            out.Put<int32_t>(Method_GetFunctionIndex(v));
            const bool bound = m->m_boundSelf.kind != VALUE_UNSET;
            out.Put<int32_t>(bound ? 1 : 0);
            if (bound) Value(&m->m_boundSelf);
            break;
        }
        // A curve, channel or point struct whose object has gone is written
        // as an empty one, so that the stream stays readable.
        case SEQKIND_CURVE: Curve(static_cast<const CAnimCurve*>(SequenceScript_FromValue(v, SEQKIND_CURVE))); break;
        case SEQKIND_CHANNEL:
            Channel(static_cast<const CAnimCurveChannel*>(SequenceScript_FromValue(v, SEQKIND_CHANNEL)));
            break;
        case SEQKIND_POINT: Point(static_cast<const CCurvePoint*>(SequenceScript_FromValue(v, SEQKIND_POINT))); break;
        default: break;
        }
        Members(o);
    }

    // A new struct's content: its members (through the map while it is
    // noted).
    void StructContent(const RValue* v, ZBObjectBase* o)
    {
        if (Mapped()) MappedStruct(v, o);
        else Members(o);
    }

    // A new struct while the map is noted: its members, one level down. Only
    // a plain struct held by a member of the instance keeps the map usable;
    // dirty: a load sets its class name even where nothing differs.
    void MappedStruct(const RValue* v, ZBObjectBase* o)
    {
        const bool dirty = EnterMappedStruct(o);
        Members(o);
        LeaveMappedStruct(v, dirty);
    }
    // Before the content, one level down: whether the class name is dirty.
    bool EnterMappedStruct(const ZBObjectBase* o)
    {
        const bool dirty = o->m_className != kLoadedStructClass;
        if (level > 0 || !RollbackStream_PlainStruct(o, objectPrototype)) map->usable = false;
        if (plan && level == 0 && structStep < plan->steps.size()) {
            plan->steps[structStep].content = true;
            plan->steps[structStep].stamp = o->m_slotIndex.Stamp();
        }
        structDirty = false;
        ++level;
        return dirty;
    }
    // After it: a struct still noted is refilled when its class name or a
    // member's flags would be set.
    void LeaveMappedStruct(const RValue* v, bool dirty)
    {
        --level;
        if (map->usable && (dirty || structDirty)) map->forced.push_back({FORCED_STRUCT, 0, const_cast<RValue*>(v)});
    }

    // A curve: name, channel count, asset flag, then its channels, each
    // without a reference header or members.
    void Curve(const CAnimCurve* c)
    {
        out.PutString(c && c->hasName ? c->name.c_str() : "");
        out.Put<int32_t>(c ? static_cast<int32_t>(c->channels.size()) : 0);
        out.Put<int32_t>(c && c->fromGameData ? 1 : 0);
        if (c == nullptr) return;
        for (const std::shared_ptr<CAnimCurveChannel>& channel : c->channels) Channel(channel.get());
    }

    // A channel: name, curve type, iterations, point count, then its points.
    void Channel(const CAnimCurveChannel* c)
    {
        out.PutString(c && c->hasName ? c->name.c_str() : "");
        uint8_t* p = out.Room(12);
        const int32_t head[3] = {c ? c->type : ANIMCURVE_LINEAR, c ? c->iterations : kNewChannelIterations,
                                 c ? static_cast<int32_t>(c->points.size()) : 0};
        memcpy(p, head, sizeof head);
        out.Advance(sizeof head);
        if (c == nullptr) return;
        for (const std::shared_ptr<CCurvePoint>& point : c->points) Point(point.get());
    }

    // A point: its six floats in order.
    void Point(const CCurvePoint* c)
    {
        const float f[6] = {c ? c->posx : 0, c ? c->value : 0, c ? c->inX : 0,
                            c ? c->inY : 0,  c ? c->outX : 0,  c ? c->outY : 0};
        out.Put(f, sizeof f);
    }

    // The step of a value Value writes at the stream's end; a value of
    // another form leaves the stream not to be patched.
    void PlanValue(const RValue* v, uint32_t kind)
    {
        const size_t at = out.Size();
        if (kind == VALUE_STRING && KnownTextBytes(v) != 0) TextStep(v, at);
        else if (kind == VALUE_UNDEFINED || kind == VALUE_NULL)
            Step(PATCH_KIND, const_cast<RValue*>(v), reinterpret_cast<const void*>(static_cast<uintptr_t>(v->kind)),
                 at);
        else if (kind == VALUE_ARRAY && v->pRefArray)
            Step(ArrayIdentity(v->pRefArray) == lastArray ? PATCH_ARRAY_SEEN : PATCH_ARRAY, const_cast<RValue*>(v),
                 ArrayIdentity(v->pRefArray), at, static_cast<size_t>(v->pRefArray->length), v->pRefArray);
        else plan->ok = false;
    }

    // An instance a struct value holds that the room no longer has (removed
    // after its destroy): its id names no instance.
    bool GoneInstance(const ZBObjectBase* o) const
    {
        if (o == nullptr || o->m_kind != OBJECT_KIND_INSTANCE || o == self) return false;
        const CInstance* i = static_cast<const CInstance*>(o);
        return Instance_FindById(i->m_id) != i;
    }

    void Value(const RValue* v)
    {
        const uint32_t kind = KindOf(v);
        const bool planned = plan != nullptr && planDepth == 0;
        if (planned) PlanValue(v, kind);
        if (kind == VALUE_REF) {
            const int32_t id = static_cast<int32_t>(v->v64 & 0xFFFFFFFF);
            const uint32_t type = static_cast<uint32_t>(v->bits >> 32);
            if (type != REFTYPE_INSTANCE) {
                // A list, map or asset is not saved with the state: its
                // reference stays as it is.
                out.Put<uint32_t>(kTypedRefWord);
                out.Put<uint32_t>(type);
                out.Put<int32_t>(id);
                return;
            }
            // Without saved instances the id is written as it is.
            const int32_t* ordinal = OrdinalOf(id);
            if (ordinals.Empty()) {
                out.Put<uint32_t>(v->kind);
                out.Put<int32_t>(id);
                return;
            }
            if (ordinal == nullptr) {
                out.Put<int32_t>(VALUE_UNDEFINED);
                return;
            }
            out.Put<uint32_t>(v->kind);
            out.Put<int32_t>(*ordinal);
            return;
        }
        switch (kind) {
        case VALUE_NUMBER:
        case VALUE_BOOL:
            PutNumberAt(out.Room(kNumberBytes), v);
            out.Advance(kNumberBytes);
            return;
        case VALUE_STRING: {
            // A record that knows its length gives the text without a search.
            const size_t n = KnownTextBytes(v);
            if (n == 0) {
                out.Put<uint32_t>(v->kind);
                out.PutString(RValue_GetText(v));
                return;
            }
            out.AdvanceTo(PutKnownText(out.Room(4 + n), v, n));
            return;
        }
        default: break;
        }
        if (kind == VALUE_STRUCT && GoneInstance(v->pObj)) {
            // A load finds no instance under its id and makes the value
            // undefined: so is it saved, as a reference to an unsaved
            // instance is, or a frame run again after a load would differ.
            out.Put<int32_t>(VALUE_UNDEFINED);
            return;
        }
        if ((kind == VALUE_ARRAY || kind == VALUE_STRUCT) && nesting >= ROLLBACK_STREAM_MAX_NESTING) {
            TooDeep();
            return;
        }
        out.Put<uint32_t>(v->kind);
        switch (kind) {
        case VALUE_ARRAY: {
            RefArray* a = v->pRefArray;
            if (a == nullptr) {
                PutRef(REF_UNREGISTERED, 0);
                return;
            }
            const void* identity = ArrayIdentity(a);
            if (identity == lastArray) {
                PutRef(REF_SEEN, lastArrayRef);
                return;
            }
            // The shared content is an object: it is met by its slot like
            // any other.
            if (Reference(identity, a->thing)) {
                if (planned) plan->steps.back().kind = PATCH_ARRAY_SEEN;
                return;
            }
            lastArray = identity;
            lastArrayRef = nextRef - 1;
            out.Put<int32_t>(a->length);
            ++level;
            ++planDepth;
            ++nesting;
            for (int32_t k = 0; k < a->length; ++k) {
                if (planned && !IsNumber(&a->items[k])) plan->ok = false;
                Value(&a->items[k]);
            }
            --nesting;
            --planDepth;
            --level;
            return;
        }
        case VALUE_PTR:
        case VALUE_INT64: out.Put<uint64_t>(v->bits); return;
        case VALUE_UNDEFINED:
        case VALUE_NULL: return;
        case VALUE_STRUCT:
            ++nesting;
            Object(v);
            --nesting;
            return;
        case VALUE_INT32: out.Put<int32_t>(v->v32); return;
        default:
            // Reported, and the state is still written: only the kind word
            // stands for the value. The reader knows the kinds of the value
            // layer it cannot carry; any other word makes it refuse the state.
            ErrorConsole_Output("Can't serialize RValue with kind=%u (%s).\n", v->kind, RValue_KindName(v));
            if (map) map->usable = false;
            if (kind != VALUE_VEC3 && kind != VALUE_VEC4 && kind != VALUE_VEC44 && kind != VALUE_ACCESSOR &&
                kind != VALUE_ITERATOR && kind != VALUE_UNSET)
                out.MarkUnreadable();
            return;
        }
    }

    // A value nested too deep for the reader: undefined in its place, and
    // no patch or load through the notes for this stream.
    void TooDeep()
    {
        if (!reportedDeep)
            ErrorConsole_Output("Rollback: values nested deeper than %d arrays and structs are saved as undefined.\n",
                                ROLLBACK_STREAM_MAX_NESTING);
        reportedDeep = true;
        out.Put<int32_t>(VALUE_UNDEFINED);
        if (map) map->usable = false;
        if (plan) plan->ok = false;
    }

    void Instance(CInstance* i)
    {
        self = i;
        // The fixed part, at most 242 bytes, through one reservation.
        const size_t fixedAt = out.Size();
        uint8_t* const start = out.Room(256);
        uint8_t* const p = PutFixedPart(start, i);
        const InstancePathTimeline* path = i->m_pathTimeline;
        out.Advance(static_cast<size_t>(p - start));
        if (plan) {
            RollbackPatchStep& step = Step(PATCH_FIXED, i, nullptr, fixedAt);
            step.stamp = i->m_slotIndex.Stamp();
            step.content = path != nullptr;
        }
        if (map) {
            // A load sets a path's fields whole (its position is clamped as
            // it is set). Members in direct slots or without a member map
            // are left to the whole load.
            if (path) map->forced.push_back({FORCED_FIXED, static_cast<uint32_t>(map->spans.size()), i});
            map->spans.push_back({static_cast<uint32_t>(fixedAt), static_cast<uint32_t>(out.Size()), i});
            if (!MembersMapped(i)) map->usable = false;
        }
        Members(i);
        self = nullptr;
    }
};

}  // namespace

RollbackWriter::~RollbackWriter() { RollbackBlock_Give(m_data); }

void RollbackWriter::Grow(size_t n)
{
    size_t capacity = m_capacity * 2 > 4096 ? m_capacity * 2 : 4096;
    if (capacity < m_size + n) capacity = m_size + n;
    uint64_t mark = 0;
    uint8_t* data = static_cast<uint8_t*>(RollbackBlock_TakeMarked(capacity, &mark));
    if (data == nullptr) throw std::bad_alloc();
    if (m_size) memcpy(data, m_data, m_size);
    RollbackBlock_Give(m_data);
    m_data = data;
    m_capacity = RollbackBlock_Capacity(data);
    // Bytes copied over the block's own: what its mark spoke of is gone.
    m_mark = m_size ? 0 : mark;
}

uint64_t RollbackWriter::TakeMark()
{
    const uint64_t mark = m_mark;
    SetMark(0);
    return mark;
}

void RollbackWriter::SetMark(uint64_t mark)
{
    m_mark = mark;
    RollbackBlock_SetMark(m_data, mark);
}

uint8_t* RollbackWriter::Detach()
{
    if (m_data == nullptr) Grow(1);
    uint8_t* data = m_data;
    m_data = nullptr;
    m_size = m_capacity = 0;
    m_mark = 0;
    return data;
}

void RollbackWriter::PutString(const char* text)
{
    const size_t n = text ? strlen(text) : 0;
    uint8_t* p = Room(n + 1);
    if (n) memcpy(p, text, n);
    p[n] = 0;
    m_size += n + 1;
}

namespace {

CInstance* FirstInRoom() { return g_RunRoom ? g_RunRoom->m_active.first : nullptr; }

// A managed instance whose activation changed in this step and that has not
// moved to its list yet.
bool ManagedActivationPending()
{
    for (CInstance* i : g_ActivationChangeList)
        if (i->m_instanceFlags & INSTANCE_MANAGED) return true;
    return false;
}

// The notes taken afresh for an instance block from start (none for a state
// that is only compared); their block is set once the stream is handed over.
// Unnoted, the spans stay with the plan they are of, unread while the notes
// are unusable: the sync test compares every other state and notes the next,
// which then need not copy the plan's spans again.
void BeginNotes(RollbackWorldMap& map, bool noted, size_t start)
{
    map.block = nullptr;
    map.diffedWith = nullptr;
    map.differencesSet = false;
    map.usable = noted;
    map.forced.clear();
    if (!noted) return;
    map.spans.clear();
    map.spansPlan = 0;
    map.blockStart = start;
}

// After the block, which ends at end: the notes' instances, and the
// saved-instance list (count, then the ids) and count.
void EndBlock(RollbackWorldMap& map, bool noted, size_t end, const SavedWalk& walk, std::vector<int32_t>* list,
              int32_t* count)
{
    const std::vector<CInstance*>& kept = walk.kept;
    map.blockEnd = end;
    if (noted) map.instances = kept;
    map.allSaved = noted && walk.managed == kept.size();
    list->resize(kept.size() + 1);
    (*list)[0] = static_cast<int32_t>(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) (*list)[k + 1] = kept[k]->m_id;
    if (noted) map.ids.assign(list->begin() + 1, list->end());
    *count = static_cast<int32_t>(kept.size());
}

// The same for a block written or compared by a plan's steps, which found
// the saved instances to be the plan's, carrying its ids.
void EndPlannedBlock(RollbackWorldMap& map, bool noted, size_t end, const SavedWalk& walk,
                     const RollbackPatchPlan& plan, std::vector<int32_t>* list, int32_t* count)
{
    const size_t n = plan.ids.size();
    map.blockEnd = end;
    if (noted) {
        map.instances = plan.instances;
        map.ids = plan.ids;
    }
    map.allSaved = noted && walk.managed == n;
    list->resize(n + 1);
    (*list)[0] = static_cast<int32_t>(n);
    if (n > 0) memcpy(list->data() + 1, plan.ids.data(), n * sizeof(int32_t));
    *count = static_cast<int32_t>(n);
}

}  // namespace

std::vector<CInstance*> Rollback_SavedInstances()
{
    std::vector<CInstance*> kept;
    SavedWalk{kept, FirstInRoom()}.Finish();
    return kept;
}

namespace {

void ReleasePlanTexts()
{
    std::vector<RefString*>& texts = PlanTexts();
    for (RefString* r : texts) RefString_Release(r);
    texts.clear();
}

}  // namespace

bool Rollback_SerialiseInstances(RollbackWriter& out, std::vector<int32_t>* list, int32_t* count, bool noted)
{
    // A state is saved every frame: the list and tables are kept from one to
    // the next.
    static std::vector<CInstance*> kept;
    kept.clear();
    SavedWalk walk{kept, FirstInRoom()};
    // The block's bytes are written anew: what they held is gone.
    out.TakeMark();
    RollbackStream_CheckNames();
    static RollbackKeyIndex refIds, ordinals;
    static RollbackSlotRefs slotRefs;
    refIds.Clear();
    slotRefs.Clear();
    ordinals.Clear();
    Serializer s{out, refIds, slotRefs, ordinals, &walk};
    s.TakeNames();
    RollbackPatchPlan& plan = g_RollbackPatchPlan;
    // What the next state is patched from is planned with the notes for a
    // load over this one: the writer's own when noted (a state the sync test
    // loads over), else notes only the plan keeps.
    static RollbackWorldMap planNotes;
    RollbackWorldMap& map = noted ? g_RollbackWorldMap : planNotes;
    BeginNotes(g_RollbackWorldMap, noted, out.Size());
    BeginNotes(map, true, out.Size());
    s.map = &map;
    s.objectPrototype = Struct_GetObjectPrototype();
    plan.valid = false;
    plan.ok = true;
    ReleasePlanTexts();
    plan.steps.clear();
    plan.numbers.clear();
    s.plan = &plan;
    s_lastBlockPlan = 0;
    // The count, known once the walk is over.
    const size_t countAt = out.Size();
    out.Put<int32_t>(0);
    for (size_t k = 0; k < kept.size() || walk.Next(); ++k) {
        // The member map of the next instance in the list is asked for
        // early: writing its members would otherwise wait for it.
        if (walk.at) __builtin_prefetch(walk.at->m_slotMap);
        s.Instance(kept[k]);
    }
    out.PatchAt<int32_t>(countAt, static_cast<int32_t>(kept.size()));
    // The notes and the plan assume every saved instance stays on the active
    // list: with a deactivated one (or one about to move) the next state is
    // written and a load over this one read whole.
    if (!walk.NoneInactive() || ManagedActivationPending()) map.usable = g_RollbackWorldMap.usable = false;
    EndBlock(g_RollbackWorldMap, noted, out.Size(), walk, list, count);
    if (&map != &g_RollbackWorldMap) map.blockEnd = out.Size();
    if (map.usable && plan.ok && out.Readable()) {
        // What the next state is patched from.
        plan.valid = true;
        s_lastBlockPlan = ++plan.serial;
        plan.generation = g_RollbackStreamNames.generation;
        plan.room = g_RunRoom;
        plan.objectPrototype = s.objectPrototype;
        plan.blockStart = map.blockStart;
        plan.managed = walk.managed;
        plan.active = g_RunRoom ? g_RunRoom->m_active : RoomInstanceList{};
        plan.bytes.assign(out.Data() + map.blockStart, out.Data() + map.blockEnd);
        plan.spans = map.spans;
        map.spansPlan = plan.serial;
        plan.ids.assign(list->begin() + 1, list->end());
        plan.instances.clear();
        for (const RollbackPatchStep& step : plan.steps)
            if (step.kind == PATCH_FIXED) plan.instances.push_back(static_cast<CInstance*>(step.target));
        plan.numbers.insert(plan.numbers.end(), kNumbersAhead, RollbackPatchNumber{&s_pastTheRuns, kPatchUnset});
    } else {
        ReleasePlanTexts();
    }
    return true;
}

namespace {

// What the steps do: write the state over a copy of the plan's block (and
// take the notes for a load), the same while finding the spans in which an
// earlier block of the plan differs from the one written, compare it with a
// block written from the plan, reading the block only, or take the notes and
// find the spans in which such a block differs from it (reading the block
// only).
enum class StepMode { WRITE, WRITE_NOTED, WRITE_DIFFED, MATCH, DIFF };

// The 12 bytes of a number or bool at p are those of v.
inline bool SameNumberAt(const uint8_t* p, const RValue* v)
{
    uint32_t kind;
    uint64_t bits;
    memcpy(&kind, p, 4);
    memcpy(&bits, p + 4, 8);
    return kind == v->kind && bits == v->bits;
}
inline bool SameKindAt(const uint8_t* p, const RValue* v) { return memcmp(p, &v->kind, 4) == 0; }

// Where a comparison of a block with the room puts the spans in which they
// differ; written with an earlier block of the plan (earlier, the stream
// from its start), the spans in which that one differs from the block
// written, and whether it differs anywhere else (other).
struct SpanDiff {
    uint32_t* found = nullptr;
    const uint8_t* earlier = nullptr;
    bool other = false;
};

// Sets the room back from a block being written over the plan's block
// (data) where the values of an earlier one were set as the steps went,
// unless the steps end with the patch (patched): every span up to where
// they got (reached), each written before it was set (a span set to the
// value it had changes nothing), the fixed parts off a path.
struct SetBackSpans {
    const bool& patched;
    const uint32_t& reached;
    const RollbackPatchPlan& plan;
    const uint8_t* data;
    ~SetBackSpans()
    {
        if (patched) return;
        for (uint32_t e = 0; e < reached; ++e) {
            const RollbackSpanEntry& s = plan.spans[e];
            if (s.end - s.start == kNumberBytes) {
                RValue* m = static_cast<RValue*>(s.target);
                memcpy(&m->kind, data + s.start, 4);
                memcpy(&m->bits, data + s.start + 4, 8);
            } else if (static_cast<CInstance*>(s.target)->m_pathTimeline == nullptr) {
                Rollback_SetFixedFields(static_cast<CInstance*>(s.target), data + s.start);
            }
        }
    }
};
struct NoSetBack {
    template <typename... T>
    explicit NoSetBack(const T&...)
    {
    }
};

// Runs the plan's steps over the block at data (the instance block from the
// plan's blockStart on), counting the saved instances met on walk (which
// are then the plan's instances, in order, when the steps hold): written, it is first a copy of the plan's block,
// and when noted (or compared) the notes a full save would take go from
// forced on (room for two a step and one a number); matched, each value is
// compared with the block's bytes where the plan puts it, and compared, the
// spans whose bytes differ go to diff. The end of the notes, or
// null at the first step whose form no longer holds or (matched) whose bytes
// differ. held: written, the block holds a patch of this plan already
// (the plan's bytes but where the steps write), which is not copied again.
// Written and diffed, each value written is compared with the earlier
// block's bytes there (diff->earlier); setEarlier, the room's numbers and
// fixed parts are instead set to the earlier ones as they are written (no
// span entered: comparing them costs more than setting them), and set back
// from the bytes written when the steps end without the patch; the other
// values are still compared (diff->other). The flags of the instance's
// members are then set as the load sets them, not noted (and not set back:
// the load after sets them whatever it reads).
template <StepMode mode, bool setEarlier = false>
RollbackForcedEntry* ApplySteps(const RollbackPatchPlan& plan, uint8_t* data, SavedWalk& walk,
                                RollbackForcedEntry* forced, SpanDiff* diff = nullptr, bool held = false)
{
    constexpr bool diffed = mode == StepMode::WRITE_DIFFED;
    constexpr bool noted = mode == StepMode::WRITE_NOTED || mode == StepMode::DIFF || diffed;
    constexpr bool match = mode == StepMode::MATCH;
    constexpr bool compared = mode == StepMode::DIFF;
    uint32_t span = 0;
    size_t instance = 0;
    const RollbackPatchStep* const steps = plan.steps.data();
    const RollbackPatchStep* const stepsEnd = steps + plan.steps.size();
    const RollbackPatchNumber* const numbers = plan.numbers.data();
    // Compared, a fixed part is compared in the widest moves the processor
    // has.
#if defined(ROLLBACK_WIDE_COMPARE)
    const bool wide = (match || compared) && Rollback_VectorBytes() >= 32;
    auto sameFixed = [wide](const uint8_t* at, CInstance* i) {
        return wide ? SameFixedPartWide(at, i) : SameFixedPart(at, i);
    };
#else
    auto sameFixed = [](const uint8_t* at, CInstance* i) { return SameFixedPart(at, i); };
#endif
    if constexpr (!match && !compared)
        if (!held) RollbackBlock_Copy(data + plan.blockStart, plan.bytes.data(), plan.bytes.size());
    uint32_t* found = compared || diffed ? diff->found : nullptr;
    const uint8_t* const earlier = diffed ? diff->earlier : nullptr;
    // Written and diffed: the bits in which the earlier block's words
    // outside the spans differ from those written, and the fixed part
    // written last, whose span is entered at slot until its bytes are
    // compared.
    uint32_t otherBits = 0;
    uint32_t* fixedSlot = nullptr;
    CInstance* fixedInstance = nullptr;
    size_t fixedAt = 0, fixedLength = 0;
    // Set to the earlier one, the fixed part of an instance off a path (the
    // load reads those on one again whatever differs): false when that would
    // change more than its fields.
    auto setFixed = [](CInstance* i, const uint8_t* p) {
        if constexpr (setEarlier)
            if (i->m_pathTimeline == nullptr) return Rollback_SetFixedFields(i, p);
        (void)i, (void)p;
        return true;
    };
    auto settleFixed = [&] {
        if (fixedSlot == nullptr) return true;
        if (memcmp(data + fixedAt, earlier + fixedAt, fixedLength) == 0) {
            memmove(fixedSlot, fixedSlot + 1, static_cast<size_t>(found - fixedSlot - 1) * sizeof *found);
            --found;
        } else if (!setFixed(fixedInstance, earlier + fixedAt)) {
            return false;
        }
        fixedSlot = nullptr;
        return true;
    };
    // What the room was set to from the earlier block goes back to the
    // bytes written unless the steps end with the patch.
    bool patched = false;
    std::conditional_t<setEarlier, SetBackSpans, NoSetBack> setBack{patched, span, plan, data};
    // The struct whose members the steps are at, and whether a load is
    // noted to refill it (its class name or a member's flags).
    RValue* holder = nullptr;
    bool refilled = false;
    auto flags = [&](bool inner, RValue* v) {
        if (!noted || v->flags == PROP_DEFAULT) return;
        // Set as the load after would set them, while the record is at hand.
        if (setEarlier && !inner) {
            v->flags = PROP_DEFAULT;
            return;
        }
        if (!inner) {
            *forced++ = {FORCED_FLAGS, 0, v};
        } else if (!refilled) {
            // Nothing else is noted while a struct's members are written.
            *forced++ = {FORCED_STRUCT, 0, holder};
            refilled = true;
        }
    };
    // A number, and the kind word of a value of another form, written or
    // compared.
    auto number = [](uint8_t* at, const RValue* v) {
        if constexpr (match || compared) return SameNumberAt(at, v);
        PutNumberAt(at, v);
        return true;
    };
    auto kindWord = [&](uint8_t* at, const RValue* v) {
        if constexpr (match || compared) return SameKindAt(at, v);
        memcpy(at, &v->kind, 4);
        if constexpr (diffed) {
            uint32_t was;
            memcpy(&was, earlier + (at - data), 4);
            otherBits |= was ^ v->kind;
        }
        return true;
    };
    // The next n entries of the list of numbers, a run (inner: of a struct's
    // members; unset: an unset member among them); false at the first whose
    // form no longer holds or (matched) whose bytes differ.
    const RollbackPatchNumber* next = numbers;
    auto numberRun = [&](uint32_t n, bool inner, auto unset) {
        const RollbackPatchNumber* e = next;
        next += n;
        for (const RollbackPatchNumber* const end = next; e != end; ++e) {
            if constexpr (!match && !diffed) __builtin_prefetch(e[kNumbersAhead].record);
            RValue* const m = e->record;
            if constexpr (decltype(unset)::value) {
                if (e->at == kPatchUnset) {
                    if (m->kind != VALUE_UNSET) return false;
                    continue;
                }
            }
            if constexpr (match) {
                // The block holds a number's kind word there (the plan
                // writes only numbers and bools at a run's entries): the
                // same word is a number or bool of that kind.
                if (!SameNumberAt(data + e->at, m)) return false;
                ++span;
                continue;
            }
            // The record's words in locals: to the compiler the stores into
            // the block and the notes could change them, and the earlier
            // block's bytes.
            const uint32_t kind = m->kind;
            const uint64_t bits = m->bits;
            if ((kind & KIND_MASK) != VALUE_NUMBER && (kind & KIND_MASK) != VALUE_BOOL) return false;
            // Set to the earlier state, a member of the instance takes the
            // flags the load gives it: stored, not tested first.
            if (setEarlier && !inner) m->flags = PROP_DEFAULT;
            else flags(inner, m);
            if constexpr (compared) {
                // A number that differs is still a number or bool.
                if (!SameNumberAt(data + e->at, m)) {
                    uint32_t word;
                    memcpy(&word, data + e->at, 4);
                    if ((word & KIND_MASK) != VALUE_NUMBER && (word & KIND_MASK) != VALUE_BOOL) return false;
                    *found++ = span;
                }
            } else {
                uint8_t* const to = data + e->at;
                if constexpr (diffed) {
                    // The earlier number, the same when it did not change
                    // (the plan puts a number or bool there in every block).
                    uint32_t was;
                    uint64_t wasBits;
                    memcpy(&was, earlier + e->at, 4);
                    memcpy(&wasBits, earlier + e->at + 4, 8);
                    memcpy(to, &kind, 4);
                    memcpy(to + 4, &bits, 8);
                    if constexpr (setEarlier) {
                        // Set whether it changed or not: the load after
                        // looks for no span, so none is entered.
                        m->kind = was;
                        m->bits = wasBits;
                    } else {
                        // Without a branch: whether a number changed is
                        // mostly not to be foretold.
                        *found = span;
                        found += (was != kind) | (wasBits != bits);
                    }
                } else {
                    memcpy(to, &kind, 4);
                    memcpy(to + 4, &bits, 8);
                }
            }
            ++span;
        }
        return true;
    };
    // The records a number run reads are asked for early (the list goes on
    // past its last run), but not by a comparison nor by the save a load of
    // the earlier state follows (the sync test's): each comes right after
    // the frame that wrote them, which left their lines in the cache, and
    // the asking only costs instructions there (another save comes after a
    // checksum and other work). The steps' own objects are
    // not: the frame just run has mostly left them in the cache, and asking
    // for every line of each instance and struct ahead costs more than the
    // waits it saves.
    // The steps are walked by pointer: an index and a count beside it were
    // kept on the stack, read and written again at every step.
    for (const RollbackPatchStep* it = steps; it != stepsEnd; ++it) {
        const RollbackPatchStep& step = *it;
        uint8_t* const p = data + step.at;
        RValue* const v = static_cast<RValue*>(step.target);
        switch (step.kind) {
        case PATCH_FIXED: {
            // The next saved instance in the room, before anything of it is
            // read.
            if (!walk.NextCounted() || walk.last != step.target || walk.last->m_id != plan.ids[instance++])
                return nullptr;
            // Its members are still mapped as when the plan was made (which
            // takes only such instances): a live instance keeps its map, no
            // direct slots and being extensible, and its member index the
            // stamp it had while it holds the same records. Those fields
            // lie in lines of the instance that nothing else here reads.
            CInstance* i = static_cast<CInstance*>(step.target);
            if ((i->m_pathTimeline != nullptr) != step.content || i->m_slotIndex.Stamp() != step.stamp) return nullptr;
            if (noted && step.content) *forced++ = {FORCED_FIXED, span, i};
            if constexpr (match) {
                if (!sameFixed(p, i)) return nullptr;
            } else if constexpr (compared) {
                if (!sameFixed(p, i)) *found++ = span;
            } else {
                PatchFixedPart(p, i);
                // Set to the earlier part, whatever differs: the load after
                // looks for no span.
                if constexpr (setEarlier) {
                    if (!setFixed(i, earlier + step.at)) return nullptr;
                    ++span;
                    break;
                }
                // An instance that moves differs from the earlier part in
                // its first motion fields, compared with the instance's
                // (which the part holds now). Else its bytes are compared
                // with the earlier ones once the next fixed part is reached:
                // bytes just stored are read back slowly while the stores
                // are under way. Its span is entered meanwhile and taken out
                // again when they match.
                if constexpr (diffed) {
                    if (MotionDiffers(earlier + step.at, i)) {
                        if (!setFixed(i, earlier + step.at)) return nullptr;
                        *found++ = span;
                        ++span;
                        break;
                    }
                    if (!settleFixed()) return nullptr;
                    fixedSlot = found;
                    fixedInstance = i;
                    fixedAt = step.at;
                    fixedLength = sizeof(RollbackFixedPart) + (step.content ? kPathFields : 0) + kFixedTail;
                    *found++ = span;
                }
            }
            ++span;
            break;
        }
        case PATCH_NUMBERS: break;
        case PATCH_TEXT:
            // The same text as before: the plan's record, which the plan
            // holds (a text is never changed in place, and the block holds
            // the plan's bytes there: copied, compared or, matched, written
            // by a patch of this plan), else one as long with the same bytes
            // up to and with the terminator the stream holds.
            if (KindOf(v) != VALUE_STRING ||
                (v->pRefString != step.identity && !SameKnownText(v->pRefString, p + 4, step.n)))
                return nullptr;
            flags(step.inner, v);
            if (!kindWord(p, v)) return nullptr;
            break;
        case PATCH_KIND:
            if (v->kind != static_cast<uint32_t>(reinterpret_cast<uintptr_t>(step.identity))) return nullptr;
            flags(step.inner, v);
            break;
        case PATCH_ARRAY_SEEN:
        case PATCH_ARRAY: {
            const RefArray* a = v->pRefArray;
            if (KindOf(v) != VALUE_ARRAY || a == nullptr || ArrayIdentity(a) != step.identity) return nullptr;
            flags(step.inner, v);
            if (!kindWord(p, v)) return nullptr;
            if (step.kind == PATCH_ARRAY_SEEN) break;
            // The kind word, the reference header and the length, then
            // the numbers.
            if (a->length != static_cast<int32_t>(step.n)) return nullptr;
            uint8_t* item = p + 4 + 5 + 4;
            for (int32_t e = 0; e < a->length; ++e, item += kNumberBytes) {
                if (!IsNumber(&a->items[e]) || !number(item, &a->items[e])) return nullptr;
                // An array's numbers are no spans: one that differs leaves
                // the earlier block to be compared whole.
                if constexpr (diffed)
                    if (!SameNumberAt(earlier + (item - data), &a->items[e])) otherBits = 1;
            }
            break;
        }
        case PATCH_STRUCT: {
            if (KindOf(v) != VALUE_STRUCT || v->pObj != step.identity) return nullptr;
            flags(step.inner, v);
            const ZBObjectBase* o = v->pObj;
            if (step.content) {
                if (o->m_slotIndex.Stamp() != step.stamp || !RollbackStream_PlainStructClass(o, plan.objectPrototype))
                    return nullptr;
                holder = v;
                refilled = o->m_className != kLoadedStructClass;
                if (noted && refilled) *forced++ = {FORCED_STRUCT, 0, v};
            }
            if (!kindWord(p, v)) return nullptr;
            break;
        }
        // The field's last value; it has no other (so that the switch is
        // a table without a bounds test).
        case PATCH_KINDS: return nullptr;
        default: __builtin_unreachable();
        }
        // The numbers after the step, in a loop of their own; most runs
        // hold no unset member, and their loop looks for none.
        if (step.run && !(step.runUnset ? numberRun(step.n, step.runInner, std::true_type{})
                                        : numberRun(step.n, step.runInner, std::false_type{})))
            return nullptr;
    }
    if constexpr (diffed) {
        if (!settleFixed()) return nullptr;
        diff->other = otherBits != 0;
    }
    if (found) diff->found = found;
    walk.FinishCounted();
    patched = walk.counted == plan.ids.size() && walk.counted == plan.instances.size() && walk.managed == plan.managed;
    return patched ? forced : nullptr;
}

// The plan is of the running room and of the name table and object
// prototype as they are, for an instance block from blockStart; the room's
// list has the ends and count it had (else an instance came or went, which
// the steps would find only at its place).
bool PlanHolds(const RollbackPatchPlan& plan, size_t blockStart)
{
    const RoomInstanceList* active = g_RunRoom ? &g_RunRoom->m_active : nullptr;
    return plan.valid && blockStart == plan.blockStart && plan.room == g_RunRoom && active &&
           active->first == plan.active.first && active->last == plan.active.last &&
           active->count == plan.active.count && plan.generation == Code_Variable_TableGeneration() &&
           plan.objectPrototype == Struct_GetObjectPrototype() && !ManagedActivationPending();
}

}  // namespace

uint32_t Rollback_LastBlockPlan() { return g_RollbackPatchPlan.valid ? s_lastBlockPlan : 0; }

size_t Rollback_InstancesMatch(uint32_t blockPlan, const uint8_t* bytes, size_t length, size_t at, const int32_t* list,
                               int32_t listBytes)
{
    const RollbackPatchPlan& plan = g_RollbackPatchPlan;
    if (blockPlan == 0 || blockPlan != plan.serial || !PlanHolds(plan, at) || bytes == nullptr ||
        length < at + plan.bytes.size() || list == nullptr ||
        listBytes != static_cast<int32_t>((plan.ids.size() + 1) * 4))
        return 0;
    static std::vector<CInstance*> kept;
    kept.clear();
    SavedWalk walk{kept, FirstInRoom()};
    RollbackForcedEntry none;
    // Read only: the steps compare, they write nothing.
    if (ApplySteps<StepMode::MATCH>(plan, const_cast<uint8_t*>(bytes), walk, &none) == nullptr) return 0;
    // The saved instances are the plan's, carrying its ids.
    if (list[0] != static_cast<int32_t>(plan.ids.size()) ||
        (!plan.ids.empty() && memcmp(list + 1, plan.ids.data(), plan.ids.size() * 4) != 0))
        return 0;
    // The notes of a state only compared: none.
    const size_t end = plan.blockStart + plan.bytes.size();
    BeginNotes(g_RollbackWorldMap, false, plan.blockStart);
    g_RollbackWorldMap.blockEnd = end;
    g_RollbackWorldMap.allSaved = false;
    return end;
}

namespace {

// Notes for an instance block of the plan taken afresh, holding the plan's
// spans (kept when they hold them already instead of a copy).
void BeginPlanNotes(RollbackWorldMap& map, bool noted, const RollbackPatchPlan& plan)
{
    std::vector<RollbackSpanEntry> spans;
    const bool held = noted && map.spansPlan == plan.serial;
    if (held) spans.swap(map.spans);
    BeginNotes(map, noted, plan.blockStart);
    if (!noted) return;
    if (held) map.spans.swap(spans);
    else map.spans = plan.spans;
    map.spansPlan = plan.serial;
}

// The mark of a block that holds a patch of the plan (never 0).
uint64_t PatchMark(const RollbackPatchPlan& plan) { return (uint64_t{1} << 32) | plan.serial; }

// Room for the notes ApplySteps takes (two a step and one a number).
RollbackForcedEntry* ForcedRoom(const RollbackPatchPlan& plan)
{
    static std::vector<RollbackForcedEntry> forced;
    const size_t room = 2 * plan.steps.size() + plan.numbers.size() + 1;
    if (forced.size() < room) forced.resize(room);
    return forced.data();
}

}  // namespace

bool Rollback_DiffInstances(const uint8_t* bytes, size_t length, size_t at, std::vector<int32_t>* list, int32_t* count,
                            RollbackWorldMap* notes)
{
    const RollbackPatchPlan& plan = g_RollbackPatchPlan;
    if (!PlanHolds(plan, at) || bytes == nullptr || length < at + plan.bytes.size()) return false;
    RollbackWorldMap& map = *notes;
    BeginPlanNotes(map, true, plan);
    map.blockEnd = plan.blockStart + plan.bytes.size();
    // Outside the spans the block holds the plan's bytes, the spans are of
    // their forms.
    static std::vector<uint32_t> fromPlan;
    if (!RollbackMap_Differences(bytes, plan.bytes.data() - plan.blockStart, map, &fromPlan)) {
        map.usable = false;
        return false;
    }
    static std::vector<CInstance*> kept;
    kept.clear();
    SavedWalk walk{kept, FirstInRoom()};
    static std::vector<uint32_t> differences;
    differences.resize(plan.spans.size());
    SpanDiff diff;
    diff.found = differences.data();
    RollbackForcedEntry* const forced = ForcedRoom(plan);
    // Read only: the steps compare, they write nothing.
    const RollbackForcedEntry* const end =
        ApplySteps<StepMode::DIFF>(plan, const_cast<uint8_t*>(bytes), walk, forced, &diff);
    if (end == nullptr) {
        map.usable = false;
        return false;
    }
    map.forced.assign(static_cast<const RollbackForcedEntry*>(forced), end);
    differences.resize(static_cast<size_t>(diff.found - differences.data()));
    map.differences.swap(differences);
    map.diffedWith = bytes;
    EndPlannedBlock(map, true, map.blockEnd, walk, plan, list, count);
    return true;
}

bool Rollback_PatchInstances(RollbackWriter& out, std::vector<int32_t>* list, int32_t* count, bool noted)
{
    const RollbackPatchPlan& plan = g_RollbackPatchPlan;
    if (!PlanHolds(plan, out.Size())) return false;
    // The saved instances are checked to be the plan's as the steps reach
    // them (and are then the plan's).
    static std::vector<CInstance*> kept;
    kept.clear();
    SavedWalk walk{kept, FirstInRoom()};
    RollbackForcedEntry* const forced = ForcedRoom(plan);
    uint8_t* const data = out.Room(plan.bytes.size()) - plan.blockStart;
    // A recycled block that held a patch of this plan needs only the steps.
    const bool held = out.TakeMark() == PatchMark(plan);
    const RollbackForcedEntry* const end =
        noted ? ApplySteps<StepMode::WRITE_NOTED>(plan, data, walk, forced, nullptr, held)
              : ApplySteps<StepMode::WRITE>(plan, data, walk, forced, nullptr, held);
    if (end == nullptr) return false;
    out.Advance(plan.bytes.size());
    out.SetMark(PatchMark(plan));
    s_lastBlockPlan = plan.serial;
    // The notes a full save would have taken.
    RollbackWorldMap& map = g_RollbackWorldMap;
    BeginPlanNotes(map, noted, plan);
    if (noted) {
        map.forced.assign(static_cast<const RollbackForcedEntry*>(forced), end);
    }
    EndPlannedBlock(map, noted, out.Size(), walk, plan, list, count);
    return true;
}

void Rollback_WriteSingleValue(RollbackWriter& out, const RValue* value)
{
    RollbackStream_CheckNames();
    RollbackKeyIndex refIds, ordinals;
    static RollbackSlotRefs slotRefs;
    slotRefs.Clear();
    Serializer s{out, refIds, slotRefs, ordinals};
    s.TakeNames();
    s.Value(value);
}

// A function of its own, after the others: written into the patch beside its
// other modes, the diffed steps left the patch's loops laid out so that a
// patch without notes (every save outside the sync test) ran slower.
bool Rollback_PatchInstancesOver(RollbackWriter& out, std::vector<int32_t>* list, int32_t* count,
                                 const uint8_t* earlier, size_t earlierLength, bool setEarlier)
{
    const RollbackPatchPlan& plan = g_RollbackPatchPlan;
    if (!PlanHolds(plan, out.Size())) return false;
    if (earlier == nullptr || earlierLength < plan.blockStart + plan.bytes.size())
        return Rollback_PatchInstances(out, list, count, true);
    static std::vector<CInstance*> kept;
    kept.clear();
    SavedWalk walk{kept, FirstInRoom()};
    RollbackForcedEntry* const forced = ForcedRoom(plan);
    uint8_t* const data = out.Room(plan.bytes.size()) - plan.blockStart;
    const bool held = out.TakeMark() == PatchMark(plan);
    // The spans in which the earlier block differs from this one are found
    // as the values are written, where a load of it over this state would
    // otherwise compare the two blocks whole (none when they are set).
    static std::vector<uint32_t> differences;
    differences.resize(setEarlier ? 0 : plan.spans.size());
    SpanDiff diff;
    diff.found = differences.data();
    diff.earlier = earlier;
    const RollbackForcedEntry* const end =
        setEarlier ? ApplySteps<StepMode::WRITE_DIFFED, true>(plan, data, walk, forced, &diff, held)
                   : ApplySteps<StepMode::WRITE_DIFFED>(plan, data, walk, forced, &diff, held);
    if (end == nullptr) return false;
    out.Advance(plan.bytes.size());
    out.SetMark(PatchMark(plan));
    s_lastBlockPlan = plan.serial;
    // The notes a full save would have taken, and the spans found.
    RollbackWorldMap& map = g_RollbackWorldMap;
    BeginPlanNotes(map, true, plan);
    map.forced.assign(static_cast<const RollbackForcedEntry*>(forced), end);
    if (!diff.other) {
        differences.resize(static_cast<size_t>(diff.found - differences.data()));
        map.differences.swap(differences);
        map.diffedWith = earlier;
        map.differencesSet = setEarlier;
    }
    EndPlannedBlock(map, true, out.Size(), walk, plan, list, count);
    return true;
}
