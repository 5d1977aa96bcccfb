#include "runner/Run_DataFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "animation/AnimCurve.h"
#include "animation/Sequence_Data.h"
#include "animation/TimeLine.h"
#include "core/VM_Buffer.h"
#include "data/Code_Chunks.h"
#include "data/DebugSideFile.h"
#include "data/Form.h"
#include "data/Game_Lists.h"
#include "data/Header.h"
#include "data/Languages.h"
#include "data/Strings.h"
#include "data/TexturePages.h"
#include "data/Wad.h"
#include "data/Wad_Back.h"
#include "objects/Path.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/RegularFile.h"
#include "render/Graphics_EmbeddedImages.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "rooms/Background.h"
#include "runner/Run_AssetTags.h"
#include "runner/Run_Header.h"
#include "runner/Run_Options.h"
#include "runner/Run_RoomTable.h"
#include "scene/Graphics_Effects.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

struct DataFileState {
    uint8_t* ownedData = nullptr;  // the block read by Runner_ReadGameFile
    // The file the first pass just rejected: the second pass that follows
    // does not report the same fault again.
    bool rejected = false;
    const uint8_t* rejectedData = nullptr;
    uint32_t rejectedSize = 0;
    // Whether the default readers are in the tables; a reset puts them back.
    bool defaultsIn = false;
};
DataFileState s_dataFile;

bool NineSlice_Load(const WadChunk&)
{
    ErrorConsole_Output("Nine-slice resource type not handled yet\n");
    return true;
}

// The runner's own readers, and the tags read by the first pass, skipped or
// belonging to subsystems that register their readers (accepted until then).
// With replace false, a tag that already has an entry keeps it.
void RegisterDefaults(bool replace)
{
    auto put = [replace](bool firstPass, const char* tag, ChunkLoader loader) {
        ChunkLoader existing;
        if (!replace && Form_FindChunkLoader(firstPass, Wad_Tag(tag), &existing)) return;
        if (firstPass)
            Form_RegisterFirstPassLoader(tag, loader);
        else
            Form_RegisterChunkLoader(tag, loader);
    };
    put(true, "STRG", STRG_Load);
    put(true, "GEN7", Header_LoadFirstPass);
    put(true, "GEN8", Header_LoadFirstPass);
    put(true, "GENL", Header_LoadFirstPass);
    put(true, "CODE", CODE_Load);
    put(true, "VARI", VARI_Load);
    put(true, "EXTN", nullptr);  // the extension packages register their reader

    put(false, "GEN8", Header_LoadSecondPass);
    put(false, "OPTN", Options_Load);
    put(false, "FUNC", FUNC_Load);
    put(false, "GLOB", GLOB_Load);
    put(false, "GMEN", GMEN_Load);
    put(false, "FEAT", FEAT_Load);
    put(false, "TPAG", TPAG_Load);
    put(false, "TXTR", TXTR_Load);
    put(false, "NINE", NineSlice_Load);
    put(false, "LANG", Language_LoadChunk);
    put(false, "TAGS", Tags_LoadChunk);
    put(false, "TMLN", TimeLine_LoadChunk);
    put(false, "ACRV", AnimCurve_LoadChunk);
    put(false, "SEQN", Sequence_LoadChunk);
    for (const char* tag : {"STRG", "VARI", "EXTN", "CODE", "BGND", "FONT", "ROOM", "TGIN", "EMBI",
                            "SHDR", "FEDS", "SPRT", "OBJT", "PATH", "SCPT", "SOND", "AGRP", "AUDO",
                            "PSEM", "PSYS", "DAFL", "HELP", "RASP", "PSPS", "STAT"})
        put(false, tag, nullptr);
}

// The default reader of each tag nothing has registered yet: the same tables
// as a reset followed by every registration made so far.
void EnsureTables()
{
    if (s_dataFile.defaultsIn) return;
    s_dataFile.defaultsIn = true;
    RegisterDefaults(false);
}

// The chunks the second pass reads before all others, in this order, each
// wherever it stands: its reader starts afresh a table that a chunk read
// later adds to or names. Read after those, the curves would take out of the
// table the curves the sequences' tracks own (a curve's index is its place in
// its chunk), the particle systems would name emitters not yet read, and the
// embedded audio would find no sound to go into. Every other chunk is read
// where it stands.
constexpr const char* kReadFirst[] = {"ACRV", "PSEM", "SOND"};

bool DataFile_ReadFirst(uint32_t tag)
{
    for (const char* first : kReadFirst)
        if (tag == Wad_Tag(first)) return true;
    return false;
}

// Walks the validated chunks; zero-length ones are skipped.
template <typename Visit>
bool WalkChunks(const uint8_t* data, uint32_t size, Visit visit)
{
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

// The size of a page decoded from the file. A page kept outside it is sized
// by its record until its own file is read: that size is not checked.
bool DataFile_PageSize(int32_t texture, int32_t* width, int32_t* height)
{
    if (texture < 0 || texture >= g_Render.textures.count) return false;
    const CTexture* t = g_Render.textures.table[texture];
    if (t == nullptr || t->texture == nullptr || t->loadFailed) return false;
    // Only a texture made for one of this file's pages (the entries name
    // page numbers still when the pages were read without textures).
    const std::vector<int32_t>& pages = g_Render.textures.pageMap;
    if (t->pageNumber < 0 || static_cast<size_t>(t->pageNumber) >= pages.size() || pages[t->pageNumber] != texture)
        return false;
    *width = t->width;
    *height = t->height;
    return true;
}

}  // namespace

void Form_ResetChunkLoaders()
{
    Form_ClearChunkLoaders();
    s_dataFile.defaultsIn = true;
    RegisterDefaults(true);
}

bool Code_Load(const uint8_t* data, uint32_t size)
{
    EnsureTables();
    g_WadFile = {data, size};
    s_dataFile.rejected = false;
    if (!Form_Validate(data, size)) {
        s_dataFile.rejected = true;
        s_dataFile.rejectedData = data;
        s_dataFile.rejectedSize = size;
        return false;
    }
    Header_BeginFirstPass();
    // The code chunk of this file, once read, says where no text may lie.
    Wad_SetRewrittenRange(0, 0);
    // The page list read is the file's first one (a second is refused): the
    // texts met in it are kept when its images are given back.
    Wad_SetImageChunkRange(0, 0);
    bool pagesFound = false;
    WalkChunks(data, size, [&pagesFound](const WadChunk& chunk) {
        if (chunk.tag == Wad_Tag("TXTR") && !pagesFound) {
            pagesFound = true;
            Wad_SetImageChunkRange(chunk.offset, chunk.length);
        }
        return true;
    });
    // The header's bytecode version gives the layout of the code and variable
    // chunks: one met before any header would be read in the oldest layout,
    // its entries' fields taken from the wrong bytes. It is not read; once a
    // header has come after it, it is reported (a file without any header is
    // refused for that by the start-up).
    std::vector<WadChunk> beforeHeader;
    // The texts a string or variable chunk keeps are checked against the code
    // chunk read last (each one read replaces the tables of those before):
    // such a chunk read before it is read again once its place is known.
    struct Kept {
        WadChunk chunk{};
        size_t at = 0;  // its place in the walk; 0 for none
    } strings, variables, code;
    size_t place = 0;
    auto read = [](const WadChunk& chunk) {
        ChunkLoader loader = nullptr;
        return !Form_FindChunkLoader(true, chunk.tag, &loader) || loader == nullptr || loader(chunk);
    };
    bool ok = WalkChunks(data, size, [&](const WadChunk& chunk) {
        if ((chunk.tag == Wad_Tag("CODE") || chunk.tag == Wad_Tag("VARI")) && !Header_ReadThisPass()) {
            beforeHeader.push_back(chunk);
            return true;
        }
        ++place;
        if (chunk.tag == Wad_Tag("CODE")) code = {chunk, place};
        const bool taken = read(chunk);
        // A chunk refused leaves no table, so none to check again.
        if (chunk.tag == Wad_Tag("STRG")) strings = taken ? Kept{chunk, place} : Kept{};
        if (chunk.tag == Wad_Tag("VARI")) variables = taken ? Kept{chunk, place} : Kept{};
        return taken;
    });
    for (const Kept* texts : {&strings, &variables})
        if (texts->at != 0 && texts->at < code.at && !read(texts->chunk)) ok = false;
    if (Header_ReadThisPass())
        for (const WadChunk& chunk : beforeHeader)
            ok = Wad_ChunkError(chunk, "it comes before the header chunk, whose bytecode version gives its layout");
    return ok;
}

bool LoadGameChunks(const uint8_t* data, uint32_t size)
{
    EnsureTables();
    DebugConsole_Output("initialise everything! %p, %u\n", static_cast<const void*>(data), size);
    Option_InitAll();
    g_WadFile = {data, size};
    const bool reported = s_dataFile.rejected && data == s_dataFile.rejectedData && size == s_dataFile.rejectedSize;
    s_dataFile.rejected = false;
    if (!Form_Validate(data, size, !reported)) return false;
    // Hashed: a damaged file may hold millions of small chunks of as many tags.
    std::unordered_set<uint32_t> seen;
    auto process = [&seen](const WadChunk& chunk) {
        std::string tag = Wad_TagText(chunk.tag);
        DebugConsole_Output("Process Chunk: %s   %u  (%4.2fMB)\n", tag.c_str(), chunk.length,
                            static_cast<double>(static_cast<float>(chunk.length) * (1.0f / 1048576.0f)));
        // A writer makes one chunk of each kind: a second one (a damaged or
        // spliced file) is named before its reader takes it, most of them
        // over what the first gave.
        if (!seen.insert(chunk.tag).second)
            ErrorConsole_Output("Game data: a second %s chunk at offset %u\n", tag.c_str(), chunk.offset - 8);
        ChunkLoader loader = nullptr;
        if (!Form_FindChunkLoader(false, chunk.tag, &loader)) {
            ErrorConsole_Output("unknown Chunk %s:%d\n", tag.c_str(), static_cast<int32_t>(chunk.tag));
            return false;
        }
        return loader == nullptr || loader(chunk);
    };
    bool ok = true;
    for (const char* first : kReadFirst) {
        const uint32_t tag = Wad_Tag(first);
        if (!WalkChunks(data, size, [&](const WadChunk& chunk) { return chunk.tag != tag || process(chunk); }))
            ok = false;
    }
    if (!WalkChunks(data, size, [&](const WadChunk& chunk) { return DataFile_ReadFirst(chunk.tag) || process(chunk); }))
        ok = false;
    TexturePages_EndLoad();
    TexturePages_CheckRectangles(DataFile_PageSize);
    Background_EndLoad();
    Font_EndLoad();
    // Every asset table is filled now, whichever chunk came first.
    Tags_DropMissingAssets();
    return ok;
}

bool Runner_ReadGameFile(const char* path)
{
    DebugConsole_Output("Reading File %s\n", path);
    RunnerUnloadGame();
    uint32_t length = 0;
    std::string reason;
    RegularFileStamp stamp;
    uint8_t* block = RegularFile_Read(path, length, reason, &stamp);
    if (block && length == 0) {
        MEM_FREE(block);
        block = nullptr;
        reason = "empty";
    }
    if (!block) {
        ReleaseConsole_Output("FAILED to load File %s\n", path);
        ErrorConsole_Output("Reason: %s\n", reason.c_str());
        return false;
    }
    s_dataFile.ownedData = block;
    g_WadFile = {block, length};
    WadBack_Begin(block, length, path, stamp);
    DebugConsole_Output("Loaded File %s(%d)\n", path, static_cast<int>(length));
    if (length >= 4 && (memcmp(block, "FORM", 4) == 0 || memcmp(block, "MROF", 4) == 0))
        DebugConsole_Output("IFF wad found\n");
    return true;
}

void Runner_GiveBackPageImages()
{
    uint64_t given = 0;
    const std::vector<std::pair<uint32_t, uint32_t>> texts = Wad_TextsInImageChunk();
    for (const TexturePageRecord& page : g_TexturePages) {
        // A JPEG's size may stand anywhere in it: its header readers need it whole.
        if (!page.image || page.kind == TextureImageKind::Jpeg) continue;
        // Of a damaged image range only the page list's own bytes: the rest
        // is other chunks' data (strings, code), read where it lies.
        const uint8_t* at = nullptr;
        uint32_t length = 0;
        if (!TexturePages_ImageInChunk(page, &at, &length)) continue;
        // Texts the readers handed out there (a damaged file) stay: their
        // pointers are kept, and given back they would read as zeros.
        uint64_t from = static_cast<uint64_t>(at - g_WadFile.data);
        const uint64_t end = from + length;
        for (const auto& [first, last] : texts) {
            if (last <= from || first >= end) continue;
            if (first > from) given += WadBack_GiveBack(g_WadFile.data + from, first - from);
            from = std::max<uint64_t>(from, last);
        }
        if (end > from) given += WadBack_GiveBack(g_WadFile.data + from, end - from);
    }
    if (given)
        DebugConsole_Output("Texture page images given back until needed: %llu bytes\n",
                            static_cast<unsigned long long>(given));
}

void RunnerUnloadGame()
{
    Strings_Clear();
    Header_Clear();
    // A game loaded next starts from the switches' start values, as its own
    // options chunk may leave them (an older layout does).
    Options_ApplySwitches();
    CodeChunks_Clear();
    TexturePages_Clear();
    GameLists_Clear();
    Options_ForgetIni();
    // Every asset table the second pass filled goes with the file: a game
    // loaded next must not see them, and some point into the block freed below.
    Room_InitAll();
    Path_FreeAll();
    EmbeddedImage_Clear();
    g_TextureLoadManager.Clear();
    TextureGroup_Clear();
    Effects_Clear();
    Background_FreeAll();
    Font_FreeAll();
    Text_Shutdown();
    Sprite_FreeAll();
    Shader_FreeTable();
    Language_Clear();
    Tags_Clear();
    TimeLine_FreeAll();
    DebugSideFile_Free();
    Wad_SetImageChunkRange(0, 0);
    g_WadFile = WadFile();
    WadBack_End();
    if (s_dataFile.ownedData) MEM_FREE(s_dataFile.ownedData);
    s_dataFile.ownedData = nullptr;
}

namespace {

// A code entry's bytecode record, checked against the file image it lies in.
bool DataFile_EntryCode(int32_t index, VMEntryCode* out)
{
    if (index < 0 || static_cast<size_t>(index) >= g_CodeEntries.size()) return false;
    const CodeEntryRecord& e = g_CodeEntries[static_cast<size_t>(index)];
    if (e.length == 0 || e.length > INT32_MAX || g_WadFile.data == nullptr ||
        static_cast<uint64_t>(e.bytecodeOffset) + e.length > g_WadFile.size)
        return false;
    out->bytes = g_WadFile.data + e.bytecodeOffset;
    out->length = static_cast<int32_t>(e.length);
    out->locals = e.locals;
    out->arguments = e.arguments;
    out->flags = e.flags;
    out->startOffset = static_cast<int32_t>(e.startOffset);
    out->name = e.name;
    return true;
}

}  // namespace

void Run_InstallInterpreterData()
{
    g_VMDataHooks = {DataFile_EntryCode, [] { return static_cast<int32_t>(g_CodeEntries.size()); }, Strings_Get};
}
