// Fuzz target: the readers of buffer bytes. The first byte picks the reader,
// the second gives the buffer's type and alignment and how many read types
// follow it; those read types (each a buffer_read type) come next and the
// rest is the file or the bytes:
//   0  buffer_load of a file, then buffer_read in the types' order to the end,
//      and buffer_peek of every type around the ends;
//   1  buffer_load_partial of the file into a buffer of the chosen type and
//      alignment at offsets the first read-type bytes give, then the reads;
//   2  buffer_decompress of the bytes, then the reads of what came out;
//   3  buffer_base64_decode of the bytes as text and buffer_base64_decode_ext
//      into a buffer of the chosen type, then the reads;
//   4  values read from the bytes in their buffer form until one is refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzBuiltins.h"
#include "core/IBuffer.h"
#include "core/ValueText.h"

namespace {

constexpr const char* kBufferFile = "data.bin";
constexpr int32_t kMaxReads = 2048;
constexpr int32_t kReadTypes = buffer_text;  // 1 .. 13

// Reads in the order of types (each taken as 1 .. 13), round after round,
// until a read runs past the end (a wrap buffer: until it went round twice);
// then peeks of every type around the ends.
void FuzzBuffers_ReadAll(const RValue& buffer, const std::vector<uint8_t>& types)
{
    if (!Fuzz_CallNumber("buffer_exists", {buffer})) return;
    Fuzz_Call("buffer_seek", {buffer, 0, 0});
    const std::vector<uint8_t> order = types.empty() ? std::vector<uint8_t>{0, 10, 5} : types;
    const double size = Fuzz_CallNumber("buffer_get_size", {buffer});
    const int32_t reads = static_cast<int32_t>(std::min<double>(kMaxReads, 2 * size + 16));
    for (int32_t n = 0; n < reads; ++n) {
        const int type = 1 + order[static_cast<size_t>(n) % order.size()] % kReadTypes;
        if (!Fuzz_Call("buffer_read", {buffer, type})) break;  // past the end
    }
    for (int type = 1; type <= kReadTypes; ++type)
        for (double at : {-1.0, 0.0, size - 8, size - 1, size}) Fuzz_Call("buffer_peek", {buffer, at, type});
}

RValue FuzzBuffers_Load(const std::vector<uint8_t>& file)
{
    Fuzz_WriteSaveFile(kBufferFile, file.data(), file.size());
    RValue buffer;
    Fuzz_Call("buffer_load", {kBufferFile}, &buffer);
    return buffer;
}

// A buffer of the type (0-3) and alignment (1, 2, 4 or 8) the byte gives.
RValue FuzzBuffers_Create(uint8_t shape, size_t size)
{
    RValue buffer;
    Fuzz_Call("buffer_create", {static_cast<int>(size), shape & 3, 1 << ((shape >> 2) & 3)}, &buffer);
    return buffer;
}

int FuzzBuffers_Byte(const std::vector<uint8_t>& bytes, size_t at, int otherwise)
{
    return at < bytes.size() ? static_cast<int8_t>(bytes[at]) : otherwise;
}

void FuzzBuffers_Values(const std::vector<uint8_t>& bytes)
{
    IBuffer buffer(static_cast<int32_t>(bytes.size()), buffer_fixed, 1);
    if (!bytes.empty()) buffer.WriteData(bytes.data(), static_cast<int32_t>(bytes.size()), 1);
    buffer.Seek(0, 0);
    for (int32_t n = 0; n < kMaxReads; ++n) {
        RValue v;
        RValue_InitUndefined(&v);
        const bool ok = RValue_ReadFromBuffer(&v, &buffer);
        RValue_Release(&v);
        if (!ok) break;
    }
}

void FuzzBuffers_Run(int32_t which, uint8_t shape, const std::vector<uint8_t>& types, const std::vector<uint8_t>& rest)
{
    RValue buffer;
    RValue_InitUndefined(&buffer);
    switch (which) {
    case 0: buffer = FuzzBuffers_Load(rest); break;
    case 1: {
        Fuzz_WriteSaveFile(kBufferFile, rest.data(), rest.size());
        buffer = FuzzBuffers_Create(shape, rest.size() / 2 + 1);
        Fuzz_Call("buffer_load_partial", {buffer, kBufferFile, FuzzBuffers_Byte(types, 0, 0),
                                          FuzzBuffers_Byte(types, 1, -1), FuzzBuffers_Byte(types, 2, 0)});
        break;
    }
    case 2: {
        RValue packed = FuzzBuffers_Create(shape, rest.size());
        for (uint8_t b : rest) Fuzz_Call("buffer_write", {packed, buffer_u8, b});
        Fuzz_Call("buffer_decompress", {packed}, &buffer);
        RValue_Release(&packed);
        break;
    }
    case 3: {
        const std::string text(rest.begin(), rest.end());
        Fuzz_Call("buffer_base64_decode", {text}, &buffer);
        FuzzBuffers_ReadAll(buffer, types);
        RValue_Release(&buffer);
        buffer = FuzzBuffers_Create(shape, 16);
        Fuzz_Call("buffer_base64_decode_ext", {buffer, text, FuzzBuffers_Byte(types, 0, 0)});
        break;
    }
    default: FuzzBuffers_Values(rest); return;
    }
    FuzzBuffers_ReadAll(buffer, types);
    RValue_Release(&buffer);
}

// Every fixed-size type and both texts, written by buffer_write.
std::vector<uint8_t> FuzzBuffers_Written(int type, int alignment)
{
    RValue buffer;
    Fuzz_Call("buffer_create", {1, type, alignment}, &buffer);
    for (int t = buffer_u8; t <= buffer_text; ++t) {
        if (t == buffer_string || t == buffer_text) Fuzz_Call("buffer_write", {buffer, t, "text"});
        else Fuzz_Call("buffer_write", {buffer, t, t * 37.25 - 200});
    }
    Fuzz_Call("buffer_save", {buffer, kBufferFile});
    RValue_Release(&buffer);
    return Fuzz_ReadSaveFile(kBufferFile);
}

std::vector<uint8_t> FuzzBuffers_Seed(uint8_t which, uint8_t shape, const std::vector<uint8_t>& types,
                                      const std::vector<uint8_t>& rest)
{
    return Fuzz_Seed({which, static_cast<uint8_t>(shape | types.size() << 4)}, Fuzz_Seed(types, rest));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngine();
    if (size < 2) return 0;
    const size_t typeCount = std::min<size_t>(data[1] >> 4, size - 2);
    const std::vector<uint8_t> types(data + 2, data + 2 + typeCount);
    const std::vector<uint8_t> rest(data + 2 + typeCount, data + size);
    FuzzBuffers_Run(data[0] % 5, data[1] & 15, types, rest);
    Fuzz_EndInput();
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    Fuzz_StartEngine();
    std::vector<std::vector<uint8_t>> seeds;
    std::vector<uint8_t> everyType;
    for (uint8_t t = 0; t < kReadTypes; ++t) everyType.push_back(t);
    const std::vector<uint8_t> grown = FuzzBuffers_Written(buffer_grow, 1);
    seeds.push_back(FuzzBuffers_Seed(0, 1, everyType, grown));
    seeds.push_back(FuzzBuffers_Seed(0, 1, {10, 0}, FuzzBuffers_Written(buffer_grow, 4)));
    seeds.push_back(FuzzBuffers_Seed(1, 2 | 4, {2, 0xFF, 3}, grown));
    // The bytes as buffer_compress packs them and buffer_base64_encode writes them.
    RValue buffer, packed, text;
    Fuzz_Call("buffer_load", {kBufferFile}, &buffer);
    Fuzz_Call("buffer_compress", {buffer, 0, static_cast<int>(grown.size())}, &packed);
    Fuzz_Call("buffer_save", {packed, kBufferFile});
    seeds.push_back(FuzzBuffers_Seed(2, 1, {0, 10}, Fuzz_ReadSaveFile(kBufferFile)));
    Fuzz_Call("buffer_base64_encode", {buffer, 0, static_cast<int>(grown.size())}, &text);
    seeds.push_back(FuzzBuffers_Seed(3, 3, {4}, Fuzz_Bytes(RValue_GetText(&text) ? RValue_GetText(&text) : "")));
    for (RValue* v : {&buffer, &packed, &text}) RValue_Release(v);
    // Values in their buffer form: every kind, an array of arrays among them.
    IBuffer values(16, buffer_grow, 1);
    RValue v;
    RValue_InitReal(&v, 2.5);
    RValue_WriteToBuffer(&v, &values);
    RValue_SetString(&v, "text");
    RValue_WriteToBuffer(&v, &values);
    RValue_Release(&v);
    RValue_InitInt64(&v, -5);
    RValue_WriteToBuffer(&v, &values);
    RValue_InitInt32(&v, 7);
    RValue_WriteToBuffer(&v, &values);
    RValue_InitBool(&v, 1);
    RValue_WriteToBuffer(&v, &values);
    RValue nested;
    Fuzz_Call("array_create", {2, "in"}, &nested);
    Fuzz_Call("array_create", {2, nested}, &v);
    RValue_WriteToBuffer(&v, &values);
    RValue_Release(&v);
    RValue_Release(&nested);
    RValue_InitUndefined(&v);
    RValue_WriteToBuffer(&v, &values);
    seeds.push_back(FuzzBuffers_Seed(4, 0, {}, std::vector<uint8_t>(values.Data(), values.Data() + values.Position())));
    Fuzz_EndInput();
    return seeds;
}
