/*
 * Serialises a PackVector into one byte block, in a single forward pass of four-byte words.
 * Pack_VectorBlock checks the version, empties the output and wraps it in a VectorOut; the helpers
 * then append to that one buffer, so the order of calls is the file layout. The version is handed
 * down because it decides which fields exist. An item that cannot be written stops the pass, and
 * false travels up with the reason, leaving in the output what was appended before it.
 */
#include "Pack_Vector.h"

#include <cstring>

namespace {

struct VectorOut {
    std::vector<uint8_t>& bytes;

    // Copies the word in the machine's own byte order; memcpy works whatever the alignment of the
    // target.
    void U(uint32_t v)
    {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        memcpy(bytes.data() + at, &v, 4);
    }
    void I(int32_t v) { U(static_cast<uint32_t>(v)); }
    void F(float f)
    {
        uint32_t w;
        memcpy(&w, &f, 4);
        U(w);
    }
    void Raw(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    // Rounds the size of the whole buffer up, so 13 becomes 16 and 16 stays. This aligns the next
    // field because the block starts at offset 0.
    void Pad() { bytes.resize((bytes.size() + 3) & ~size_t(3)); }
    // Six stored values become nine words: the fixed last row 0, 0, 1 completes a 3 x 3 matrix.
    void Matrix(const float m[6])
    {
        for (int k = 0; k < 6; ++k) F(m[k]);
        F(0), F(0), F(1);
    }
    void Floats(const std::vector<float>& v)
    {
        for (float f : v) F(f);
    }
    // Each 16-bit index is widened to a full word, so no padding is needed after an odd count.
    void Indices(const std::vector<uint16_t>& v)
    {
        for (uint16_t i : v) U(i);
    }
};

void PackVector_Fill(VectorOut& o, int32_t version, const PackVectorFill& f)
{
    o.I(f.kind);
    if (f.kind == 1) {
        o.U(f.colour);
    } else if (f.kind == 2) {
        o.I(f.gradientKind);
        if (version >= 8) o.I(f.rampEntry);
        o.Matrix(f.matrix);
        o.U(static_cast<uint32_t>(f.stops.size()));
        for (const auto& [ratio, colour] : f.stops) o.U(ratio), o.U(colour);
    } else if (f.kind == 3) {
        o.U(f.bitmapFlags);
        o.I(f.bitmapId);
        o.Matrix(f.matrix);
    }
}

bool PackVector_SubShape(VectorOut& o, int32_t version, const PackVectorSubShape& s, std::string* error)
{
    // Older layouts have no count words for edges, so edges are refused before anything of the
    // sub-shape is written.
    if ((version < 5 && (!s.fillEdges.empty() || !s.fillEdgeOffsets.empty())) ||
        (version < 6 && (!s.lineEdges.empty() || !s.lineEdgeOffsets.empty()))) {
        if (error) *error = "vector block version " + std::to_string(version) + " has no room for edges";
        return false;
    }
    o.U(0);
    o.I(s.fillStyle);
    o.I(s.lineStyle);
    // Counts are in points, pairs and triangles, rounded down, while the arrays below go out
    // whole; their lengths must be multiples of 2 or 3.
    o.U(uint32_t(s.fillPoints.size() / 2));
    o.U(uint32_t(s.indexPairs.size() / 2));
    o.U(uint32_t(s.fillTriangles.size() / 3));
    o.U(uint32_t(s.linePoints.size() / 2));
    o.U(uint32_t(s.lineTriangles.size() / 3));
    if (version >= 5) o.U(uint32_t(s.fillEdges.size() / 2)), o.U(uint32_t(s.fillEdgeOffsets.size() / 2));
    if (version >= 6) o.U(uint32_t(s.lineEdges.size() / 2)), o.U(uint32_t(s.lineEdgeOffsets.size() / 2));
    o.Floats(s.fillPoints);
    o.Indices(s.indexPairs);
    o.Indices(s.fillTriangles);
    o.Floats(s.linePoints);
    o.Indices(s.lineTriangles);
    // No version test is needed: below 5 or 6 the check above has ensured these arrays are empty.
    o.Indices(s.fillEdges);
    o.Floats(s.fillEdgeOffsets);
    o.Indices(s.lineEdges);
    o.Floats(s.lineEdgeOffsets);
    return true;
}

bool PackVector_Item(VectorOut& o, int32_t version, const PackVectorItem& item, std::string* error)
{
    o.I(item.type);
    o.I(item.id);
    if (item.type == 1) {
        for (float b : item.bounds) o.F(b);
        o.U(uint32_t(item.groups.size()));
        for (const PackVectorGroup& g : item.groups) {
            o.U(uint32_t(g.fills.size()));
            o.U(uint32_t(g.lines.size()));
            o.U(uint32_t(g.subShapes.size()));
            for (const PackVectorFill& f : g.fills) PackVector_Fill(o, version, f);
            for (uint32_t c : g.lines) o.U(c);
            for (const PackVectorSubShape& s : g.subShapes)
                if (!PackVector_SubShape(o, version, s, error)) return false;
        }
    } else if (item.type == 2) {
        o.I(item.bitmapKind);
        o.I(item.width);
        o.I(item.height);
        if (version >= 8) {
            o.I(item.pageEntry);
        } else {
            o.U(uint32_t(item.data.size()));
            o.U(uint32_t(item.alpha.size()));
            o.U(uint32_t(item.colourTable.size()));
            // The three parts follow each other without gaps, and only their sum is padded: 5 + 2
            // + 0 bytes take 8.
            o.Raw(item.data);
            o.Raw(item.alpha);
            o.Raw(item.colourTable);
            o.Pad();
        }
    }
    return true;
}

}  // namespace

bool Pack_VectorBlock(const PackVector& v, std::vector<uint8_t>& out, std::string* error)
{
    if (v.version < 4 || v.version > 8) {
        if (error) *error = "vector block version " + std::to_string(v.version) + " is not written";
        return false;
    }
    out.clear();
    VectorOut o{out};
    const uint32_t tables = static_cast<uint32_t>(v.jpegTables.size());
    if (v.version == 4) {
        o.U(tables);
    } else {
        // Ten bytes of tables at version 5 give 0x8000000A, then 5. The length must stay below
        // 2^31 to leave the top bit free.
        o.U(0x80000000u | tables);
        o.I(v.version);
    }
    o.Raw(v.jpegTables);
    o.Pad();
    o.U(uint32_t(v.items.size()));
    for (const PackVectorItem& item : v.items)
        if (!PackVector_Item(o, v.version, item, error)) return false;
    o.U(0);
    o.U(uint32_t(v.frames.size()));
    for (float b : v.bounds) o.F(b);
    o.U(uint32_t(v.masks.size()));
    o.I(v.maskWidth);
    o.I(v.maskHeight);
    for (const PackVectorFrame& f : v.frames) {
        o.U(uint32_t(f.objects.size()));
        for (float b : f.bounds) o.F(b);
        for (const PackVectorObject& ob : f.objects) {
            // Four words here, eight of colour, four bounds and nine for the matrix make the 25 of
            // an object.
            o.I(ob.present);
            o.I(ob.item);
            o.I(ob.depth);
            o.I(ob.clipDepth);
            // Stored blue, green, red, alpha.
            for (int k : {2, 1, 0, 3}) o.I(ob.colourMultiply[k]);
            for (int k : {2, 1, 0, 3}) o.I(ob.colourAdd[k]);
            for (float b : ob.bounds) o.F(b);
            o.Matrix(ob.matrix);
        }
    }
    for (const std::vector<uint8_t>& m : v.masks) {
        o.U(uint32_t(m.size()));
        o.Raw(m);
        o.Pad();
    }
    return true;
}
