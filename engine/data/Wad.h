// The game data file as its chunk readers see it: "FORM", a u32 length (the
// file size minus 8), then chunks {4-character tag, u32 body length, body}.
// The whole file stays in memory and every offset stored inside it is
// absolute from its first byte (0 means none). Bounds-checked reads, string
// references and the error line of a chunk that cannot be read.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct WadFile {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// The file being read or loaded; chunk readers resolve offsets against it.
extern WadFile g_WadFile;

struct WadChunk {
    uint32_t tag;     // four ASCII characters read as a little-endian u32
    uint32_t offset;  // absolute offset of the body
    uint32_t length;  // body length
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
// terminated where its length says, gives false. So does one whose record
// meets the rewritten range below (said on the error console).
bool Wad_String(uint32_t reference, const char*& text);

// The bytes of the loaded file that the load rewrites after the chunks are
// read (the code chunk's body: bytecode translated in place, uses patched
// with ids). A text there is refused: the readers keep pointers to their
// texts, and a rewritten word can take a text's terminating zero. Holds for
// the file now in g_WadFile only; a length of 0 forgets it.
void Wad_SetRewrittenRange(uint32_t offset, uint32_t length);

// The body of the file's texture-page chunk, whose page images the end of the
// load gives back to the system (read again from the file when a page is
// decoded). A text Wad_String hands out there (a damaged file) is noted: its
// bytes must stay, for the readers keep pointers to them. Holds for the file
// now in g_WadFile only; a length of 0 forgets it and the texts noted.
void Wad_SetImageChunkRange(uint32_t offset, uint32_t length);
// The texts noted inside that chunk, as sorted, merged [first, end) offsets.
std::vector<std::pair<uint32_t, uint32_t>> Wad_TextsInImageChunk();

// Whether a number read from the file truncates to an int32 (not for NaN,
// infinities or anything past the range): the conversion is defined only then.
inline bool Wad_FitsInt32(double v) { return v > -2147483649.0 && v < 2147483648.0; }

// Prints "Bad <tag> chunk: <message>\n" on the error console; returns false.
bool Wad_ChunkError(const WadChunk& chunk, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Reads "count" at `at` in the span and checks that `count` items of
// `itemSize` bytes follow it, before anything is allocated for them.
bool Wad_ReadCount(const WadChunk& chunk, const WadSpan& span, uint32_t at, uint32_t itemSize, uint32_t& count,
                   const char* what);
