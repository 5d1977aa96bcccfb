// Script properties of evaluation nodes: what the tracks produced at the
// head position, and the writes (with their set-mask bits and value flags)
// by which a script overrides part of it.
#include "animation/Sequence.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/ZBObjectBase.h"
#include "render/Graphics_MatrixMath.h"

// Lets scripts read an evaluation node and override parts of it. Accessors find the node from self
// and give up when it is gone; setters that convert a value look it up again afterwards, because
// the conversion can run game code. Besides the value, a write may rebuild the matrix, set a value
// flag, or set bits in setMask, depending on the property. Scripts walk the node tree downwards
// through activeTracks, which uses the list read here, and upwards through parent.
void SequenceScript_ReadNodes(RValue* out, const std::vector<std::unique_ptr<SequenceEvalNode>>& nodes, int32_t index)
{
    if (index != NO_ARRAY_INDEX) {
        if (SequenceScript_IndexOk(index, static_cast<int32_t>(nodes.size())))
            SequenceScript_SetNodeValue(out, nodes[static_cast<size_t>(index)].get());
        return;
    }
    RValue_Release(out);
    RefArray* a = RValue_InitArray(out);
    Array_Resize(a, static_cast<int32_t>(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) SequenceScript_SetNodeValue(&a->items[i], nodes[i].get());
}

namespace {

// Three bits (8, 14 and 15) that a matrix write sets together, whether it gives one element or all
// 16.
constexpr int32_t kMaskTransform = 0xC100;
constexpr int32_t kMaskColourMultiply = 0x400;
constexpr int32_t kMaskColourAdd = 0x200;

// For getters of single values; the index is in args[0], and an indexed read is reported and gives
// null.
SequenceEvalNode* NodeProp_Read(CInstance* self, RValue** args)
{
    SequenceEvalNode* n = SequenceScript_SelfNode(self);
    if (n == nullptr || SequenceScript_RefuseIndex(SequenceScript_Index(args, 0))) return nullptr;
    return n;
}

// Setters call this before converting their value, so a write refused for its index, or for a node
// that is gone, runs no game code.
SequenceEvalNode* NodeProp_Write(CInstance* self, RValue** args)
{
    SequenceEvalNode* n = SequenceScript_SelfNode(self);
    if (n == nullptr || SequenceScript_RefuseIndex(SequenceScript_Index(args, 1))) return nullptr;
    return n;
}

// A value read for a write may run game code (a struct's valueOf) that ends
// the instance and its nodes: the node is found again after the read.
SequenceEvalNode* NodeProp_After(CInstance* self, double& v, const RValue* value)
{
    // The order matters: a node looked up before the conversion could be freed by it. The caller
    // gets null when the node went away, and must then drop v.
    v = RValue_ToReal(value);
    return SequenceScript_SelfNode(self);
}

// Gives -1 for a node without a track, so the kind checks in the accessors need no null test of
// their own.
int32_t NodeProp_TrackType(const SequenceEvalNode& n) { return n.track ? n.track->type : -1; }

// The matrix starts again from identity and takes in only these seven values, so a matrix that a
// script assigned earlier is lost. A script that wants both must write posx and the like first and
// the matrix last.
void NodeProp_RebuildMatrix(SequenceEvalNode& n)
{
    Matrix_Identity(n.matrix);
    SequenceNode_BuildMatrix(n.matrix, n.posx, n.posy, n.scalex, n.scaley, n.rotation, n.xorigin, n.yorigin);
}

template <float SequenceEvalNode::*Field>
SEQ_ACCESSOR(NodeProp_GetFloat)
{
    if (SequenceEvalNode* n = NodeProp_Read(self, args)) RValue_SetReal(result, n->*Field);
    return result;
}

// Flag: the value flag the write sets; Rebuild: the write moves the matrix.
template <float SequenceEvalNode::*Field, uint8_t Flag, bool Rebuild>
SEQ_ACCESSOR(NodeProp_SetFloat)
{
    double v = 0;
    // NodeProp_Write serves only as the guard here; the pointer used below is the one
    // NodeProp_After found after the conversion.
    SequenceEvalNode* n = NodeProp_Write(self, args) ? NodeProp_After(self, v, args[0]) : nullptr;
    if (n == nullptr) return result;
    n->*Field = static_cast<float>(v);
    // Flags add up and are not cleared here: writing xorigin (1) and then yorigin (2) leaves 3.
    // Rows that pass 0 change no flag.
    n->valueFlags |= Flag;
    if (Rebuild) NodeProp_RebuildMatrix(*n);
    return result;
}

SEQ_ACCESSOR(NodeProp_GetMatrix)
{
    // The node is fetched directly because NodeProp_Read would refuse the index that this property
    // accepts.
    SequenceEvalNode* n = SequenceScript_SelfNode(self);
    if (n == nullptr) return result;
    const int32_t index = SequenceScript_Index(args, 0);
    if (index != NO_ARRAY_INDEX) {
        // The unsigned cast covers negative indices as well: -5 becomes 4294967291 and fails the
        // same test as 16.
        if (static_cast<uint32_t>(index) >= 16)
            Error_Report("trying to access index %d from an array with 16 elements", index);
        else RValue_SetReal(result, n->matrix[index]);
        return result;
    }
    RValue_Release(result);
    RefArray* a = RValue_InitArray(result);
    Array_Resize(a, 16);
    // The items are copies, so a script that changes one must assign the array back to reach the
    // node.
    for (int32_t i = 0; i < 16; ++i) RValue_SetReal(&a->items[i], n->matrix[i]);
    return result;
}

SEQ_ACCESSOR(NodeProp_SetMatrix)
{
    SequenceEvalNode* n = SequenceScript_SelfNode(self);
    if (n == nullptr) return result;
    const int32_t index = SequenceScript_Index(args, 1);
    if (index != NO_ARRAY_INDEX) {
        if (static_cast<uint32_t>(index) >= 16) {
            Error_Report("Trying to access index %d from an array with 16 elements", index);
            return result;
        }
        double v = 0;
        // Converting the element can end the node, so n is replaced by a fresh lookup before the
        // store.
        if ((n = NodeProp_After(self, v, args[0])) == nullptr) return result;
        n->matrix[index] = static_cast<float>(v);
        n->setMask |= kMaskTransform;
        return result;
    }
    // The array must have exactly 16 items; shape and storage are checked before any item is
    // converted.
    const RefArray* a = KindOf(args[0]) == VALUE_ARRAY ? args[0]->pRefArray : nullptr;
    if (a == nullptr || a->items == nullptr || Array_Length(a) != 16) {
        Error_Report("Invalid array passed to matrix property");
        return result;
    }
    // All 16 numbers go into a local buffer before the node is looked up again, since converting
    // any of them can end it. The node therefore never holds half of a new matrix.
    double v[16];
    SequenceScript_ReadReals(a, 16, v);
    if ((n = SequenceScript_SelfNode(self)) == nullptr) return result;
    for (int32_t i = 0; i < 16; ++i) n->matrix[i] = static_cast<float>(v[i]);
    n->setMask |= kMaskTransform;
    return result;
}

// Colour arrays are [alpha, red, green, blue]; nodes keep red, green, blue, alpha.
constexpr int32_t kNodeComponent[4] = {3, 0, 1, 2};

// Indices are translated through kNodeComponent: a script's index 0 (alpha) reads c[3], and its
// index 1 (red) reads c[0].
template <float (SequenceEvalNode::*Field)[4]>
SEQ_ACCESSOR(NodeProp_GetColour)
{
    SequenceEvalNode* n = SequenceScript_SelfNode(self);
    if (n == nullptr) return result;
    const float* c = n->*Field;
    const int32_t index = SequenceScript_Index(args, 0);
    if (index != NO_ARRAY_INDEX) {
        if (static_cast<uint32_t>(index) >= 4)
            Error_Report("trying to access index %d from an array with 4 elements", index);
        else RValue_SetReal(result, c[kNodeComponent[index]]);
        return result;
    }
    RValue_Release(result);
    RefArray* a = RValue_InitArray(result);
    Array_Resize(a, 4);
    for (int32_t i = 0; i < 4; ++i) RValue_SetReal(&a->items[i], c[kNodeComponent[i]]);
    return result;
}

// Field and Mask belong together: the mask picks both the bit set in setMask and the property name
// in the error text.
template <float (SequenceEvalNode::*Field)[4], int32_t Mask>
SEQ_ACCESSOR(NodeProp_SetColour)
{
    SequenceEvalNode* n = SequenceScript_SelfNode(self);
    if (n == nullptr) return result;
    const int32_t index = SequenceScript_Index(args, 1);
    if (index != NO_ARRAY_INDEX) {
        if (static_cast<uint32_t>(index) >= 4) {
            Error_Report("Trying to access index %d from an array with 4 elements", index);
            return result;
        }
        double one = 0;
        if ((n = NodeProp_After(self, one, args[0])) == nullptr) return result;
        (n->*Field)[kNodeComponent[index]] = static_cast<float>(one);
        return result;
    }
    double v[4];
    // Two forms are taken: an array of exactly four numbers, or a single number with the four
    // components packed into its bytes.
    if (KindOf(args[0]) == VALUE_ARRAY) {
        const RefArray* a = args[0]->pRefArray;
        if (a == nullptr || a->items == nullptr || Array_Length(a) != 4) {
            Error_Report(Mask == kMaskColourMultiply ? "Invalid array passed to colorMultiply property"
                                                     : "Invalid array passed to colorAdd property");
            return result;
        }
        SequenceScript_ReadReals(a, 4, v);
    } else {
        // The top byte is alpha, then red, green and blue. For 0x40FF0000 the shifts 24, 16, 8 and
        // 0 give 64, 255, 0 and 0, so v becomes about 0.251, 1, 0 and 0.
        const auto w = static_cast<uint32_t>(RValue_ToInt32(args[0]));
        for (int32_t i = 0; i < 4; ++i) v[i] = ((w >> (24 - 8 * i)) & 0xFF) / 255.0;
    }
    // Both forms above convert script values, so the earlier pointer may be stale by now.
    if ((n = SequenceScript_SelfNode(self)) == nullptr) return result;
    float* c = n->*Field;
    // v is in script order, alpha first; the table puts v[0] into c[3] and v[1] to v[3] into c[0]
    // to c[2].
    for (int32_t i = 0; i < 4; ++i) c[kNodeComponent[i]] = static_cast<float>(v[i]);
    n->setMask |= Mask;
    return result;
}

// A kind-dependent read: the value for a node of track kind Type, else the fallback.
template <int32_t Type, int32_t SequenceEvalNode::*Field, int32_t Fallback>
SEQ_ACCESSOR(NodeProp_GetKindInt)
{
    // One node type carries the fields of every track kind, so the kind decides whether the field
    // means anything for this node.
    SequenceEvalNode* n = NodeProp_Read(self, args);
    if (n == nullptr) return result;
    RValue_SetReal(result, NodeProp_TrackType(*n) == Type ? n->*Field : Fallback);
    return result;
}

SEQ_ACCESSOR(NodeProp_GetSequence)
{
    SequenceEvalNode* n = NodeProp_Read(self, args);
    if (n == nullptr) return result;
    // A sequence node can still lack a nested sequence, and then reads as -1 like a node of any
    // other kind.
    if (NodeProp_TrackType(*n) == SEQTRACK_SEQUENCE && n->nested) SequenceScript_SetValue(result, n->nested);
    else RValue_SetReal(result, -1);
    return result;
}

template <float SequenceEvalNode::*Field>
SEQ_ACCESSOR(NodeProp_GetText)
{
    SequenceEvalNode* n = NodeProp_Read(self, args);
    // A node of another kind gives -1, which a script cannot tell from a text node whose field is
    // -1.
    if (n) RValue_SetReal(result, NodeProp_TrackType(*n) == SEQTRACK_TEXT ? n->*Field : -1);
    return result;
}

// Text nodes only; on any other node the write is quietly ignored.
template <float SequenceEvalNode::*Field, int32_t Mask>
SEQ_ACCESSOR(NodeProp_SetText)
{
    SequenceEvalNode* n = NodeProp_Write(self, args);
    // The kind is tested before the value is converted, so an ignored write runs no game code.
    if (n == nullptr || NodeProp_TrackType(*n) != SEQTRACK_TEXT) return result;
    double v = 0;
    if ((n = NodeProp_After(self, v, args[0])) == nullptr) return result;
    n->*Field = static_cast<float>(v);
    n->setMask |= Mask;
    return result;
}

SEQ_ACCESSOR(NodeProp_GetTrack)
{
    SequenceEvalNode* n = NodeProp_Read(self, args);
    if (n == nullptr) return result;
    if (n->track) SequenceScript_SetValue(result, n->track);
    else RValue_SetReal(result, -1);
    return result;
}

SEQ_ACCESSOR(NodeProp_GetParent)
{
    SequenceEvalNode* n = NodeProp_Read(self, args);
    if (n == nullptr) return result;
    // A node without a parent reads as -1 rather than undefined.
    if (n->parent) SequenceScript_SetNodeValue(result, n->parent);
    else RValue_SetReal(result, -1);
    return result;
}

// The index is passed on instead of refused, so a script can fetch one child without building the
// whole array.
SEQ_ACCESSOR(NodeProp_GetActiveTracks)
{
    if (SequenceEvalNode* n = SequenceScript_SelfNode(self))
        SequenceScript_ReadNodes(result, n->children, SequenceScript_Index(args, 0));
    return result;
}

// Names the field once for both getter and setter, so a row cannot read one field and write
// another.
#define NODE_FLOAT(name, field, flag, rebuild)                                                                        \
    {                                                                                                                 \
        name, NodeProp_GetFloat<&SequenceEvalNode::field>, NodeProp_SetFloat<&SequenceEvalNode::field, flag, rebuild> \
    }
#define NODE_TEXT(name, field, mask)                                                                       \
    {                                                                                                      \
        name, NodeProp_GetText<&SequenceEvalNode::field>, NodeProp_SetText<&SequenceEvalNode::field, mask> \
    }

// Rows with nullptr as the last entry have no setter. The two spellings of each colour property
// share one field and one mask bit. The value flags 1, 2, 4 and 8 are separate bits, while
// frameSizeX and frameSizeY share the bit 0x100000, so setMask does not tell which of the two was
// written.
const ZBPropertyInit kNodeRows[] = {
    NODE_FLOAT("posx", posx, 0, true),
    NODE_FLOAT("posy", posy, 0, true),
    NODE_FLOAT("rotation", rotation, 0, true),
    NODE_FLOAT("scalex", scalex, 0, true),
    NODE_FLOAT("scaley", scaley, 0, true),
    NODE_FLOAT("xorigin", xorigin, 1, true),
    NODE_FLOAT("yorigin", yorigin, 2, true),
    NODE_FLOAT("gain", gain, 0, false),
    NODE_FLOAT("pitch", pitch, 0, false),
    NODE_FLOAT("falloff", falloff, 0, false),
    NODE_FLOAT("imageindex", imageIndex, 8, false),
    NODE_FLOAT("imagespeed", imageSpeed, 4, false),
    {"matrix", NodeProp_GetMatrix, NodeProp_SetMatrix},
    {"colormultiply", NodeProp_GetColour<&SequenceEvalNode::colourMultiply>,
     NodeProp_SetColour<&SequenceEvalNode::colourMultiply, kMaskColourMultiply>},
    {"colourmultiply", NodeProp_GetColour<&SequenceEvalNode::colourMultiply>,
     NodeProp_SetColour<&SequenceEvalNode::colourMultiply, kMaskColourMultiply>},
    {"coloradd", NodeProp_GetColour<&SequenceEvalNode::colourAdd>,
     NodeProp_SetColour<&SequenceEvalNode::colourAdd, kMaskColourAdd>},
    {"colouradd", NodeProp_GetColour<&SequenceEvalNode::colourAdd>,
     NodeProp_SetColour<&SequenceEvalNode::colourAdd, kMaskColourAdd>},
    {"spriteIndex", NodeProp_GetKindInt<SEQTRACK_GRAPHIC, &SequenceEvalNode::spriteIndex, -1>, nullptr},
    {"emitterIndex", NodeProp_GetKindInt<SEQTRACK_AUDIO, &SequenceEvalNode::emitterIndex, -1>, nullptr},
    {"soundIndex", NodeProp_GetKindInt<SEQTRACK_AUDIO, &SequenceEvalNode::soundIndex, -1>, nullptr},
    {"instanceID", NodeProp_GetKindInt<SEQTRACK_INSTANCE, &SequenceEvalNode::instanceId, -4>, nullptr},
    {"sequenceID", NodeProp_GetKindInt<SEQTRACK_SEQUENCE, &SequenceEvalNode::nestedIndex, -1>, nullptr},
    {"sequence", NodeProp_GetSequence, nullptr},
    NODE_TEXT("frameSizeX", frameSizeX, 0x100000),
    NODE_TEXT("frameSizeY", frameSizeY, 0x100000),
    NODE_TEXT("characterSpacing", characterSpacing, 0x200000),
    NODE_TEXT("lineSpacing", lineSpacing, 0x400000),
    NODE_TEXT("paragraphSpacing", paragraphSpacing, 0x800000),
    {"track", NodeProp_GetTrack, nullptr},
    {"parent", NodeProp_GetParent, nullptr},
    {"activeTracks", NodeProp_GetActiveTracks, nullptr},
};
// Adding or removing a row stops the build until this number is changed as well.
static_assert(sizeof(kNodeRows) / sizeof(kNodeRows[0]) == 31, "the node's 31 properties");

ZBObjectBase* s_nodePrototype = nullptr;

}  // namespace

// The count comes from the table's size, so it follows the rows by itself.
void SequenceScript_SetupNode(ZBObjectBase* o)
{
    o->InitWithPrototype(&s_nodePrototype, "SequenceEvalNode", "SequenceEvalNodePrototype", kNodeRows,
                         static_cast<int32_t>(sizeof(kNodeRows) / sizeof(kNodeRows[0])));
}
