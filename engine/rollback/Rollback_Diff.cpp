/*
 * Compares two serialised game states, a base and a rollback one, and prints to the console where
 * they differ. The raw bytes and the header come first; then both states are read back into
 * detached instances, which are paired by their place in the lists and compared field by field.
 * Variables are walked recursively through structs, arrays, bound selves and animation curves,
 * with a path string naming the place and one set of visited slots that ends cycles and notices
 * differing sharing. The result is printed text alone, and both instance lists are freed at the
 * end.
 */
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "animation/AnimCurve.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/VM_Trunc.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "platform/Console.h"
#include "rollback/Rollback_State.h"
#include "rollback/Rollback_Stream.h"

namespace {

// One report: the value slots compared so far (both sides), and whether
// equal fields are printed too.
struct RollbackDiff {
    // Holds slot addresses from both sides for the whole report, not for one instance. A struct
    // that two instances share therefore has its members compared once, under the path that
    // reached it first.
    std::unordered_set<const void*> visited;
    bool printAll = false;
    // position and name label the printed lines, so both are set before each call to Instance.
    // name is a borrowed pointer and must stay valid during that call.
    int32_t position = 0;
    const char* name = "";

    void U(const char* label, uint32_t a, uint32_t b)
    {
        if (a != b || printAll) ErrorConsole_Output("Instance %d (%s) diff in %s: %u %u\n", position, name, label, a, b);
    }
    void D(const char* label, int32_t a, int32_t b)
    {
        if (a != b || printAll) ErrorConsole_Output("Instance %d (%s) diff in %s: %d %d\n", position, name, label, a, b);
    }
    void F(const char* label, float a, float b)
    {
        // Written as a negated equality so that a NaN on either side counts as a difference. Zero
        // and minus zero count as equal, so two states can differ in their bytes without a line
        // from here.
        if (!(a == b) || printAll)
            ErrorConsole_Output("Instance %d (%s) diff in %s: %f %f\n", position, name, label, static_cast<double>(a),
                                static_cast<double>(b));
    }
    void S(const char* label, const char* a, const char* b)
    {
        // A null text is treated as an empty one, both in the comparison and in the output, so
        // null against "" is no difference.
        if (strcmp(a ? a : "", b ? b : "") != 0 || printAll)
            ErrorConsole_Output("Instance %d (%s) diff in %s: %s %s\n", position, name, label, a ? a : "", b ? b : "");
    }
    void L(const char* label, uint64_t a, uint64_t b)
    {
        // All 64 bits are compared; the casts serve only the print format.
        if (a != b || printAll)
            ErrorConsole_Output("Instance %d (%s) diff in %s: %lu %lu\n", position, name, label,
                                static_cast<unsigned long>(a), static_cast<unsigned long>(b));
    }

    // Walks both slot maps in step, in table order, and compares the entries that come up
    // together. Both maps must exist, which the callers check. Entries are matched by order and
    // not looked up by id, so the same variables lying in a different order are reported as
    // differing ids.
    void Members(const std::string& path, ZBObjectBase* a, ZBObjectBase* b)
    {
        const int32_t capA = a->m_slotMap->Capacity(), capB = b->m_slotMap->Capacity();
        int32_t ia = 0, ib = 0;
        for (;;) {
            int32_t idA = 0, idB = 0;
            RValue *va = nullptr, *vb = nullptr;
            while (ia < capA && !a->m_slotMap->EntryAt(ia, &idA, &va)) ++ia;
            while (ib < capB && !b->m_slotMap->EntryAt(ib, &idB, &vb)) ++ib;
            const bool hasA = ia < capA, hasB = ib < capB;
            if (!hasA && !hasB) return;
            // One map ran out of entries before the other. The line prints 1 for the side that
            // still has an entry and 0 for the finished one, not the element counts, and the rest
            // of the longer map is not compared.
            if (hasA != hasB) {
                ErrorConsole_Output("Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: "
                                    "%u\n",
                                    position, hasA ? 1u : 0u, hasB ? 1u : 0u);
                return;
            }
            // The name comes from the first side's id, also when the ids differ. An id without a
            // name leaves the path ending in a dot.
            const char* member = Code_Variable_GetName(0, idA);
            const std::string p = path + "." + (member ? member : "");
            if (idA == idB) Value(p, va, vb);
            else ErrorConsole_Output("Instance %d (%s) diff in variable ids %s: %d %d\n", position, name, p.c_str(), idA, idB);
            // Both sides move on even after an id mismatch. With ids 5, 7 against 6, 7 the first
            // pair is reported and the second is still compared by value.
            ++ia;
            ++ib;
        }
    }

    void Object(const std::string& path, const RValue* a, const RValue* b)
    {
        ZBObjectBase* oa = a->pObj;
        ZBObjectBase* ob = b->pObj;
        if (!oa && !ob) return;
        if (!oa || !ob) {
            ErrorConsole_Output("Instance %d (%s) diff in %s ojbs: %d %d\n", position, name, path.c_str(), oa ? 1 : 0,
                                ob ? 1 : 0);
            return;
        }
        // The casts below depend on both objects being of the same kind, so a mismatch has to end
        // the comparison here.
        if (oa->m_kind != ob->m_kind) {
            ErrorConsole_Output("Instance %d (%s) diff in %s kind: %u %u\n", position, name, path.c_str(),
                                static_cast<uint32_t>(oa->m_kind), static_cast<uint32_t>(ob->m_kind));
            return;
        }
        // Compares what a kind holds outside its variables. Kinds without a case go straight on to
        // the slot maps, and so do those with one once their case is done.
        switch (oa->m_kind) {
        case OBJECT_KIND_METHOD:
            BoundSelves(path, static_cast<CScriptRef*>(oa)->m_boundSelf, static_cast<CScriptRef*>(ob)->m_boundSelf);
            break;
        case SEQKIND_CURVE:
            DiffAnimCurve(path, static_cast<const CAnimCurve*>(SequenceScript_FromValue(a, SEQKIND_CURVE)),
                          static_cast<const CAnimCurve*>(SequenceScript_FromValue(b, SEQKIND_CURVE)));
            break;
        case SEQKIND_CHANNEL:
            DiffCurveChannel(path, static_cast<const CAnimCurveChannel*>(SequenceScript_FromValue(a, SEQKIND_CHANNEL)),
                             static_cast<const CAnimCurveChannel*>(SequenceScript_FromValue(b, SEQKIND_CHANNEL)));
            break;
        case SEQKIND_POINT:
            DiffCurvePoint(path, static_cast<const CCurvePoint*>(SequenceScript_FromValue(a, SEQKIND_POINT)),
                           static_cast<const CCurvePoint*>(SequenceScript_FromValue(b, SEQKIND_POINT)));
            break;
        default: break;
        }
        // A reference to an instance ends here: its variables are not walked under the path of
        // whatever refers to it. Only the presence and the kind of the object have been compared
        // by then.
        if (oa->m_kind == OBJECT_KIND_INSTANCE) return;
        const bool ma = oa->m_slotMap != nullptr, mb = ob->m_slotMap != nullptr;
        if (ma && mb) Members(path + ".varMap", oa, ob);
        else if (ma != mb)
            ErrorConsole_Output("Instance %d (%s) diff in %s obj varmaps: 0x%x 0x%x\n", position, name, path.c_str(),
                                ma ? 1u : 0u, mb ? 1u : 0u);
    }

    // Two methods' bound selves as method_get_self gives them: a struct as
    // it is, an instance as its id, nothing bound (unset) as undefined. When
    // either is not a struct the stand-ins are compared, outside the visited
    // slots.
    void BoundSelves(const std::string& path, const RValue& a, const RValue& b)
    {
        auto plainStruct = [](const RValue& v) {
            return KindOf(&v) == VALUE_STRUCT && v.pObj && !ZBObject_IsInstance(v.pObj);
        };
        if (plainStruct(a) && plainStruct(b)) {
            Value(path, &a, &b);
            return;
        }
        // Turns a bound self into the value to compare. With an instance on both sides this
        // compares their ids as numbers; with a struct against an instance the kinds differ, and
        // Value reports that.
        auto shown = [&](const RValue& v, RValue* out) {
            if (plainStruct(v)) *out = v;
            else if (KindOf(&v) == VALUE_STRUCT && v.pObj)
                RValue_InitReal(out, reinterpret_cast<CInstance*>(v.pObj)->m_id);
            else RValue_InitUndefined(out);
        };
        RValue sa, sb;
        shown(a, &sa);
        shown(b, &sb);
        Value(path, &sa, &sb);
        visited.erase(&sa);
        visited.erase(&sb);
    }

    // Curves, channels and points read back from a state always have their
    // objects; a struct without one has nothing to compare.
    static const char* ShownName(bool hasName, const std::string& name) { return hasName ? name.c_str() : ""; }

    // The parts of two lists of the same length compared pairwise, each under
    // path, field and its index.
    template <typename T>
    void Parts(const std::string& path, const char* field, const std::vector<std::shared_ptr<T>>& a,
               const std::vector<std::shared_ptr<T>>& b,
               void (RollbackDiff::*each)(const std::string&, const T*, const T*))
    {
        // Silent, because both callers have already printed the two counts under the same path.
        // Lists of different lengths are not compared further.
        if (a.size() != b.size()) return;
        for (size_t k = 0; k < a.size(); ++k)
            (this->*each)(path + field + std::to_string(k) + "]", a[k].get(), b[k].get());
    }

    // The path itself serves as the label for the name, the channel count and the game data flag,
    // so their lines differ only in the values shown. The parts get longer paths: a curve in the
    // variable "fade" gives "varMap.fade.channels[0]", and a point in it
    // "varMap.fade.channels[0].points[2]".
    void DiffAnimCurve(const std::string& path, const CAnimCurve* a, const CAnimCurve* b)
    {
        if (a == nullptr || b == nullptr) return;
        const char* p = path.c_str();
        S(p, ShownName(a->hasName, a->name), ShownName(b->hasName, b->name));
        const auto count = static_cast<int32_t>(a->channels.size());
        D(p, count, static_cast<int32_t>(b->channels.size()));
        D(p, a->fromGameData ? 1 : 0, b->fromGameData ? 1 : 0);
        Parts(path, ".channels[", a->channels, b->channels, &RollbackDiff::DiffCurveChannel);
    }

    void DiffCurveChannel(const std::string& path, const CAnimCurveChannel* a, const CAnimCurveChannel* b)
    {
        if (a == nullptr || b == nullptr) return;
        const char* p = path.c_str();
        S(p, ShownName(a->hasName, a->name), ShownName(b->hasName, b->name));
        D(p, a->type, b->type);
        D(p, a->iterations, b->iterations);
        const auto count = static_cast<int32_t>(a->points.size());
        D(p, count, static_cast<int32_t>(b->points.size()));
        Parts(path, ".points[", a->points, b->points, &RollbackDiff::DiffCurvePoint);
    }

    // The position, value and tangent fields share one label too; the order of the lines is the
    // order of the calls below.
    void DiffCurvePoint(const std::string& path, const CCurvePoint* a, const CCurvePoint* b)
    {
        if (a == nullptr || b == nullptr) return;
        const char* p = path.c_str();
        F(p, a->posx, b->posx);
        F(p, a->value, b->value);
        F(p, a->inX, b->inX);
        F(p, a->inY, b->inY);
        F(p, a->outX, b->outX);
        F(p, a->outY, b->outY);
    }

    // Compares two arrays item by item, with the index added to the path, as in "varMap.list[3]".
    // A missing array on one side or a different length is reported and ends the comparison, so
    // the loop can index both sides by one length.
    void Array(const std::string& path, const RValue* a, const RValue* b)
    {
        RefArray* ra = a->pRefArray;
        RefArray* rb = b->pRefArray;
        if (!ra && !rb) return;
        if (!ra || !rb) {
            ErrorConsole_Output("Instance %d (%s) diff in %s arrays: %d %d\n", position, name, path.c_str(), ra ? 1 : 0,
                                rb ? 1 : 0);
            return;
        }
        if (ra->length != rb->length) {
            ErrorConsole_Output("Instance %d (%s) diff in %s array lengths: %d %d\n", position, name, path.c_str(),
                                ra->length, rb->length);
            return;
        }
        for (int32_t k = 0; k < ra->length; ++k)
            Value(path + "[" + std::to_string(k) + "]", &ra->items[k], &rb->items[k]);
    }

    void Value(const std::string& path, const RValue* a, const RValue* b)
    {
        // The raw kind fields are compared here, while the check further down uses KindOf. Values
        // whose raw fields differ but whose KindOf agrees are reported and still compared.
        if (a->kind != b->kind)
            ErrorConsole_Output("Instance %d (%s) diff in kind of rvalues of %s: %d %d\n", position, name, path.c_str(),
                                static_cast<int32_t>(a->kind), static_cast<int32_t>(b->kind));
        // Both inserts have to run before either result is tested, so that both slots are
        // recorded. If both were seen before, the pair is skipped, which ends the walk through a
        // struct or array that contains itself.
        const bool seenA = !visited.insert(a).second;
        const bool seenB = !visited.insert(b).second;
        if (seenA && seenB) return;
        // One side returns to a slot it has already visited while the other reaches a new one, so
        // the two states share their values differently. Going deeper would compare parts that do
        // not correspond.
        if (seenA != seenB) {
            ErrorConsole_Output("Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance "
                                "seens: %u\n",
                                position, name, seenA ? 1u : 0u, seenB ? 1u : 0u);
            return;
        }
        if (KindOf(a) != KindOf(b)) return;
        const char* p = path.c_str();
        switch (KindOf(a)) {
        // Numbers are narrowed to float before the comparison, so two doubles that round to the
        // same float count as equal.
        case VALUE_NUMBER: F(p, static_cast<float>(a->val), static_cast<float>(b->val)); return;
        // Truncated as the interpreter truncates: a bool read from damaged
        // bytes may hold any number.
        case VALUE_BOOL: D(p, VM_Trunc32(a->val), VM_Trunc32(b->val)); return;
        case VALUE_INT32: D(p, a->v32, b->v32); return;
        case VALUE_STRING: S(p, RValue_GetText(a), RValue_GetText(b)); return;
        case VALUE_ARRAY: Array(path, a, b); return;
        case VALUE_PTR:
        case VALUE_INT64:
        // These kinds are compared by their stored bits; what a pointer or reference leads to is
        // not followed.
        case VALUE_REF: L(p, a->bits, b->bits); return;
        case VALUE_UNDEFINED:
        case VALUE_NULL: return;
        case VALUE_STRUCT: Object(path, a, b); return;
        default: ErrorConsole_Output("Type unknown\n"); return;
        }
    }

    // Compares the built-in fields first, then the path and timeline block, then the instance's
    // own variables under the root path "varMap". A difference does not end the comparison, so one
    // call can print many lines.
    void Instance(CInstance* a, CInstance* b)
    {
        U("m_Instflags", a->m_instanceFlags, b->m_instanceFlags);
        D("i_objectindex", a->m_objectIndex, b->m_objectIndex);
        D("i_spriteindex", a->m_spriteIndex, b->m_spriteIndex);
        F("i_sequencePos", a->m_sequenceFrameTime, b->m_sequenceFrameTime);
        F("i_lastSequencePos", a->m_sequenceFrameTimePrevious, b->m_sequenceFrameTimePrevious);
        F("i_sequenceDir", a->m_sequenceSpeedFactor, b->m_sequenceSpeedFactor);
        F("i_imageindex", a->m_imageIndex, b->m_imageIndex);
        F("i_imagespeed", a->m_imageSpeed, b->m_imageSpeed);
        F("i_imagescalex", a->m_imageXScale, b->m_imageXScale);
        F("i_imagescaley", a->m_imageYScale, b->m_imageYScale);
        F("i_imageangle", a->m_imageAngle, b->m_imageAngle);
        F("i_imagealpha", a->m_imageAlpha, b->m_imageAlpha);
        U("i_imageblend", a->m_imageBlend, b->m_imageBlend);
        D("i_maskindex", a->m_maskIndex, b->m_maskIndex);
        F("i_depth", a->m_depth, b->m_depth);
        // Pairs a label with a pointer to a float member, so one loop covers these fields. A
        // member of another type does not fit this table and needs its own call to U or D.
        const struct {
            const char* label;
            float CInstance::*field;
        } floats[] = {{"i_x", &CInstance::m_x},
                      {"i_y", &CInstance::m_y},
                      {"i_xstart", &CInstance::m_xStart},
                      {"i_ystart", &CInstance::m_yStart},
                      {"i_xprevious", &CInstance::m_xPrevious},
                      {"i_yprevious", &CInstance::m_yPrevious},
                      {"i_direction", &CInstance::m_direction},
                      {"i_speed", &CInstance::m_speed},
                      {"i_friction", &CInstance::m_friction},
                      {"i_gravitydir", &CInstance::m_gravityDirection},
                      {"i_gravity", &CInstance::m_gravity},
                      {"i_hspeed", &CInstance::m_hspeed},
                      {"i_vspeed", &CInstance::m_vspeed},
                      {"i_bbox.left", &CInstance::m_bboxLeft},
                      {"i_bbox.right", &CInstance::m_bboxRight},
                      {"i_bbox.top", &CInstance::m_bboxTop},
                      {"i_bbox.bottom", &CInstance::m_bboxBottom}};
        for (const auto& f : floats) F(f.label, a->*f.field, b->*f.field);
        // This bit is part of m_Instflags above as well, so a difference in it gives two lines:
        // one with the whole flag words and this one with 1 or 0.
        D("persistent", (a->m_instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0,
          (b->m_instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
        for (int32_t k = 0; k < INSTANCE_ALARM_COUNT; ++k) D("timer[]", a->m_alarms[k], b->m_alarms[k]);
        // The block may be absent. Its fields are read only when both sides have one, a block on
        // one side alone is reported as such, and none on either side prints nothing.
        const InstancePathTimeline* pa = a->m_pathTimeline;
        const InstancePathTimeline* pb = b->m_pathTimeline;
        if (pa && pb) {
            D("pPath->i_pathindex", pa->pathIndex, pb->pathIndex);
            F("pPath->i_pathposition", pa->pathPosition, pb->pathPosition);
            F("pPath->i_pathpositionprevious", pa->pathPositionPrevious, pb->pathPositionPrevious);
            F("pPath->i_pathspeed", pa->pathSpeed, pb->pathSpeed);
            F("pPath->i_pathscale", pa->pathScale, pb->pathScale);
            F("pPath->i_pathorientation", pa->pathOrientation, pb->pathOrientation);
            D("pPath->i_pathend", pa->pathEndAction, pb->pathEndAction);
            F("pPath->i_pathxstart", pa->pathStartX, pb->pathStartX);
            F("pPath->i_pathystart", pa->pathStartY, pb->pathStartY);
            D("pPath->i_timelineindex", pa->timelineIndex, pb->timelineIndex);
            F("pPath->i_timelineprevposition", pa->timelinePrevPosition, pb->timelinePrevPosition);
            F("pPath->i_timelineposition", pa->timelinePosition, pb->timelinePosition);
            F("pPath->i_timelinespeed", pa->timelineSpeed, pb->timelineSpeed);
        } else if (pa || pb) {
            ErrorConsole_Output("Diff in paths %d: orig path exists: %d rollback path exists: %d\n", position, pa ? 1 : 0,
                                pb ? 1 : 0);
        }
        D("m_nMouseOver", a->m_mouseOverState, b->m_mouseOverState);
        F("i_lastImageNumber", a->m_cachedFrameCount, b->m_cachedFrameCount);
        // Members needs a slot map on both sides, so a map missing on one side is reported here
        // instead of being walked.
        const bool ma = a->m_slotMap != nullptr, mb = b->m_slotMap != nullptr;
        if (ma && mb) Members("varMap", a, b);
        else if (ma != mb)
            ErrorConsole_Output("Diff in varMaps [%d]: orig varMap exists: %u rollback varMap exists: %u\n", position,
                                ma ? 1u : 0u, mb ? 1u : 0u);
    }
};

// The first 12 bytes of a state: the frame in bytes 0 to 7 and the room in bytes 8 to 11. The
// instances follow, which is why reading them starts at 12.
struct Header {
    uint64_t frame = 0;
    int32_t room = 0;
};

// Returns false for a state shorter than 12 bytes and leaves the header at its zeros. The fields
// are copied out with memcpy because the bytes need not be aligned for them.
bool ReadHeader(const uint8_t* bytes, int32_t length, Header* h)
{
    if (length < 12) return false;
    memcpy(&h->frame, bytes, 8);
    memcpy(&h->room, bytes + 8, 4);
    return true;
}

}  // namespace

void Rollback_DiffStates(const uint8_t* base, int32_t baseLength, const uint8_t* rollback, int32_t rollbackLength,
                         bool printAll)
{
    ErrorConsole_Output("============= Diff =============\n");
    const int32_t shorter = baseLength < rollbackLength ? baseLength : rollbackLength;
    // Counts the leading bytes that agree, up to the shorter length. For states of 100 and 120
    // bytes that agree in the first 100, it prints 100; for identical states it prints their full
    // length.
    int32_t same = 0;
    while (same < shorter && base[same] == rollback[same]) ++same;
    ErrorConsole_Output("Diff at byte position %d\n", same);
    Header hb, hr;
    const bool baseReadable = ReadHeader(base, baseLength, &hb);
    const bool rollbackReadable = ReadHeader(rollback, rollbackLength, &hr);
    const bool readable = baseReadable && rollbackReadable;
    if (readable && hb.frame != hr.frame)
        ErrorConsole_Output("Diff in current frame: base: %llu rollback: %llu\n",
                            static_cast<unsigned long long>(hb.frame), static_cast<unsigned long long>(hr.frame));
    // A state too short for its header differs in length all the same.
    if (baseLength != rollbackLength)
        ErrorConsole_Output("Diff in state len: base: %d rollback: %d\n", baseLength, rollbackLength);
    // Stays quiet when two short states are identical, as there is no difference to explain. The
    // side named is the one that could not be read; when both are too short, it is the base.
    if (!readable && (baseLength != rollbackLength || same < shorter))
        ErrorConsole_Output("Rollback: the %s state of %d bytes is too short for its frame and room; no instance is "
                            "compared.\n",
                            baseReadable ? "rollback" : "base", baseReadable ? rollbackLength : baseLength);
    if (readable) {
        std::vector<CInstance*> a, b;
        // Each side has its own read position, starting just past the header, because the reader
        // is given a pointer to it and the two states may be laid out differently.
        int32_t pa = 12, pb = 12;
        const bool okA = Rollback_DeserialiseDetached(base, baseLength, &pa, &a);
        const bool okB = Rollback_DeserialiseDetached(rollback, rollbackLength, &pb, &b);
        if (okA && okB) {
            if (a.size() == b.size()) {
                // One object serves all the pairs, so the visited slots carry over from one
                // instance to the next. Making it inside the loop would compare shared structs
                // again for each instance that refers to them.
                RollbackDiff diff;
                diff.printAll = printAll;
                // Instances are paired by their index in the lists, not by id, which is why equal
                // counts are required first. If the order differs between the states, unrelated
                // instances are compared and many fields show up as different.
                for (size_t k = 0; k < a.size(); ++k) {
                    diff.position = static_cast<int32_t>(k);
                    // The label takes the base instance's object name, also when the other side
                    // has a different object; that case shows up in the i_objectindex line. The
                    // index is checked first because a state may name an object that does not
                    // exist.
                    const char* n = Object_Exists(a[k]->m_objectIndex) ? Object_GetName(a[k]->m_objectIndex) : nullptr;
                    diff.name = n ? n : "<undefined>";
                    diff.Instance(a[k], b[k]);
                }
            } else {
                ErrorConsole_Output("Diff in number of instances: %d != %d\n", static_cast<int32_t>(a.size()),
                                    static_cast<int32_t>(b.size()));
            }
        }
        // Runs for both lists however the comparison went, also after a failed read or unequal
        // counts. It has to come after the loop, since the walk uses pointers into these
        // instances.
        Rollback_FreeDetached(a);
        Rollback_FreeDetached(b);
    }
    ErrorConsole_Output("=========== End Diff ===========\n");
}
