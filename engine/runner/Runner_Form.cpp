/*
 * Loads a game file whole into memory, checks its FORM container and hands each non-empty chunk to
 * the reader registered for its tag. The expected order is Runner_ReadGameFile, then Code_Load for
 * the first pass, then LoadGameChunks for the second; the two passes share the container check and
 * the chunk walk but have separate reader tables. g_WadFile describes the current bytes and is set
 * before the readers run, because some of them resolve offsets against the whole file.
 * RunnerUnloadGame undoes a load and frees the block.
 */
#include "runner/Runner_Form.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "graphics/Graphics_TextureTable.h"
#include "objects/Path.h"
#include "platform/MemoryManager.h"
#include "runner/Console.h"
#include "runner/Runner_Assets.h"
#include "runner/Runner_Backgrounds.h"
#include "runner/Runner_Fonts.h"
#include "runner/Runner_CodeChunks.h"
#include "runner/Runner_GameLists.h"
#include "runner/Runner_Header.h"
#include "runner/Runner_Options.h"
#include "runner/Runner_Strings.h"
#include "runner/Runner_TexturePages.h"

WadFile g_WadFile;

static uint8_t* s_ownedData = nullptr;  // the block read by Runner_ReadGameFile

// Copies the bytes in memory order, as WalkChunks does with tags from the file, so the two compare
// directly. The text must hold at least four characters.
uint32_t Wad_Tag(const char* text)
{
    uint32_t tag = 0;
    memcpy(&tag, text, 4);
    return tag;
}

std::string Wad_TagText(uint32_t tag)
{
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: on a little-endian machine "FORM" is 0x4D524F46, whose low byte 0x46
        // is 'F'. Bytes outside printable ASCII stay '?'.
        char c = static_cast<char>(tag >> (8 * i));
        if (c >= 32 && c < 127) text[i] = c;
    }
    return text;
}

// A reference is the absolute offset of the characters, with the length in the four bytes before:
// for 100 and length 5, the length is at 96, the text at 100 to 104 and the required zero at 105.
// The result points into the file, so it lives only as long as the loaded block.
bool Wad_String(uint32_t reference, const char*& text)
{
    text = nullptr;
    // No string is a valid answer: success with a null text, which callers must expect.
    if (reference == 0) return true;
    uint32_t length = 0;
    WadSpan file = Wad_FileSpan();
    if (reference < 4 || !file.Read(reference - 4, length)) return false;
    if (!file.Has(reference, static_cast<uint64_t>(length) + 1) || file.data[reference + length] != 0) return false;
    text = reinterpret_cast<const char*>(file.data + reference);
    return true;
}

// Always false, so a reader can report and fail in a single return.
bool Wad_ChunkError(const WadChunk& chunk, const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    ErrorConsole_Output("Bad %s chunk: %s\n", Wad_TagText(chunk.tag).c_str(), message);
    return false;
}

bool Wad_ReadCount(const WadChunk& chunk, const WadSpan& span, uint32_t at, uint32_t itemSize, uint32_t& count,
                   const char* what)
{
    if (!span.Read(at, count)) return Wad_ChunkError(chunk, "no room for the %s count at %u", what, at);
    // With a 24-byte span, at 4 and 4-byte items, a count of 4 fills bytes 8 to 23 and 5 is
    // refused. Widening first keeps a huge count from wrapping past the check.
    if (!span.Has(static_cast<uint64_t>(at) + 4, static_cast<uint64_t>(count) * itemSize))
        return Wad_ChunkError(chunk, "%u %s do not fit in %u bytes", count, what, span.size);
    return true;
}

// The file the first pass just rejected: the second pass that follows does not
// report the same fault again.
static bool s_rejected = false;
// Only compared as an address, never read through, since the block may be gone by then.
static const uint8_t* s_rejectedData = nullptr;
static uint32_t s_rejectedSize = 0;

static bool ValidateContainer(const uint8_t* data, uint32_t size, bool report);

bool Form_Validate(const uint8_t* data, uint32_t size) { return ValidateContainer(data, size, true); }

static bool ValidateContainer(const uint8_t* data, uint32_t size, bool report)
{
    if (data == nullptr || size < 8) {
        if (report) ErrorConsole_Output("Game data: a file of %u bytes is too short to hold a FORM header\n", size);
        return false;
    }
    if (memcmp(data, "FORM", 4) != 0) {
        if (report) ErrorConsole_Output("Game data: the file does not begin with \"FORM\"\n");
        return false;
    }
    uint32_t formLength = 0;
    memcpy(&formLength, data + 4, 4);
    // The stored length leaves out the 8-byte header, so a 100-byte file must say 92. The 64-bit
    // sum keeps a length near the 32-bit limit from wrapping into a match.
    if (static_cast<uint64_t>(formLength) + 8 != size) {
        if (report)
            ErrorConsole_Output("Error attempting to load wad file with unexpected size %d szFORM %d\n",
                                static_cast<int>(size), static_cast<int>(formLength));
        return false;
    }
    WadSpan file{data, size};
    for (uint32_t at = 8; at < size;) {
        uint32_t tag = 0, length = 0;
        if (!file.Read(at, tag) || !file.Read(at + 4, length)) {
            if (report) ErrorConsole_Output("Game data: truncated chunk header at offset %u\n", at);
            return false;
        }
        if (!file.Has(static_cast<uint64_t>(at) + 8, length)) {
            if (report)
                ErrorConsole_Output("Game data: chunk %s at offset %u has length %u, past the end of the file (%u bytes)\n",
                                    Wad_TagText(tag).c_str(), at, length, size);
            return false;
        }
        // Cannot wrap, as the check above put the end of this chunk within size. The loop ends
        // only when a chunk stops exactly at size; one to seven spare bytes fail as a truncated
        // header.
        at += 8 + length;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Chunk-reader tables.

namespace {

// A null loader marks a known tag that is accepted without being read. A tag absent from the table
// is an error in the second pass only.
struct LoaderEntry {
    uint32_t tag = 0;
    ChunkLoader loader;
};

std::vector<LoaderEntry> s_firstPass;
std::vector<LoaderEntry> s_secondPass;
bool s_tablesReady = false;

// Replaces the entry of a tag already present, so the latest registration wins and each table
// holds a tag once.
void Register(std::vector<LoaderEntry>& table, const char* tag, ChunkLoader loader)
{
    uint32_t t = Wad_Tag(tag);
    for (LoaderEntry& e : table) {
        if (e.tag == t) {
            e.loader = loader;
            return;
        }
    }
    table.push_back({t, loader});
}

const LoaderEntry* Find(const std::vector<LoaderEntry>& table, uint32_t tag)
{
    for (const LoaderEntry& e : table)
        if (e.tag == tag) return &e;
    return nullptr;
}

bool NineSlice_Load(const WadChunk&)
{
    ErrorConsole_Output("Nine-slice resource type not handled yet\n");
    return true;
}

void EnsureTables()
{
    if (!s_tablesReady) Form_ResetChunkLoaders();
}

// Walks the validated chunks; zero-length ones are skipped.
template <typename Visit>
bool WalkChunks(const uint8_t* data, uint32_t size, Visit visit)
{
    // A failing reader does not stop the walk: later chunks are still visited and can report their
    // own faults, and the pass as a whole returns false.
    bool ok = true;
    for (uint32_t at = 8; at + 8 <= size;) {
        WadChunk chunk;
        memcpy(&chunk.tag, data + at, 4);
        memcpy(&chunk.length, data + at + 4, 4);
        chunk.offset = at + 8;
        chunk.body = data + at + 8;
        at += 8 + chunk.length;
        if (chunk.length == 0) continue;
        if (!visit(chunk)) ok = false;
    }
    return ok;
}

}  // namespace

void Form_RegisterChunkLoader(const char* tag, ChunkLoader loader)
{
    // The built-in entries must exist first; otherwise the first load would build the tables later
    // and discard this registration.
    EnsureTables();
    Register(s_secondPass, tag, loader);
}

void Form_RegisterFirstPassLoader(const char* tag, ChunkLoader loader)
{
    EnsureTables();
    Register(s_firstPass, tag, loader);
}

void Form_ResetChunkLoaders()
{
    s_tablesReady = true;
    s_firstPass.clear();
    s_secondPass.clear();

    Register(s_firstPass, "STRG", STRG_Load);
    Register(s_firstPass, "GEN7", Header_LoadFirstPass);
    Register(s_firstPass, "GEN8", Header_LoadFirstPass);
    Register(s_firstPass, "GENL", Header_LoadFirstPass);
    Register(s_firstPass, "CODE", CODE_Load);
    Register(s_firstPass, "VARI", VARI_Load);
    Register(s_firstPass, "EXTN", nullptr);  // the extension packages register their reader

    Register(s_secondPass, "GEN8", Header_LoadSecondPass);
    Register(s_secondPass, "OPTN", Options_Load);
    Register(s_secondPass, "FUNC", FUNC_Load);
    Register(s_secondPass, "GLOB", GLOB_Load);
    Register(s_secondPass, "GMEN", GMEN_Load);
    Register(s_secondPass, "FEAT", FEAT_Load);
    Register(s_secondPass, "TPAG", TPAG_Load);
    Register(s_secondPass, "TXTR", TXTR_Load);
    Register(s_secondPass, "NINE", NineSlice_Load);
    // Known tags whose readers belong to other subsystems (or that are read
    // by the first pass, or skipped): accepted until a reader is registered.
    for (const char* tag : {"STRG", "VARI", "EXTN", "CODE", "LANG", "TAGS", "BGND", "FONT", "ROOM", "TGIN", "EMBI",
                            "SHDR", "FEDS", "SPRT", "OBJT", "PATH", "SCPT", "SOND", "AGRP", "AUDO", "TMLN", "SEQN",
                            "ACRV", "PSEM", "PSYS", "DAFL", "HELP", "RASP", "PSPS", "STAT"})
        Register(s_secondPass, tag, nullptr);
}

bool Code_Load(const uint8_t* data, uint32_t size)
{
    EnsureTables();
    g_WadFile = {data, size};
    s_rejected = false;
    if (!Form_Validate(data, size)) {
        s_rejected = true;
        s_rejectedData = data;
        s_rejectedSize = size;
        return false;
    }
    return WalkChunks(data, size, [](const WadChunk& chunk) {
        const LoaderEntry* e = Find(s_firstPass, chunk.tag);
        // Unknown tags pass silently here, because LoadGameChunks reports them.
        return e == nullptr || e->loader == nullptr || e->loader(chunk);
    });
}

bool LoadGameChunks(const uint8_t* data, uint32_t size)
{
    EnsureTables();
    DebugConsole_Output("initialise everything! %p, %u\n", static_cast<const void*>(data), size);
    Option_InitAll();
    g_WadFile = {data, size};
    // Matches on both address and size, and is used up by one call, so a later load of the same
    // bytes reports again. The check itself still runs and fails either way.
    const bool reported = s_rejected && data == s_rejectedData && size == s_rejectedSize;
    s_rejected = false;
    if (!ValidateContainer(data, size, !reported)) return false;
    return WalkChunks(data, size, [](const WadChunk& chunk) {
        std::string tag = Wad_TagText(chunk.tag);
        DebugConsole_Output("Process Chunk: %s   %u  (%4.2fMB)\n", tag.c_str(), chunk.length,
                            static_cast<double>(static_cast<float>(chunk.length) * (1.0f / 1048576.0f)));
        const LoaderEntry* e = Find(s_secondPass, chunk.tag);
        if (e == nullptr) {
            ErrorConsole_Output("unknown Chunk %s:%d\n", tag.c_str(), static_cast<int32_t>(chunk.tag));
            return false;
        }
        return e->loader == nullptr || e->loader(chunk);
    });
}

namespace {

// Reads the whole of a regular file into a new block; on failure `reason`
// says why in a few words.
uint8_t* ReadWholeFile(const char* path, uint32_t& length, std::string& reason)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = (errno == ENOENT || errno == ENOTDIR) ? std::string("not found")
                                                       : std::string("unreadable (") + strerror(errno) + ")";
        return nullptr;
    }
    struct stat st = {};
    uint8_t* block = nullptr;
    if (fstat(fd, &st) != 0) {
        reason = std::string("unreadable (") + strerror(errno) + ")";
    } else if (S_ISDIR(st.st_mode)) {
        reason = "a directory";
    } else if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
    } else if (st.st_size == 0) {
        reason = "empty";
    } else if (static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
        reason = "too large (" + std::to_string(static_cast<uint64_t>(st.st_size)) + " bytes; at most 4 GiB)";
    } else {
        length = static_cast<uint32_t>(st.st_size);
        block = static_cast<uint8_t*>(MEM_ALLOC(length));
        uint32_t done = 0;
        // read may return less than asked, so the loop goes on from done until the size seen by
        // fstat is reached.
        while (block && done < length) {
            const ssize_t n = read(fd, block + done, length - done);
            if (n < 0 && errno == EINTR) continue;
            // Zero before the full length means the file shrank after fstat; the partial block is
            // discarded rather than returned.
            if (n <= 0) {
                reason = n < 0 ? std::string("unreadable (") + strerror(errno) + ")"
                               : "unreadable (it ended after " + std::to_string(done) + " of " +
                                     std::to_string(length) + " bytes)";
                MEM_FREE(block);
                block = nullptr;
                break;
            }
            done += static_cast<uint32_t>(n);
        }
        // A failed read has set a reason already, so an empty one here means the allocation
        // failed.
        if (!block && reason.empty()) reason = "out of memory for " + std::to_string(length) + " bytes";
    }
    close(fd);
    return block;
}

}  // namespace

bool Runner_ReadGameFile(const char* path)
{
    DebugConsole_Output("Reading File %s\n", path);
    // The old game goes before the new file is read, so a failed read leaves no game loaded.
    RunnerUnloadGame();
    uint32_t length = 0;
    std::string reason;
    uint8_t* block = ReadWholeFile(path, length, reason);
    if (!block) {
        ReleaseConsole_Output("FAILED to load File %s\n", path);
        ErrorConsole_Output("Reason: %s\n", reason.c_str());
        return false;
    }
    // From here RunnerUnloadGame frees the block; data passed straight to Code_Load or
    // LoadGameChunks is not owned and is never freed here.
    s_ownedData = block;
    g_WadFile = {block, length};
    DebugConsole_Output("Loaded File %s(%d)\n", path, static_cast<int>(length));
    if (length >= 4 && (memcmp(block, "FORM", 4) == 0 || memcmp(block, "MROF", 4) == 0))
        DebugConsole_Output("IFF wad found\n");
    return true;
}

void RunnerUnloadGame()
{
    Strings_Clear();
    Header_Clear();
    CodeChunks_Clear();
    TexturePages_Clear();
    GameLists_Clear();
    Options_ForgetIni();
    // Every asset table the second pass filled goes with the file: a game
    // loaded next must not see them, and some point into the block freed below.
    Room_InitAll();
    Path_FreeAll();
    EmbeddedImage_Clear();
    Background_FreeAll();
    Font_FreeAll();
    // The view is dropped before the block it describes is freed. Clearing s_ownedData afterwards
    // keeps a second unload from freeing the block twice.
    g_WadFile = WadFile();
    if (s_ownedData) MEM_FREE(s_ownedData);
    s_ownedData = nullptr;
}
