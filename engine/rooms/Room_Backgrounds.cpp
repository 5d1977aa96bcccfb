/*
 * Keeps background slots in a table beside the rooms, keyed by the room's address. Loading fills a
 * slot through Room_GetBackgrounds, which makes a missing entry; copying and scrolling look the
 * table up first, so a source or a scrolled room without slots gets none. An entry stays until
 * Room_ForgetBackgrounds, or a copy from a source without slots, erases it.
 */
#include "rooms/Room_Backgrounds.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "rooms/Background.h"
#include "rooms/Layer.h"

namespace {
std::unordered_map<const CRoom*, std::array<RoomBackground, ROOM_BACKGROUND_SLOTS>> s_roomBackgrounds;
}  // namespace

RoomBackground* Room_GetBackgrounds(const CRoom* room)
{
    Room_InstallHooks();
    // An unseen room gets an entry of default slots here, so the result is never null; it points
    // into the table and dies with the entry.
    return s_roomBackgrounds[room].data();
}
void Room_ForgetBackgrounds(const CRoom* room) { s_roomBackgrounds.erase(room); }

void Room_LoadBackground(CRoom* room, int32_t slot, const int32_t* record)
{
    if (room == nullptr || slot < 0 || slot >= ROOM_BACKGROUND_SLOTS) return;
    RoomBackground& b = Room_GetBackgrounds(room)[slot];
    // Clears what an earlier load left, the scales included, as they are set below only for a
    // stretched background.
    b = RoomBackground{};
    b.visible = record[0] != 0;
    b.foreground = record[1] != 0;
    b.index = record[2];
    b.x = static_cast<float>(record[3]);
    b.y = static_cast<float>(record[4]);
    b.htiled = record[5] != 0;
    b.vtiled = record[6] != 0;
    b.hspeed = static_cast<float>(record[7]);
    b.vspeed = static_cast<float>(record[8]);
    if (record[9] == 0) return;
    if (const CBackground* asset = Background_Get(b.index)) {
        // A room 640 wide over an asset 320 wide gives xscale 2; a width of 0 keeps 1.
        if (asset->GetWidth() > 0) b.xscale = static_cast<float>(room->m_width) / static_cast<float>(asset->GetWidth());
        if (asset->GetHeight() > 0)
            b.yscale = static_cast<float>(room->m_height) / static_cast<float>(asset->GetHeight());
    }
}

void Room_CopyBackgrounds(CRoom* room, const CRoom* source)
{
    if (room == nullptr || source == nullptr || room == source) return;
    const auto found = s_roomBackgrounds.find(source);
    if (found == s_roomBackgrounds.end()) {
        // A source without slots has only default ones.
        s_roomBackgrounds.erase(room);
        return;
    }
    // By value: making the room's entry may move the source's.
    const std::array<RoomBackground, ROOM_BACKGROUND_SLOTS> copy = found->second;
    std::copy(copy.begin(), copy.end(), Room_GetBackgrounds(room));
}

void Room_UpdateBackgroundScroll(const CRoom* room)
{
    // A room without slots yet has only still ones.
    const auto found = s_roomBackgrounds.find(room);
    if (found == s_roomBackgrounds.end()) return;
    for (RoomBackground& b : found->second) {
        b.x += b.hspeed;
        b.y += b.vspeed;
    }
}
