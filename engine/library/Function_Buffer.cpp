// The "buffer_" built-ins over the registry.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "library/BufferBase64.h"
#include "library/Buffer_Async.h"
#include "library/Buffer_Manager.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"

// Gives game scripts their functions for creating, filling, reading, saving, hashing, compressing
// and resizing byte buffers that they name by integer index. A call turns its arguments into plain
// values, finds the IBuffer in the registry and hands the work to one of its methods. Converting
// an argument can run script code, so functions with further arguments check the index first, read
// the rest, then look the buffer up again and use only that second pointer. Calls that could
// enlarge a buffer still held by a pending operation ask Buffer_GrowthRefused before they write.
// The options for asynchronous save groups live in one shared object that is edited in place.
Mutex* Buffer_AllocMutex();

int32_t Buffer_IndexArgument(RValue* args, int32_t i)
{
    constexpr int32_t kNoBuffer = -1;
    int32_t index = 0;
    double whole = 0;
    // The range test fails for NaN as well as for numbers outside int32. Only NaN becomes -1 here;
    // a number that is too large or too small keeps the end value the getter left in index.
    if (!ZBGetInt32InRange(args, i, &index, &whole) && std::isnan(whole)) return kNoBuffer;
    return index;
}

namespace {

// The two instance parameters are unnamed because no function here uses them. The argument count
// is fixed by the table at the end of the file, so argc is only cast to void in the bodies.
#define BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

// Indices, types, offsets and sizes are read held at the ends of the int32
// range (ZBGetInt32Held): a number past it names no buffer and lies past
// every end, where the low word of 2^32 + 8 would name offset 8.

int32_t BufferIndex(RValue* args, int32_t i) { return Buffer_IndexArgument(args, i); }

// The byte count of argument i held as above, with *past set when it lay
// above the range: no buffer holds that many bytes, so no block is asked for.
int32_t SizeArgument(RValue* args, int32_t i, double* past)
{
    // For 3e9 the size comes back held at 2147483647 and *past is 3e9, so the caller can print the
    // number the script really gave. For -3e9 or NaN *past stays 0, and the caller has only the
    // returned size to judge by.
    int32_t size = 0;
    double whole = 0;
    *past = !ZBGetInt32InRange(args, i, &size, &whole) && whole > 0 ? whole : 0;
    return size;
}

// The buffer of an index, or null after "Illegal Buffer Index %d".
IBuffer* IndexBuffer(int32_t index)
{
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) Error_Report("Illegal Buffer Index %d", index);
    return b;
}

// The buffer named by argument i (its index in *index), or null after
// "Illegal Buffer Index %d". Reading a later argument may run script code
// (a struct's valueOf or toString) that deletes the buffer: once they are
// read, the buffer is looked up again by its index.
IBuffer* ArgBuffer(RValue* args, int32_t i, int32_t* index = nullptr)
{
    const int32_t n = BufferIndex(args, i);
    if (index) *index = n;
    return IndexBuffer(n);
}

// A value to store as the writers convert it for that type, made before the
// buffer is touched: a struct's valueOf or toString, or the toString of an
// array's struct elements, is script code that may delete or resize it.
struct PlainValue {
    // Owned by this object and released by its destructor. Copying is deleted because two copies
    // would release the same value twice.
    RValue v;
    PlainValue(int32_t type, const RValue* value)
    {
        RValue_InitUndefined(&v);
        const uint32_t kind = value->kind & KIND_MASK;
        const bool text = type == buffer_string || type == buffer_text;
        // Only these pairs are converted here. A struct written as buffer_bool, an array written
        // as a number and a type outside the known range fall through to the plain copy and reach
        // the writer as they are.
        if (kind == VALUE_STRUCT && type >= buffer_u8 && type <= buffer_text && type != buffer_bool && !text) {
            // Integer types go through int64 and not double, so a value such as 2^53 + 1, which a
            // double cannot hold, keeps its last digit.
            if (type == buffer_f16 || type == buffer_f32 || type == buffer_f64)
                RValue_InitReal(&v, RValue_ToReal(value));
            else
                RValue_InitInt64(&v, RValue_ToInt64(value));
        } else if ((kind == VALUE_STRUCT || kind == VALUE_ARRAY) && text) {
            // The text belongs to tb until Free, so the string value has to be made before that
            // call. A null text, when nothing was appended, becomes the empty string.
            TextBuffer tb;
            tb.AppendValue(value);
            RValue_InitString(&v, tb.text ? tb.text : "");
            tb.Free();
        } else {
            RValue_CopyConstruct(&v, value);
        }
    }
    ~PlainValue() { RValue_Release(&v); }
    PlainValue(const PlainValue&) = delete;
    PlainValue& operator=(const PlainValue&) = delete;
};

// Releases what result held before, so a function can preset its failure value at the top and
// simply overwrite it on success.
void SetReal(RValue& result, double d)
{
    RValue_Release(&result);
    RValue_InitReal(&result, d);
}

// The same for a file load: the span Load would take from the file (measured
// by reading it, only for a held grow buffer).
bool LoadGrowthRefused(const IBuffer* b, const char* file, int32_t fileOffset, int32_t size, int32_t bufferOffset,
                       const char* name)
{
    // Only a grow buffer with operations pending can be refused, so in the other cases the file is
    // not read an extra time.
    if (b->m_type != buffer_grow || b->m_pendingOperations <= 0 || file == nullptr) return false;
    if (strncmp(file, "http://", 7) == 0 || strncmp(file, "https://", 8) == 0) return false;  // Load refuses them
    int32_t length = 0;
    uint8_t* data = LoadSave_ReadSaveOrBundleFile(file, &length);
    // A file that cannot be read is not refused here. The caller goes on to Load, whose failure
    // gives the message about opening the file.
    if (data == nullptr) return false;
    MEM_FREE(data);
    if (length <= 0) return false;
    // For a file of 100 bytes, offset 40 and size -1, from is 40 and the span is min(100, 60) =
    // 60. With a buffer offset of 10 the growth check is then asked about an end at byte 70. The
    // clamp needs length to be at least 1, which the test above ensures.
    const int32_t from = std::clamp(fileOffset, 0, length - 1);
    const int64_t span = std::min<int64_t>(size < 0 ? length : size, length - from);
    // The sum is made in 64 bits, as a buffer offset near the int32 limit plus the span would
    // overflow. A negative buffer offset counts as 0.
    return span > 0 && Buffer_GrowthRefused(b, static_cast<int64_t>(std::max(bufferOffset, 0)) + span, name);
}

// Only plain index kinds are looked at (the whole kind word), and without a
// report: a text that is not a number names no buffer.
IBuffer* QuietBuffer(const RValue* v)
{
    // The kind is compared without KIND_MASK, so a kind word with extra bits set lands in default.
    // Structs and arrays land there too, which means that asking about one does not run its
    // valueOf.
    switch (v->kind) {
    case VALUE_STRING: {
        int32_t index = -1;
        const char* text = RValue_GetText(v);
        return text != nullptr && String_ToInt32(text, &index) ? Buffer_Get(index) : nullptr;
    }
    case VALUE_INT64:  // held as the getters hold it: 2^32 + 1 is not buffer 1
        return Buffer_Get(static_cast<int32_t>(std::clamp<int64_t>(v->v64, INT32_MIN, INT32_MAX)));
    case VALUE_NUMBER: case VALUE_INT32: case VALUE_BOOL: case VALUE_REF:
        return Buffer_Get(RValue_ToInt32(v));
    default:
        return nullptr;
    }
}

BUILTIN(F_BufferCreate)
{
    (void)argc;
    // The result stays -1 on each refusal below and is replaced only once an index exists.
    SetReal(result, -1);
    double past = 0;
    const int32_t size = SizeArgument(args, 0, &past);
    // All three arguments are read before the first check, so script code behind the type or
    // alignment runs even when the size is then refused.
    const int32_t type = ZBGetInt32Held(args, 1), alignment = ZBGetInt32Held(args, 2);
    // Tested before the held size is used: 3e9 would otherwise pass as a request for 2147483647
    // bytes.
    if (past != 0) return Error_Report("buffer_create: could not allocate %.0f bytes", past);
    if (size < 0) {
        Error_Report("buffer_create: Illegal size %d", size);
        return;
    }
    // Both ends are allowed, and a size of 0 has passed the test above. The alignment is not
    // required to be a power of two here.
    if (alignment < 1 || alignment > 1024) {
        Error_Report("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    if (type < 0 || type > 4) {
        Error_Report("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer");
        return;
    }
    // A negative index means that the creation failed; it is reported and not handed to the
    // script.
    const int32_t index = Buffer_Create(size, type, alignment);
    if (index < 0) return Error_Report("buffer_create: could not allocate %d bytes", size);
    SetReal(result, index);
}

BUILTIN(F_BufferDelete)
{
    (void)argc;
    (void)result;
    // Held from before the lookup until after the free, so code that takes the same mutex cannot
    // come between the check for pending operations and the release of the buffer.
    MutexGuard guard(Buffer_AllocMutex());
    const int32_t index = BufferIndex(args, 0);
    IBuffer* b = Buffer_Get(index);
    // An unknown index is passed over without a report, so deleting the same buffer twice is
    // silent, unlike the other functions that go through ArgBuffer.
    if (b == nullptr) return;
    if (b->m_pendingOperations > 0) {
        Error_Report("Cannot delete buffer, it's in use by %d others", b->m_pendingOperations);
        return;
    }
    Buffer_Free(index);
}

BUILTIN(F_BufferWrite)
{
    (void)argc;
    // The script sees -1 when the index names no buffer, -2 when growth is refused, and otherwise
    // whatever Write returns.
    SetReal(result, -1);
    int32_t index = -1;
    // This lookup only reports a bad index before the other arguments are read. Its pointer is
    // dropped on purpose, because making the value below may delete the buffer.
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    const int32_t type = ZBGetInt32Held(args, 1);
    // The type has to be read first, since it decides how the value is converted. The end position
    // is then worked out from the converted value, the same one that Write receives.
    const PlainValue value(type, &args[2]);
    IBuffer* b = IndexBuffer(index);
    if (b == nullptr) return;
    if (type >= buffer_u8 && type <= buffer_text &&
        Buffer_GrowthRefused(b, Buffer_WriteEnd(b, type, &value.v), "buffer_write")) {
        // The same code that Write gives when the value does not fit, so a script has one number
        // to test for both cases.
        SetReal(result, -2);
        return;
    }
    const int32_t written = b->Write(type, &value.v);
    SetReal(result, written);
    // A grow buffer refuses only when it cannot grow (past the 32-bit size or
    // out of memory): the value is lost, which the error console tells.
    if (written == -2 && b->m_type == buffer_grow)
        ErrorConsole_Output("buffer_write: the grow buffer %d cannot grow to hold the value at position %d\n", index,
                            b->m_position);
}

BUILTIN(F_BufferRead)
{
    (void)argc;
    SetReal(result, 0);
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    const int32_t type = ZBGetInt32Held(args, 1);
    IBuffer* b = IndexBuffer(index);
    if (b == nullptr) return;
    // Read fills a separate value so that a failed read cannot disturb the 0 already in result.
    RValue v;
    RValue_InitReal(&v, 0);
    // Zero means success. The value is moved to result by plain assignment, so v must not be
    // released on this path, or result would lose what it refers to.
    if (b->Read(type, &v) == 0) {
        RValue_Release(&result);
        result = v;
        return;
    }
    // A failed Read leaves a number in v as its reason. Only -3 is reported as a read past the
    // end; other failures return 0 without a message.
    bool past = (v.kind & KIND_MASK) == VALUE_NUMBER && v.val == -3.0;
    RValue_Release(&v);
    if (past) Error_Report("Attempting to read from outside the buffer, returning 0");
}

BUILTIN(F_BufferPoke)
{
    (void)argc;
    (void)result;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    // Takes arguments 1 and 2 in one call. The value in argument 3 is converted afterwards because
    // the conversion needs the type.
    const auto [offset, type] = ZBGetInt32sHeld<2>(args, 1);
    const PlainValue value(type, &args[3]);
    if (IBuffer* b = IndexBuffer(index)) b->Poke(offset, type, &value.v);
}

BUILTIN(F_BufferPeek)
{
    (void)argc;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    // The result is made undefined before the remaining arguments are read, so it stays undefined
    // if reading them deletes the buffer.
    RValue_Release(&result);
    RValue_InitUndefined(&result);
    const auto [offset, type] = ZBGetInt32sHeld<2>(args, 1);
    if (IBuffer* b = IndexBuffer(index)) b->Peek(offset, type, &result);
}

BUILTIN(F_BufferSeek)
{
    (void)argc;
    SetReal(result, -1);
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    const auto [base, offset] = ZBGetInt32sHeld<2>(args, 1);
    if (IBuffer* b = IndexBuffer(index)) SetReal(result, b->Seek(base, offset));
}

BUILTIN(F_BufferSave)
{
    (void)argc;
    SetReal(result, 0);
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    const char* file = ZBGetString(args, 1);
    // The same call that buffer_save_ext makes for offset 0 and size -1.
    if (IBuffer* b = IndexBuffer(index)) b->Save(file, 0, -1);
}

BUILTIN(F_BufferSaveExt)
{
    (void)argc;
    (void)result;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    const char* file = ZBGetString(args, 1);
    const auto [offset, size] = ZBGetInt32sHeld<2>(args, 2);
    if (IBuffer* b = IndexBuffer(index)) b->Save(file, offset, size);
}

BUILTIN(F_BufferLoad)
{
    (void)argc;
    SetReal(result, -1);
    const char* file = ZBGetString(args, 0);
    // The file is loaded into a buffer that is not yet registered. It gets an index only after
    // Load returns 1, so a failed load uses up no index and the buffer is simply deleted here.
    IBuffer* b = new Buffer_Standard();
    if (b->Load(file, 0, -1, 0) == 1) {
        SetReal(result, Buffer_Adopt(b));
        return;
    }
    delete b;
    ErrorConsole_Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", file);
}

BUILTIN(F_BufferLoadExt)
{
    (void)argc;
    (void)result;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    const char* file = ZBGetString(args, 1);
    const int32_t bufferOffset = ZBGetInt32Held(args, 2);
    IBuffer* b = IndexBuffer(index);
    // A refused growth ends the call here, so the message about opening the file is kept for a
    // Load that was tried and failed.
    if (b == nullptr || LoadGrowthRefused(b, file, 0, -1, bufferOffset, "buffer_load_ext")) return;
    if (b->Load(file, 0, -1, bufferOffset) != 1)
        ErrorConsole_Output("ERROR!!! :: Failed to open file: %s for buffer_load_ext()\n", file);
}

BUILTIN(F_BufferLoadPartial)
{
    (void)argc;
    (void)result;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    const char* file = ZBGetString(args, 1);
    // The script's order is file offset, size, buffer offset, while Load takes the same three
    // values in the same order after the file name.
    const auto [fileOffset, size, bufferOffset] = ZBGetInt32sHeld<3>(args, 2);
    IBuffer* b = IndexBuffer(index);
    if (b == nullptr || LoadGrowthRefused(b, file, fileOffset, size, bufferOffset, "buffer_load_partial")) return;
    if (b->Load(file, fileOffset, size, bufferOffset) != 1)
        ErrorConsole_Output("ERROR!!! :: Failed to open file: %s for buffer_load_partial()\n", file);
}

BUILTIN(F_BufferCopy)
{
    (void)argc;
    SetReal(result, 0);
    // The source is argument 0 and the destination argument 3, with the source's offset and size
    // between them. Both indices are settled before the numbers are read, and the later lookups
    // reuse them without reading the arguments again.
    const int32_t si = BufferIndex(args, 0), di = BufferIndex(args, 3);
    IBuffer* src = Buffer_Get(si);
    if (src == nullptr) {
        Error_Report("Illegal Source Buffer Index %d", si);
        return;
    }
    IBuffer* dst = Buffer_Get(di);
    if (dst == nullptr) {
        Error_Report("Illegal Destination Buffer Index %d", di);
        return;
    }
    // Compares the buffers found, not the script values, so two different ways of writing one
    // index are caught as well.
    if (src == dst) {
        Error_Report("Source and Destination buffers can't be the same");
        return;
    }
    const auto [offset, size] = ZBGetInt32sHeld<2>(args, 1);
    const int32_t destOffset = ZBGetInt32Held(args, 4);
    // The numbers may have run script code that deleted either buffer.
    src = Buffer_Get(si);
    dst = Buffer_Get(di);
    if (src == nullptr) return Error_Report("Illegal Source Buffer Index %d", si);
    if (dst == nullptr) return Error_Report("Illegal Destination Buffer Index %d", di);
    // The span is worked out only when the destination could grow while held. The test for a
    // source size above 0 also keeps the upper bound of the clamp below from becoming negative.
    if (dst->m_type == buffer_grow && dst->m_pendingOperations > 0 && offset < src->m_usedSize && size != 0 &&
        src->m_size > 0) {
        // The span CopyTo takes from the source, to see whether it grows the destination.
        int64_t span = size < 0 ? src->m_size : size;
        // A wrap source can supply bytes past its end by starting over, so only its size limits
        // the span. With a source of 16 bytes, offset 12 and size 10, a wrap buffer gives 10 bytes
        // and another type min(10, 4) = 4. At destination offset 20 the check asks for an end at
        // 30 or at 24.
        if (src->m_type == buffer_wrap) span = std::min<int64_t>(span, src->m_size);
        else span = std::min<int64_t>(span, src->m_size - std::clamp(offset, 0, src->m_size - 1));
        if (Buffer_GrowthRefused(dst, std::max(destOffset, 0) + span, "buffer_copy")) return;
    }
    src->CopyTo(offset, size, dst, destOffset);
}

BUILTIN(F_BufferExists)
{
    (void)argc;
    RValue_Release(&result);
    RValue_InitBool(&result, QuietBuffer(&args[0]) != nullptr);
}

BUILTIN(F_BufferGetType)
{
    (void)argc;
    IBuffer* b = QuietBuffer(&args[0]);
    // buffer_create accepts types 0 to 4, so -1 cannot be mistaken for a real type.
    SetReal(result, b ? static_cast<double>(b->m_type) : -1.0);
}

BUILTIN(F_BufferGetAlignment)
{
    (void)argc;
    IBuffer* b = QuietBuffer(&args[0]);
    SetReal(result, b ? b->m_alignment : -1);
}

BUILTIN(F_BufferFill)
{
    (void)argc;
    (void)result;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    const auto [offset, type] = ZBGetInt32sHeld<2>(args, 1);
    // The size is argument 4 but is read before the value in argument 3 is converted, so script
    // code behind the size runs first.
    const int32_t size = ZBGetInt32Held(args, 4);
    const PlainValue value(type, &args[3]);
    if (IBuffer* b = IndexBuffer(index)) b->Fill(offset, size, type, &value.v, -1, true);
}

BUILTIN(F_BufferGetSize)
{
    (void)argc;
    SetReal(result, -1);
    // Gives the size of the block, not m_usedSize. No second lookup is needed, as no argument is
    // read after the buffer is found.
    if (IBuffer* b = ArgBuffer(args, 0)) SetReal(result, b->m_size);
}

BUILTIN(F_BufferTell)
{
    (void)argc;
    SetReal(result, -1);
    if (IBuffer* b = ArgBuffer(args, 0)) SetReal(result, b->m_position);
}

// A sound or a zip worker reads the block in place: it must not move.
bool ResizeRefused(const IBuffer* b)
{
    // Counts the holders that use the block in place, whereas buffer_delete goes by
    // m_pendingOperations.
    const int32_t holders = Buffer_HoldersInPlace(b);
    if (holders <= 0) return false;
    Error_Report("Cannot resize buffer, it's in use by %d others", holders);
    return true;
}

BUILTIN(F_BufferResize)
{
    (void)argc;
    (void)result;
    int32_t index = -1;
    IBuffer* b = ArgBuffer(args, 0, &index);
    // Checked here so that a held buffer is refused before any script code behind the size runs,
    // and again below because that code may have changed the answer.
    if (b == nullptr || ResizeRefused(b)) return;
    double past = 0;
    const int32_t size = SizeArgument(args, 1, &past);
    // The size may have run script code that deleted the buffer or started a request on it.
    b = IndexBuffer(index);
    if (b == nullptr || ResizeRefused(b)) return;
    if (past != 0) return Error_Report("buffer_resize: could not allocate %.0f bytes", past);
    // A negative return from Resize means the new block could not be had.
    if (b->Resize(size) < 0) Error_Report("buffer_resize: could not allocate %d bytes", size);
}

BUILTIN(F_BufferMd5)
{
    (void)argc;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    // The hash functions and the base64 encoder below share this shape. The result is written only
    // by the buffer's own method, so after a bad index it stays as the caller prepared it.
    const auto [offset, size] = ZBGetInt32sHeld<2>(args, 1);
    if (IBuffer* b = IndexBuffer(index)) b->MD5(&result, offset, size);
}

BUILTIN(F_BufferSha1)
{
    (void)argc;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    const auto [offset, size] = ZBGetInt32sHeld<2>(args, 1);
    if (IBuffer* b = IndexBuffer(index)) b->SHA1(&result, offset, size);
}

BUILTIN(F_BufferCrc32)
{
    (void)argc;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    const auto [offset, size] = ZBGetInt32sHeld<2>(args, 1);
    if (IBuffer* b = IndexBuffer(index)) b->CRC32(&result, offset, size);
}

BUILTIN(F_BufferBase64Encode)
{
    (void)argc;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    const auto [offset, size] = ZBGetInt32sHeld<2>(args, 1);
    if (IBuffer* b = IndexBuffer(index)) b->Base64Encode(&result, offset, size);
}

BUILTIN(F_BufferBase64Decode)
{
    (void)argc;
    SetReal(result, -1);
    IBuffer* b = new Buffer_Standard();
    // As in buffer_load, the buffer is registered only after its content is complete. A text that
    // does not decode gives -1 without a report.
    if (!b->Base64Decode(ZBGetString(args, 0), 0, -1)) {
        delete b;
        return;
    }
    SetReal(result, Buffer_Adopt(b));
}

BUILTIN(F_BufferBase64DecodeExt)
{
    (void)argc;
    (void)result;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    const char* text = ZBGetString(args, 1);
    const int32_t offset = ZBGetInt32Held(args, 2);
    IBuffer* b = IndexBuffer(index);
    if (b == nullptr) return;
    // The length is needed before decoding, to find out whether the write would enlarge a held
    // buffer. A text that decodes to 3 bytes at offset 10 asks about an end at 13.
    const int32_t decoded = Base64_DecodedLength(text);
    if (decoded > 0 &&
        Buffer_GrowthRefused(b, static_cast<int64_t>(std::max(offset, 0)) + decoded, "buffer_base64_decode_ext"))
        return;
    b->Base64Decode(text, offset, -1);
}

BUILTIN(F_BufferSizeof)
{
    (void)argc;
    SetReal(result, Buffer_SizeOfType(ZBGetInt32Held(args, 0)));
}

BUILTIN(F_BufferGetAddress)
{
    (void)argc;
    RValue_Release(&result);
    IBuffer* b = ArgBuffer(args, 0);
    // This is the buffer's own block and not a copy, so the address holds only until the block is
    // moved or freed. An illegal index gives a null pointer after the report.
    RValue_InitPtr(&result, b ? b->m_data : nullptr);
}

BUILTIN(F_BufferSetUsedSize)
{
    (void)argc;
    (void)result;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr) return;
    int32_t size = ZBGetInt32Held(args, 1);
    if (size < 0) {
        Error_Report("Illegal size passed to buffer_set_used_size %d", size);
        return;
    }
    IBuffer* b = IndexBuffer(index);
    if (b == nullptr) return;
    // The used size is only raised, and it stops at the block size. With a block of 100 bytes and
    // 40 in use, a request for 60 gives 60, one for 20 leaves 40, and one for 500 gives 100.
    int32_t used = size > b->m_usedSize ? size : b->m_usedSize;
    b->m_usedSize = used < b->m_size ? used : b->m_size;
}

// The new block becomes a buffer of the source's type and alignment.
void AdoptBlock(RValue& result, IBuffer* source, uint8_t* block, int32_t length)
{
    // Takes charge of the block in both cases: an empty one is freed here, another is handed to
    // the new buffer. When it is freed, result keeps the -1 its callers set beforehand.
    if (block == nullptr || length <= 0) {
        MEM_FREE(block);
        return;
    }
    SetReal(result, Buffer_CreateFromMemory(block, length, true, static_cast<int32_t>(source->m_type),
                                            source->m_alignment));
}

BUILTIN(F_BufferCompress)
{
    (void)argc;
    SetReal(result, -1);
    // Uses Buffer_Get directly and not ArgBuffer, so that the report names buffer_compress.
    const int32_t index = BufferIndex(args, 0);
    if (Buffer_Get(index) == nullptr) return Error_Report("Error in buffer_compress(): Illegal Buffer Index");
    int32_t length = 0;
    const auto [offset, size] = ZBGetInt32sHeld<2>(args, 1);
    IBuffer* b = Buffer_Get(index);  // the numbers may have deleted it
    if (b == nullptr) return Error_Report("Error in buffer_compress(): Illegal Buffer Index");
    uint8_t* block = b->Compress(offset, size, &length);
    AdoptBlock(result, b, block, length);
}

BUILTIN(F_BufferDecompress)
{
    (void)argc;
    SetReal(result, -1);
    // One lookup is enough because the index is the only argument. The pointer stays in use until
    // AdoptBlock has read the type and alignment from it.
    IBuffer* b = Buffer_Get(BufferIndex(args, 0));
    if (b == nullptr) {
        Error_Report("Error in buffer_decompress(): Illegal Buffer Index");
        return;
    }
    int32_t length = 0;
    uint8_t* block = b->Decompress(&length);
    AdoptBlock(result, b, block, length);
}

// The surface of argument 1, or false after "surface does not exist %d".
bool ArgSurface(RValue* args)
{
    // Read by the same rule as a buffer index, so NaN becomes -1.
    const int32_t surface = BufferIndex(args, 1);
    int32_t w = 0, h = 0, bpp = 0;
    const BufferSurfaceHooks& hooks = g_BufferSurfaceHooks;
    // The hook may be unset, in which case no surface counts as existing. Only the answer matters
    // here; the measured size is thrown away.
    if (hooks.describe && hooks.describe(surface, &w, &h, &bpp)) return true;
    Error_Report("surface does not exist %d", surface);
    return false;
}

BUILTIN(F_BufferGetSurface)
{
    (void)argc;
    (void)result;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr || !ArgSurface(args)) return;
    const int32_t offset = ZBGetInt32Held(args, 2);
    const int32_t surface = BufferIndex(args, 1);
    IBuffer* b = IndexBuffer(index);
    if (b == nullptr) return;
    int32_t w = 0, h = 0, bpp = 0;
    // The hook can be called without a test, since ArgSurface has already returned true through
    // it. It is asked again because the size is needed now, after the offset has been read.
    g_BufferSurfaceHooks.describe(surface, &w, &h, &bpp);
    // bpp is counted as bytes. A surface of 64 by 32 at 4 bytes takes 8192 bytes, so at offset 16
    // the check asks about an end at 8208. The casts keep the product and the sum in 64 bits.
    if (Buffer_GrowthRefused(b, static_cast<int64_t>(std::max(offset, 0)) + static_cast<int64_t>(w) * h * bpp,
                      "buffer_get_surface"))
        return;
    // GetSurface is given no offset, so the position has to be set first, and the call therefore
    // changes the position that buffer_tell reports. SetSurface below takes its offset as an
    // argument and needs no Seek.
    b->Seek(0, offset);
    b->GetSurface(surface);
}

BUILTIN(F_BufferSetSurface)
{
    (void)argc;
    (void)result;
    int32_t index = -1;
    if (ArgBuffer(args, 0, &index) == nullptr || !ArgSurface(args)) return;
    const int32_t surface = BufferIndex(args, 1), offset = ZBGetInt32Held(args, 2);
    if (IBuffer* b = IndexBuffer(index)) b->SetSurface(surface, offset);
}

// ---- Asynchronous saves and loads ---------------------------------------------

BUILTIN(F_BufferSaveAsync)
{
    (void)argc;
    const int32_t index = BufferIndex(args, 0);
    const char* file = ZBGetString(args, 1);
    const auto [offset, size] = ZBGetInt32sHeld<2>(args, 2);
    // The index is passed on without a lookup, so a bad one is dealt with by the asynchronous
    // code. buffer_load_async works the same way.
    RValue_SetReal(&result,
                   Buffer_SaveAsyncWithCallback(index, file, offset, size, nullptr, nullptr, nullptr, false, nullptr));
}

BUILTIN(F_BufferLoadAsync)
{
    (void)argc;
    const int32_t index = BufferIndex(args, 0);
    const char* file = ZBGetString(args, 1);
    const auto [offset, size] = ZBGetInt32sHeld<2>(args, 2);
    RValue_SetReal(&result,
                   Buffer_LoadAsyncWithCallback(index, file, offset, size, nullptr, nullptr, nullptr, false, nullptr));
}

BUILTIN(F_BufferAsyncGroupBegin)
{
    (void)argc;
    (void)result;
    Buffer_BeginAsyncGroup(ZBGetString(args, 0));
}

BUILTIN(F_BufferAsyncGroupEnd)
{
    (void)argc;
    (void)args;
    RValue_SetReal(&result, Buffer_EndAsyncGroup());
}

BUILTIN(F_BufferAsyncGroupOption)
{
    (void)argc;
    // Text options, showdialog and an accepted temprloc change this to 1. The integer options, the
    // two ps5 switches and unknown names leave it at 0.
    RValue_SetReal(&result, 0);
    // A reference to the shared options, so the assignments below last beyond this call.
    AsyncGroupOptions& options = Buffer_AsyncGroupOptions();
    const char* name = ZBGetString(args, 0);
    // A std::string cannot be built from a null pointer.
    if (name == nullptr) name = "";
    const std::string option = name;
    // Reads argument 1 only when a text option was matched. A null text clears the field, since it
    // cannot be assigned to a std::string.
    auto text = [&](std::string* field, bool emptyClears) {
        const char* t = ZBGetString(args, 1);
        if (t == nullptr || (emptyClears && *t == '\0')) field->clear();
        else *field = t;
        RValue_SetReal(&result, 1);
    };
    struct IntOption {
        const char* name;
        int32_t* field;
    };
    // Integer options differ only in the field they set, so a new one needs just a row here. The
    // table is searched last, after the names that need their own handling.
    const IntOption ints[] = {{"savepadindex", &options.savePadIndex},
                              {"saveslotsize", &options.saveSlotSize},
                              {"vita_outofspace_msg", &options.vitaOutOfSpaceMsg},
                              {"accountindex", &options.accountIndex},
                              {"ps_create_backup", &options.psCreateBackup}};
    if (option == "temprloc") {
        // The location joins the sandbox's allowed lists as a folder, and only
        // one inside the save area: anything else ("/", "*") would open other
        // files to the game.
        const char* t = ZBGetString(args, 1);
        // An empty or missing location passes this test: nothing is added to the lists, yet the
        // result is 1. A refused location leaves the result at 0.
        if (t && *t && !LoadSave_InSaveArea(t)) {
            ErrorConsole_Output("buffer_async_group_option: \"temprloc\" \"%s\" lies outside the save area and is "
                                "not opened to the game\n", t);
        } else {
            if (t && *t) {
                // Kept in a local variable so that the pointer from c_str stays valid for both
                // calls. The folder is opened for reading and for writing.
                const std::string location = LoadSave_AbsolutePath(t);
                LoadSave_AddAllowed(&g_LoadSaveReadAllowList, location.c_str(), true);
                LoadSave_AddAllowed(&g_LoadSaveWriteAllowList, location.c_str(), true);
            }
            RValue_SetReal(&result, 1);
        }
    } else if (option == "subtitle") {
        text(&options.subtitle, false);
    } else if (option == "slottitle") {
        text(&options.slottitle, false);
    } else if (option == "ps4_titleid") {
        text(&options.ps4TitleId, true);
    } else if (option == "ps4_fingerprint") {
        text(&options.ps4Fingerprint, true);
    } else if (option == "ps5_titleid") {
        text(&options.ps5TitleId, true);
    } else if (option == "ps5_fingerprint") {
        text(&options.ps5Fingerprint, true);
    } else if (option == "showdialog") {
        options.showDialog = ZBGetBool(args, 1);
        RValue_SetReal(&result, 1);
    } else if (option == "ps5_nospace_dialog") {
        options.ps5NoSpaceDialog = ZBGetInt32(args, 1) != 0;
    } else if (option == "ps5_retrysavewhennospace") {
        options.ps5RetryWhenNoSpace = ZBGetInt32(args, 1) != 0;
    } else {
        for (const IntOption& o : ints)
            if (option == o.name) {
                *o.field = ZBGetInt32(args, 1);
                // Leaves the function at once, so the message about an unknown option is reached
                // only when no row matched.
                return;
            }
        ErrorConsole_Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", name);
    }
}

}  // namespace

void Buffer_RegisterBuiltins()
{
    // Both mutexes are asked for before the names are attached, and so before a script can reach
    // these functions through them. The returned pointers are not needed here.
    Buffer_AllocMutex();
    Buffer_FrameMutex();
    // The number in a row is the argument count. The functions read args without testing argc, so
    // the count must exceed the highest index they use: buffer_fill reads args[4] and needs 5.
    static const BuiltinFunctionRow kRows[] = {
        {"buffer_save_async", F_BufferSaveAsync, 4},
        {"buffer_load_async", F_BufferLoadAsync, 4},
        {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1},
        {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0},
        {"buffer_async_group_option", F_BufferAsyncGroupOption, 2},
        {"buffer_create", F_BufferCreate, 3},
        {"buffer_delete", F_BufferDelete, 1},
        {"buffer_write", F_BufferWrite, 3},
        {"buffer_read", F_BufferRead, 2},
        {"buffer_poke", F_BufferPoke, 4},
        {"buffer_peek", F_BufferPeek, 3},
        {"buffer_seek", F_BufferSeek, 3},
        {"buffer_save", F_BufferSave, 2},
        {"buffer_save_ext", F_BufferSaveExt, 4},
        {"buffer_load", F_BufferLoad, 1},
        {"buffer_load_ext", F_BufferLoadExt, 3},
        {"buffer_load_partial", F_BufferLoadPartial, 5},
        {"buffer_copy", F_BufferCopy, 5},
        {"buffer_exists", F_BufferExists, 1},
        {"buffer_get_type", F_BufferGetType, 1},
        {"buffer_get_alignment", F_BufferGetAlignment, 1},
        {"buffer_fill", F_BufferFill, 5},
        {"buffer_get_size", F_BufferGetSize, 1},
        {"buffer_tell", F_BufferTell, 1},
        {"buffer_resize", F_BufferResize, 2},
        {"buffer_md5", F_BufferMd5, 3},
        {"buffer_sha1", F_BufferSha1, 3},
        {"buffer_crc32", F_BufferCrc32, 3},
        {"buffer_base64_encode", F_BufferBase64Encode, 3},
        {"buffer_base64_decode", F_BufferBase64Decode, 1},
        {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3},
        {"buffer_sizeof", F_BufferSizeof, 1},
        {"buffer_get_address", F_BufferGetAddress, 1},
        {"buffer_get_surface", F_BufferGetSurface, 3},
        {"buffer_set_surface", F_BufferSetSurface, 3},
        {"buffer_set_used_size", F_BufferSetUsedSize, 2},
        {"buffer_compress", F_BufferCompress, 3},
        {"buffer_decompress", F_BufferDecompress, 1},
    };
    Function_Attach(kRows);
}

#undef BUILTIN
