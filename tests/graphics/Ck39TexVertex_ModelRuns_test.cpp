// Seeded runs of the vertex built-ins in validating mode, each call checked
// against a model of the buffers kept beside them: the handles creation gives
// (also from a standard-library buffer, whole or a range of it), what
// vertex_get_number and vertex_get_buffer_size read, and the refusal or
// warning every call reports (an unknown or frozen buffer, a buffer not
// begun, a deleted format, an element the format lacks or already holds, an
// element filled out of order, an unfinished vertex at the end, freezing an
// open buffer, submitting an unfinished one or with a kind it cannot draw).
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "VertexBufferTest.h"
#include "core/Builtin_Names.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "render/Graphics_Batch.h"

namespace Ck39TexVertex {

// Each step makes a random call on the real vertex built-ins, applies the same rule to a small
// model and compares the two. Buffers are kept by handle in a map, and they refer to formats by
// index, so formats are marked deleted but never removed. One xorshift stream with a fixed start
// picks everything, which makes each run the same. expectReport has to follow every checked call,
// because it also clears the captured text and the abort flag for the next one.
struct Ck39ModelFormat {
    double id;
    bool deleted;
    // Kept in declaration order; the position of an element here is its bit number in the buffer's
    // mask.
    std::vector<std::pair<uint32_t, uint32_t>> elements;  // type, usage
    uint32_t stride;
};
struct Ck39ModelBuffer {
    bool frozen = false;
    int building = -1;  // index of the format given to vertex_begin while open
    int format = -1;    // index of the format of the last vertex_end
    // Bit i of mask says that element i of the current vertex is filled, so a non-zero mask means
    // an unfinished vertex. The capacity and writeOffset are in bytes.
    uint32_t mask = 0, capacity = 0, writeOffset = 0;
    int32_t count = 0;
};

class Ck39TexVertexModelRuns : public VertexBufferTest {};

TEST_F(Ck39TexVertexModelRuns, EveryCallReadsAndReportsAsTheModelSays)
{
    VertexBuffer_FreeAll();  // the model starts from an empty table
    std::vector<Ck39ModelFormat> formats;
    auto makeFormat = [&](int kind) {
        Ck39ModelFormat f{};
        Call("vertex_format_begin", {});
        auto add = [&](const char* name, uint32_t type, uint32_t usage) {
            Call(name, {});
            f.elements.push_back({type, usage});
            // Types 1 to 4 take 4, 8, 12 and 16 bytes, and the others used here 4. The three kinds
            // thus have strides of 8 + 4 = 12, 12 + 4 + 8 = 24 and 4 + 8 + 8 = 20.
            f.stride += type == 1 ? 4 : type == 2 ? 8 : type == 3 ? 12 : type == 4 ? 16 : 4;
        };
        // Position and colour; 3d position, colour and texture coordinate; colour and two positions.
        if (kind == 0) {
            add("vertex_format_add_position", 2, 1);
            add("vertex_format_add_colour", 5, 2);
        }
        if (kind == 1) {
            add("vertex_format_add_position_3d", 3, 1);
            add("vertex_format_add_colour", 5, 2);
            add("vertex_format_add_texcoord", 2, 4);
        }
        if (kind == 2) {
            // The repeated position makes the writer choose: the first vertex_position of a vertex
            // fills element 1 and the second element 2. A third before any colour is refused as
            // already written.
            add("vertex_format_add_colour", 5, 2);
            add("vertex_format_add_position", 2, 1);
            add("vertex_format_add_position", 2, 1);
        }
        f.id = Call("vertex_format_end", {});
        formats.push_back(f);
    };
    for (int k = 0; k < 3; ++k) makeFormat(k);
    // The writers with their argument counts, element type and usage (0: any).
    struct W {
        const char* name;
        int argc;
        uint32_t type, usage;
    };
    // No format made here holds a normal, a float1 or a ubyte4, so those writers exercise the
    // missing-type refusal. The argument counts include the buffer handle.
    const W writers[] = {{"vertex_position", 3, 2, 1}, {"vertex_position_3d", 4, 3, 1}, {"vertex_colour", 3, 5, 2},
                         {"vertex_argb", 2, 5, 2},     {"vertex_texcoord", 3, 2, 4},    {"vertex_normal", 4, 3, 3},
                         {"vertex_float2", 3, 2, 0},   {"vertex_float1", 2, 1, 0},      {"vertex_ubyte4", 5, 6, 0}};
    std::map<int, Ck39ModelBuffer> buffers;
    uint64_t state = 0x1234567;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::string log;
    // Expected text need only occur somewhere in the two captured outputs. An empty text means
    // that none of the three marker words may occur, in either case of "vertex", so unrelated
    // lines do not fail the run.
    auto expectReport = [&](const std::string& text) {
        const std::string got = capture.error.m_text + capture.release.m_text;
        if (text.empty()) {
            EXPECT_EQ(got.find("VERTEX"), std::string::npos) << log << got;
            EXPECT_EQ(got.find("vertex"), std::string::npos) << log << got;
            EXPECT_EQ(got.find("Illegal"), std::string::npos) << log << got;
        } else {
            EXPECT_NE(got.find(text), std::string::npos) << log << "want: " << text << "\ngot: " << got;
        }
        capture.error.m_text.clear();
        capture.release.m_text.clear();
        g_ErrorAbortRequested = false;
    };
    auto pickHandle = [&]() -> int {
        // One pick in eight, and every pick while no buffer exists, is a bare number from 0 to 5
        // that may name nothing. The other picks take an existing handle.
        if (buffers.empty() || next() % 8 == 0) return int(next() % 6);
        auto it = buffers.begin();
        std::advance(it, next() % buffers.size());
        return it->first;
    };
    // The run stops at the first failure, since model and built-ins may have parted and later
    // mismatches would mean little.
    for (int step = 0; step < 20000 && !HasFailure(); ++step) {
        const int op = int(next() % 16);
        const int h = pickHandle();
        auto it = buffers.find(h);
        // Null stands for an unknown handle. The pointer survives insertions into the map but not
        // the erase in the delete case, after which it is not used.
        Ck39ModelBuffer* b = it == buffers.end() ? nullptr : &it->second;
        log += std::to_string(op) + " h" + std::to_string(h) + "\n";
        if (log.size() > 3000) log.erase(0, log.size() - 3000);
        switch (op) {
        case 0: {
            if (buffers.size() > 8) break;
            const double got = Call("vertex_create_buffer", {});
            // Creation must give the lowest free handle: with 0, 1 and 3 in use the next one is 2.
            int want = 0;
            while (buffers.count(want)) ++want;
            EXPECT_EQ(got, want) << log;
            buffers[want].capacity = 32768;
            expectReport("");
            break;
        }
        case 1: {
            if (buffers.size() > 8) break;
            const double sizes[] = {0, 100, 300, 1000};
            const double size = sizes[next() % 4];
            const double got = Call("vertex_create_buffer_ext", {size});
            int want = 0;
            while (buffers.count(want)) ++want;
            EXPECT_EQ(got, want) << log;
            // Requests below 256 bytes are raised to it, so 0 and 100 both give 256 while 300
            // stays 300.
            buffers[want].capacity = std::max(uint32_t(size), 256u);
            expectReport("");
            break;
        }
        case 2:
            Call("vertex_delete_buffer", {double(h)});
            if (!b) expectReport("vertex_delete_buffer: Invalid vertex buffer specified");
            else {
                buffers.erase(h);
                expectReport("");
            }
            break;
        case 3: {
            const int fi = int(next() % formats.size());
            Call("vertex_begin", {double(h), formats[fi].id});
            if (!b || b->frozen) expectReport("Illegal vertex buffer specified");
            else if (formats[fi].deleted) expectReport("Illegal vertex format specified");
            else {
                // Beginning again is allowed on an open buffer and drops its partial vertex and
                // its count. The capacity and the format of the last vertex_end stay, so the
                // buffer can still be submitted.
                b->mask = 0;
                b->building = fi;
                b->writeOffset = 0;
                b->count = 0;
                expectReport("");
            }
            break;
        }
        case 4:
            Call("vertex_end", {double(h)});
            if (!b || b->frozen) expectReport("Illegal vertex buffer specified.");
            else if (b->mask) expectReport("Must finish writing vertex before end.");
            else {
                // Ending a buffer that is not open reports nothing but copies -1 into format. A
                // second vertex_end in a row therefore makes later submits fail as unfinished.
                b->format = b->building;
                b->building = -1;
                expectReport("");
            }
            break;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9: {
            const W& w = writers[next() % (sizeof writers / sizeof writers[0])];
            std::vector<double> args = {double(h)};
            for (int i = 1; i < w.argc; ++i) args.push_back(1);
            Call(w.name, args);
            if (!b || b->frozen) {
                expectReport("VERTEX BUILDER: Illegal vertex buffer specified.");
                break;
            }
            if (b->building < 0) {
                expectReport("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
                break;
            }
            const Ck39ModelFormat& f = formats[b->building];
            if (f.deleted) {
                expectReport("VERTEX BUILDER: vertex format invalid");
                break;
            }
            // Room is made before the element is looked up, so even a refused write can grow the
            // buffer. With stride 24 and capacity 256, ten vertices end at 240; 264 bytes are
            // needed, and the capacity becomes 256 + 128 + 24 = 408.
            if (b->capacity < b->writeOffset + f.stride) b->capacity = b->capacity + b->capacity / 2 + f.stride;
            int chosen = -1;
            bool matched = false;
            // The first matching element still empty is taken. The two flags tell the refusals
            // apart: matched stays false when the format lacks the type, while chosen stays -1
            // when all matches are filled.
            for (size_t i = 0; i < f.elements.size(); ++i) {
                if (f.elements[i].first != w.type || (w.usage && f.elements[i].second != w.usage)) continue;
                matched = true;
                if (!(b->mask & (1u << i))) {
                    chosen = int(i);
                    break;
                }
            }
            if (!matched) {
                expectReport("VERTEX BUILDER: Vertex format does not contain selected type.");
                break;
            }
            if (chosen < 0) {
                expectReport("VERTEX BUILDER: element already written");
                break;
            }
            bool outOfOrder = false;
            b->mask |= 1u << chosen;
            // An empty element before the chosen one gives a warning, yet the write counts. In the
            // 24-byte format a texture coordinate written first sets bit 2 with bits 0 and 1
            // empty. Writers with usage 0 never warn.
            for (int i = 0; i < chosen; ++i) outOfOrder |= w.usage && !(b->mask & (1u << i));
            if (outOfOrder) expectReport("filled out of order");
            else expectReport("");
            // With three elements the vertex is complete at mask 7, in whatever order the bits
            // were set; only then do the count and offset move.
            if (b->mask == (1u << f.elements.size()) - 1) {
                b->mask = 0;
                ++b->count;
                b->writeOffset += f.stride;
            }
            break;
        }
        case 10: {
            const double r = Call("vertex_freeze", {double(h)});
            if (!b || b->frozen) {
                EXPECT_EQ(r, -1) << log;
                expectReport("vertex_freeze: Illegal vertex buffer specified.");
            } else if (b->building >= 0) {
                EXPECT_EQ(r, -1) << log;
                expectReport("vertex_freeze: must end the vertex builder first");
            } else {
                EXPECT_EQ(r, 0) << log;
                // A missing or deleted format is reported, but the call still returns 0 and the
                // buffer is frozen from then on.
                b->frozen = true;
                if (b->format < 0 || formats[b->format].deleted) expectReport("Invalid vertex format");
                else expectReport("");
            }
            break;
        }
        case 11: {
            const double n = Call("vertex_get_number", {double(h)});
            if (!b) {
                EXPECT_EQ(n, 0) << log;
                expectReport("vertex_get_number: specified vertex buffer doesn't exists");
            } else {
                EXPECT_EQ(n, b->count) << log;
                expectReport("");
            }
            // This is a second call with its own report, and an unknown handle gives -1 here but 0
            // above. The size read is the capacity, which checks the growth rule of the writers.
            const double c = Call("vertex_get_buffer_size", {double(h)});
            if (!b) {
                EXPECT_EQ(c, -1) << log;
                expectReport("Vertex Buffer index is out of range");
            } else {
                EXPECT_EQ(c, b->capacity) << log;
                expectReport("");
            }
            break;
        }
        case 12: {
            const int kind = int(next() % 8);
            Call("vertex_submit", {double(h), double(kind), -1});
            // The batch is flushed before the reports are read, so anything reported while drawing
            // counts towards this step.
            GR_Batch_Flush();
            if (!b) expectReport("vertex_submit: Illegal vertex buffer specified.");
            else if (b->format < 0) expectReport("vertex_submit: Must finish with vertex_end() before submitting.");
            else if (kind < 1 || kind > (b->frozen ? 5 : 6)) expectReport("vertex_submit: Primitive type error.");
            else if (formats[b->format].deleted && !b->frozen) expectReport("vertex_submit: vertex format invalid");
            else expectReport("");
            break;
        }
        case 13:
            if (next() % 10 == 0) {
                const int fi = int(next() % formats.size());
                Call("vertex_format_delete", {formats[fi].id});
                formats[fi].deleted = true;
                // Each deletion adds a fresh format, so at least three live ones remain. Deleting
                // one already deleted must report nothing.
                makeFormat(int(next() % 3));
                expectReport("");
            }
            break;
        case 14:
        case 15: {
            // From a standard-library buffer, whole or a range of it.
            if (buffers.size() > 8) break;
            if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
            const double sizes[] = {1, 20, 100, 300, 1000};
            const double size = sizes[next() % 5];
            const double source = Call("buffer_create", {size, 0, 1});
            // Filled part way: the used size is what a buffer made from it takes.
            const double used = double(next() % uint64_t(size + 1));
            if (used > 0) Call("buffer_fill", {source, 0, 1, 7, used});
            const IBuffer* sourceBuffer = Buffer_Get(int32_t(source));
            ASSERT_NE(sourceBuffer, nullptr);
            // The model derives sizes from used, so the source must really report that many bytes
            // before anything is made from it.
            ASSERT_EQ(sourceBuffer->UsedSize(), int32_t(used));
            const int fi = int(next() % formats.size());
            const Ck39ModelFormat& f = formats[fi];
            int want = 0;
            while (buffers.count(want)) ++want;
            double got;
            Ck39ModelBuffer made;
            if (op == 14) {
                got = Call("vertex_create_buffer_from_buffer", {source, f.id});
                // The whole used size is taken even when it is no multiple of the stride: 100
                // bytes at stride 24 give 4 vertices, an offset of 100 and a capacity of 256.
                made.capacity = std::max(uint32_t(used), 256u);
                made.count = int32_t(uint32_t(used) / f.stride);
                made.writeOffset = uint32_t(used);
            } else {
                const double counts[] = {0, 1, 5, 100};
                const double count = counts[next() % 4];
                got = Call("vertex_create_buffer_from_buffer_ext", {source, f.id, double(next() % 2000), count});
                // Here the capacity is exactly count times stride, without the 256 minimum, so a
                // count of 0 gives 0. The count stands as asked even when the offset, up to 1999,
                // lies past the source's end.
                made.capacity = uint32_t(count) * f.stride;
                made.count = int32_t(count);
                made.writeOffset = made.capacity;
            }
            // The source goes before the checks, so the early break leaves none behind and later
            // steps use the vertex buffer without it.
            Call("buffer_delete", {source});
            if (f.deleted) {
                EXPECT_EQ(got, -1) << log;
                expectReport("specified vertex format doesn't exist");
                break;
            }
            EXPECT_EQ(got, want) << log;
            // The new buffer counts as already ended with this format, so it can be submitted or
            // frozen without vertex_begin.
            made.format = fi;
            buffers[want] = made;
            expectReport("");
            break;
        }
        }
    }
}

}  // namespace Ck39TexVertex
