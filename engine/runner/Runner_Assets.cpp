/*
 * Loads the ROOM chunk into a list of rooms addressed by index, and answers lookups by index, by
 * name and by place in play order. Room_RegisterChunkLoader ties the loader to the chunk's tag,
 * and each load first empties the lists. Play order comes from the game header's roomOrder, not
 * from the lists, so first, last, next and previous work on room indices alone.
 */
#include "runner/Runner_Assets.h"

#include <cstring>
#include <string>
#include <vector>

#include "rooms/Room_Main.h"
#include "runner/Runner_Header.h"

namespace {

// Runs parallel to s_names: one index serves both. A room that is absent or failed to load is null
// in both, so the later rooms keep the indices the file gave them.
std::vector<CRoom*> s_rooms;
std::vector<std::string*> s_names;

}  // namespace

void Room_InitAll()
{
    for (CRoom* r : s_rooms) delete r;
    for (std::string* n : s_names) delete n;
    s_rooms.clear();
    s_names.clear();
}

bool Room_LoadChunk(const WadChunk& chunk)
{
    Room_InitAll();
    const WadSpan body = Wad_BodySpan(chunk);
    if (chunk.length == 0) return true;
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, body, 0, 4, count, "rooms")) return false;
    s_rooms.assign(count, nullptr);
    s_names.assign(count, nullptr);
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        // The count fills the first four bytes, so the offset of room 2 is read at byte 12.
        body.Read(4 + uint64_t(i) * 4, offset);
        if (offset == 0) continue;
        uint32_t nameRef = 0;
        const char* name = nullptr;
        if (!Wad_FileSpan().Read(offset, nameRef) || !Wad_String(nameRef, name) || name == nullptr) {
            ok = Wad_ChunkError(chunk, "room %u has no readable name", i);
            continue;
        }
        auto* room = new CRoom();
        if (!room->LoadFromData(offset)) {
            delete room;
            ok = Wad_ChunkError(chunk, "room %u (%s) could not be read", i, name);
            continue;
        }
        s_rooms[i] = room;
        s_names[i] = new std::string(name);
    }
    return ok;
}

void Room_RegisterChunkLoader() { Form_RegisterChunkLoader("ROOM", Room_LoadChunk); }

CRoom* Room_Get(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_rooms.size())) return nullptr;
    return s_rooms[index];
}

bool Room_Exists(int32_t index) { return Room_Get(index) != nullptr; }
int32_t Room_Count() { return static_cast<int32_t>(s_rooms.size()); }

const char* Room_GetName(int32_t index)
{
    if (!Room_Exists(index) || s_names[index] == nullptr) return "<undefined>";
    return s_names[index]->c_str();
}

int32_t Room_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < s_rooms.size(); ++i)
        if (s_rooms[i] && s_names[i] && *s_names[i] == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t Room_First()
{
    const auto& order = g_GameHeader.roomOrder;
    return order.empty() ? -1 : static_cast<int32_t>(order.front());
}

int32_t Room_Last()
{
    const auto& order = g_GameHeader.roomOrder;
    return order.empty() ? -1 : static_cast<int32_t>(order.back());
}

// With the order 3, 5, 3, 7 the room after 3 is 7, as the search runs from the end. The last entry
// has no successor, so Room_Next(7) gives -1.
int32_t Room_Next(int32_t room)
{
    const auto& order = g_GameHeader.roomOrder;
    // The last place of the room among all but the final entry.
    for (size_t i = order.size(); i-- > 1;)
        if (static_cast<int32_t>(order[i - 1]) == room) return static_cast<int32_t>(order[i]);
    return -1;
}

// With the order 3, 5, 3, 7 the room before 3 is 5: the first entry is skipped because nothing
// precedes it.
int32_t Room_Previous(int32_t room)
{
    const auto& order = g_GameHeader.roomOrder;
    // The first place of the room after the first entry.
    for (size_t i = 1; i < order.size(); ++i)
        if (static_cast<int32_t>(order[i]) == room) return static_cast<int32_t>(order[i - 1]);
    return -1;
}
