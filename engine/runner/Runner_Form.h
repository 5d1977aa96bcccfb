// The game data file: "FORM", a u32 length (the file size minus 8), then
// chunks {4-character tag, u32 body length, body}. The whole file stays in
// memory and every offset stored inside it is absolute from its first byte
// (0 means none). Two passes walk the chunks: the first (Code_Load) takes the
// strings, the header, the code and the variables; the second
// (LoadGameChunks) hands every chunk in file order to the reader its
// subsystem registered for the tag.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

struct WadFile {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// The file being read or loaded; chunk readers resolve offsets against it.
extern WadFile g_WadFile;

struct WadChunk {
    uint32_t tag;         // four ASCII characters read as a little-endian u32
    uint32_t offset;      // absolute offset of the body
    uint32_t length;      // body length
    const uint8_t* body;
};

// Bounds-checked little-endian reads over a byte range (a chunk body or the
// whole file). Every read that would leave the range returns false.
struct WadSpan {
    const uint8_t* data = nullptr;
    uint32_t size = 0;

    bool Has(uint64_t at, uint64_t count) const { return at <= size && count <= size - at; }
    template <typename T>
    bool Read(uint64_t at, T& out) const
    {
        if (!Has(at, sizeof(T))) return false;
        memcpy(&out, data + at, sizeof(T));
        return true;
    }
};

inline WadSpan Wad_FileSpan() { return {g_WadFile.data, g_WadFile.size}; }
inline WadSpan Wad_BodySpan(const WadChunk& chunk) { return {chunk.body, chunk.length}; }

uint32_t Wad_Tag(const char* text);
// The tag's four characters, with anything unprintable shown as '?'.
std::string Wad_TagText(uint32_t tag);

// A string reference: the offset of a zero-terminated text whose u32 byte
// length stands in the 4 bytes before it. 0 gives null and true; a reference
// whose record does not lie whole inside the file, or whose text is not
// terminated where its length says, gives false.
bool Wad_String(uint32_t reference, const char*& text);

// Prints "Bad <tag> chunk: <message>\n" on the error console; returns false.
bool Wad_ChunkError(const WadChunk& chunk, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Reads "count" at `at` in the span and checks that `count` items of
// `itemSize` bytes follow it, before anything is allocated for them.
bool Wad_ReadCount(const WadChunk& chunk, const WadSpan& span, uint32_t at, uint32_t itemSize, uint32_t& count,
                   const char* what);

// Checks the container: "FORM", the FORM length against the size, and every
// chunk header and body inside the file. Reports the first fault.
bool Form_Validate(const uint8_t* data, uint32_t size);

// Chunk readers. A reader returns false (after its own error line) for a
// chunk it cannot read; the pass goes on and its result becomes false.
using ChunkLoader = bool (*)(const WadChunk& chunk);
// Second pass: registering a tag makes it known; a null reader accepts and
// skips the chunk. Re-registering replaces the reader.
void Form_RegisterChunkLoader(const char* tag, ChunkLoader loader);
// First pass: tags without a first-pass reader are passed over.
void Form_RegisterFirstPassLoader(const char* tag, ChunkLoader loader);
// Both tables back to this module's own readers and the known tags.
void Form_ResetChunkLoaders();

// The first pass. False (with a line on the error console) for a file that
// fails Form_Validate or a chunk its reader rejects.
bool Code_Load(const uint8_t* data, uint32_t size);
// The second pass, with the options reset first. False for a file that fails
// Form_Validate (no chunk is read then), an unknown tag ("unknown Chunk
// %s:%d\n"; the walk goes on) or a chunk its reader rejects.
bool LoadGameChunks(const uint8_t* data, uint32_t size);

// Reads the whole game file into memory as g_WadFile. When it cannot be read:
// false, "FAILED to load File %s\n" on the release console and "Reason: %s\n"
// (not found, a directory, empty, unreadable, ...) on the error console.
bool Runner_ReadGameFile(const char* path);
// Frees the loaded file and forgets every table read from it.
void RunnerUnloadGame();
