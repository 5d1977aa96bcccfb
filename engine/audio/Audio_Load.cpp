/*
 * Reads the audio chunks of the game file and the side files of the other groups. One chunk
 * creates the sound slots, one the groups, and one lists where each sound's stored bytes lie. Each
 * loader checks its whole table before it creates or changes sounds or groups from it, so a bad
 * entry does not leave half a table applied. Audio_LoadGroupFile applies the same table check to a
 * side file and then passes the memory to StartLoad for decoding. It needs the sound lists from
 * Audio_BuildGroupSoundLists, since a group without sounds is refused.
 */
#include "audio/Audio_Load.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/Audio_Core.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_Sound.h"
#include "data/Form.h"
#include "data/Wad.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"

namespace {

// Reaches to the end of the last field read, the audio index at offset 32 plus its 4 bytes.
constexpr uint32_t SOND_ENTRY_BYTES = 36;
constexpr int32_t SOUND_KIND_STREAMED = 100;

// Where entry i's data lies: {offset of its u32 length, or 0 for none}. False
// (with the reason) when a length or its bytes do not fit in the span.
bool ReadAudioEntries(const WadSpan& table, uint32_t tableAt, const WadSpan& data, std::vector<uint32_t>& offsets,
                      std::string& fault)
{
    uint32_t count = 0;
    // The 4ull keeps the product in 64 bits: a count of 0x40000000 would wrap to 0 in 32 bits and
    // pass the check. Passing it also bounds the allocation below.
    if (!table.Read(tableAt, count) || !table.Has(tableAt + 4ull, 4ull * count)) {
        fault = "the entry list does not fit";
        return false;
    }
    offsets.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        table.Read(tableAt + 4ull + 4ull * i, at);
        if (at == 0) continue;
        uint32_t length = 0;
        // The offset counts from the start of data, not of the table. At offset 100 with length
        // 50, the length takes bytes 100 to 103 and the sound bytes 104 to 153.
        if (!data.Read(at, length) || !data.Has(at + 4ull, length)) {
            char text[96];
            snprintf(text, sizeof text, "audio %u at %u runs past the end of its data", i, at);
            fault = text;
            return false;
        }
        offsets[i] = at;
    }
    return true;
}

// With audio off these wrappers answer true, so the chunk counts as handled, whereas the loaders
// themselves answer false.
bool SoundsChunk(const WadChunk& chunk) { return g_AudioOff || Audio_LoadSoundsChunk(chunk); }
bool GroupsChunk(const WadChunk& chunk) { return g_AudioOff || Audio_LoadGroupsChunk(chunk); }
bool AudioChunk(const WadChunk& chunk)
{
    // The base is the whole game file because the entries hold file offsets; its data belongs to
    // group 0.
    return g_AudioOff || Audio_LoadAudioChunk(chunk, g_WadFile.data, g_WadFile.size, 0);
}

}  // namespace

bool Audio_LoadSoundsChunk(const WadChunk& chunk)
{
    if (g_AudioOff) return false;
    // Earlier sounds go first, so an empty chunk succeeds and leaves none.
    Audio_FreeSounds();
    if (chunk.length == 0) return true;
    const WadSpan body = Wad_BodySpan(chunk);
    const WadSpan file = Wad_FileSpan();
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, body, 0, 4, count, "sound")) return false;

    // Every entry is checked before any sound is made.
    struct Entry {
        bool present = false;
        int32_t kind = 0;
        const char* fileName = nullptr;
        float volume = 1.0f;
        int32_t group = 0;
        int32_t audioIndex = 0;
    };
    std::vector<Entry> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        // The offsets follow the 4-byte count, and each one counts from the start of the file, not
        // of the chunk.
        body.Read(4 + 4ull * i, at);
        if (at == 0) continue;
        // This one check covers the five field reads below.
        if (!file.Has(at, SOND_ENTRY_BYTES))
            return Wad_ChunkError(chunk, "sound %u: record at %u is outside the file", i, at);
        Entry& e = entries[i];
        uint32_t nameRef = 0, group = 0, audioIndex = 0;
        file.Read(at + 4ull, e.kind);
        file.Read(at + 12ull, nameRef);
        file.Read(at + 20ull, e.volume);
        file.Read(at + 28ull, group);
        file.Read(at + 32ull, audioIndex);
        if (!Wad_String(nameRef, e.fileName)) return Wad_ChunkError(chunk, "sound %u: bad file name reference", i);
        e.group = static_cast<int32_t>(group);
        e.audioIndex = static_cast<int32_t>(audioIndex);
        e.present = true;
    }

    for (uint32_t i = 0; i < count; ++i) {
        const Entry& e = entries[i];
        // An entry that makes no sound keeps its index as an empty slot, so
        // that the sounds after it keep the numbers scripts use.
        if (!e.present) {
            Audio_AddSound(nullptr);
            continue;
        }
        char path[1024] = {};
        // A streamed sound is looked up by file name in the bundle. A missing file is reported and
        // leaves an empty slot, but does not fail the load.
        if (e.kind == SOUND_KIND_STREAMED) {
            LoadSave_BundlePath(path, sizeof path, e.fileName ? e.fileName : "");
            if (!e.fileName || !LoadSave_BundleFileExists(e.fileName)) {
                ErrorConsole_Output("Failed to find streamed sound with path '%s'\n", path);
                Audio_AddSound(nullptr);
                continue;
            }
        }
        SoundDesc desc;
        desc.fileName = e.fileName;
        // The path buffer lasts for one turn of the loop, so this pointer is valid only until
        // then. Other kinds pass null.
        desc.path = e.kind == SOUND_KIND_STREAMED ? path : nullptr;
        desc.kind = e.kind;
        desc.volume = e.volume;
        desc.group = e.group;
        desc.audioIndex = e.audioIndex;
        Audio_AddSound(&desc);
    }
    return true;
}

bool Audio_LoadAudioChunk(const WadChunk& chunk, const uint8_t* base, uint32_t size, int32_t group)
{
    if (g_AudioOff) return false;
    if (chunk.length == 0) return true;
    std::vector<uint32_t> offsets;
    std::string fault;
    if (!ReadAudioEntries(Wad_BodySpan(chunk), 0, WadSpan{base, size}, offsets, fault))
        return Wad_ChunkError(chunk, "%s", fault.c_str());
    // Entries without data are passed on as null, so index i always matches the sound's audio
    // index within the group.
    for (size_t i = 0; i < offsets.size(); ++i)
        Audio_SetSoundData(group, static_cast<int32_t>(i), offsets[i] ? base + offsets[i] : nullptr);
    return true;
}

bool Audio_LoadGroupsChunk(const WadChunk& chunk)
{
    if (g_AudioOff) return false;
    // This also waits for loader threads that are still running on the old groups.
    Audio_FreeGroups();
    if (chunk.length == 0) return true;
    const WadSpan body = Wad_BodySpan(chunk);
    const WadSpan file = Wad_FileSpan();
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, body, 0, 4, count, "audio group")) return false;
    // Names are gathered before any group is added, so a bad record adds none. A group without a
    // record keeps a null name but is still added, which keeps the numbers of the groups after it.
    std::vector<const char*> names(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0, nameRef = 0;
        body.Read(4 + 4ull * i, at);
        if (at == 0) continue;  // a group without a record: no name
        if (!file.Read(at, nameRef)) return Wad_ChunkError(chunk, "audio group %u: record at %u is outside the file", i, at);
        if (!Wad_String(nameRef, names[i])) return Wad_ChunkError(chunk, "audio group %u: bad name reference", i);
    }
    for (const char* name : names) Audio_AddGroup(name);
    return true;
}

bool Audio_LoadGroupFile(int32_t group)
{
    // Only an unloaded group with sounds reads its side file.
    const CAudioGroup* g = g_AudioOff || group <= 0 ? nullptr : Audio_GetGroup(group);
    // The same conditions StartLoad tests, checked early so that no file is read for a load that
    // would be refused.
    if (!g || g->state != CAudioGroup::UNLOADED || g->sounds.empty()) return false;
    char name[128];
    snprintf(name, sizeof name, "audiogroup%d.dat", group);
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadBundleFile(name, &size);
    if (!data) {
        ReleaseConsole_Output("Failed to load %s\n", name);
        return false;
    }
    // A size of 0 or less gives an empty span, which fails the first check below.
    const WadSpan file{data, size > 0 ? static_cast<uint32_t>(size) : 0};
    // The tag lies at byte 8, the length at 12 and the body from 16. With a length of 100 the
    // table must end by byte 116, while the offsets in it count from the start of the file.
    uint32_t chunkLength = 0;
    std::vector<uint32_t> offsets;
    std::string fault;
    // Only the first chunk is read: it must be a non-empty "AUDO" chunk whose
    // entries, and the data they point at, lie inside the file.
    if (!file.Has(8, 8) || memcmp(data + 8, "AUDO", 4) != 0 || !file.Read(12, chunkLength) || chunkLength == 0 ||
        !file.Has(16, chunkLength) || !ReadAudioEntries(WadSpan{data, 16 + chunkLength}, 16, file, offsets, fault)) {
        ReleaseConsole_Output("Format error loading %s\n", name);
        // No sound points into the block yet, so it can simply be freed.
        MEM_FREE(data);
        return false;
    }
    // Must come before StartLoad, whose loader thread decodes from these pointers.
    for (size_t i = 0; i < offsets.size(); ++i)
        Audio_SetSoundData(group, static_cast<int32_t>(i), offsets[i] ? data + offsets[i] : nullptr);
    // On true the group owns the block and Group_Release frees it later; on false it is still
    // owned here.
    if (Audio_GetGroup(group)->StartLoad(group, data)) return true;
    MEM_FREE(data);
    return false;
}

void Audio_RegisterChunkLoaders()
{
    // These serve the game file only; the AUDO chunk of a side file is read by
    // Audio_LoadGroupFile.
    Form_RegisterChunkLoader("SOND", SoundsChunk);
    Form_RegisterChunkLoader("AUDO", AudioChunk);
    Form_RegisterChunkLoader("AGRP", GroupsChunk);
}
