// Renders rooms of a game data file to PNG files without a display: the runner
// starts in this process (set SDL_VIDEODRIVER=offscreen, SDL_AUDIODRIVER=dummy
// where there is no screen), goes to each room, runs a few frames on a
// virtual clock and saves what the window shows. A window change under way
// (the game going full screen at its start) is waited for, so the picture is
// the frame as the player sees it.
//
//   ostrel_roomshot <data file> <room name | room index | all> <png file | folder> [frames]
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "link/Game_Link.h"
#include "platform/MemoryManager.h"
#include "platform/Window_State.h"
#include "render/Graphics_PixelCopy.h"
#include "render/PNG_Write.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Main.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_Startup.h"
#include "window/Graphics_Window.h"

namespace {

// A whole decimal int32; false for empty text, other characters or a value
// out of range (cut to 32 bits it would name another room).
bool RoomShot_Int(const std::string& text, int32_t& value)
{
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && p == end;
}

bool RoomShot_Save(const std::string& path)
{
    const int32_t w = Window_GetClientWidth(), h = Window_GetClientHeight();
    int32_t format = 0;
    uint8_t* pixels = w > 0 && h > 0 ? GR_Screen_ReadPixels(0, 0, w, h, &format) : nullptr;
    if (pixels == nullptr) {
        fprintf(stderr, "ostrel_roomshot: the window's pixels cannot be read\n");
        return false;
    }
    // Written beside the picture, then moved over it: a write that fails
    // midway (a full disk) leaves the old picture and no cut one.
    const std::string temporary = path + ".part";
    bool ok = PNG_WriteFile(temporary.c_str(), pixels, w, h);
    MEM_FREE(pixels);
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());  // a file only, never a folder of that name
        fprintf(stderr, "ostrel_roomshot: %s cannot be written\n", path.c_str());
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5) {
        fprintf(stderr, "usage: ostrel_roomshot <data file> <room name | index | all> <png file | folder> [frames]\n");
        return 2;
    }
    const std::string data = argv[1], which = argv[2], out = argv[3];
    int32_t frames = 2;
    if (argc == 5 && (!RoomShot_Int(argv[4], frames) || frames < 0)) {
        fprintf(stderr, "ostrel_roomshot: frames \"%s\" is not a count\n", argv[4]);
        return 2;
    }
    VirtualFrameClock clock;
    Run_SetCompiledLinkSource(Game_FillCompiledLink);
    Run_SetFrameClock(&clock);
    const std::string folder = data.substr(0, data.find_last_of('/') + 1);
    if (!Run_Begin((folder + "ostrel").c_str(), "-game \"" + data + "\" -noaudio")) {
        fprintf(stderr, "ostrel_roomshot: %s does not start\n", data.c_str());
        return 1;
    }
    std::vector<int32_t> rooms;
    if (which == "all") {
        for (int32_t r = 0; r < Room_Count(); ++r)
            if (Room_Exists(r)) rooms.push_back(r);
    } else {
        int32_t index = -1;
        rooms.push_back(RoomShot_Int(which, index) ? index : Room_Find(which.c_str()));
    }
    int exitCode = 0;
    for (int32_t room : rooms) {
        if (!Room_Exists(room)) {
            fprintf(stderr, "ostrel_roomshot: no room \"%s\"\n", which.c_str());
            exitCode = 1;
            break;
        }
        Command_RoomGoto(room);
        bool running = true;
        for (int32_t f = 0; f < frames && running; ++f) running = Run_Step();
        // The change lands when its countdown runs out; one more frame draws at the new size.
        for (int32_t f = 0; f < 60 && running && DisplayChangeCountdown > 0; ++f) running = Run_Step();
        if (running) running = Run_Step();
        // A game that ended on the way shows its last frame, not the room.
        if (!running) {
            fprintf(stderr, "ostrel_roomshot: the game ended before room %s was shown\n", Room_GetName(room));
            exitCode = 1;
            break;
        }
        const std::string path = which == "all" ? out + "/" + Room_GetName(room) + ".png" : out;
        if (!RoomShot_Save(path)) exitCode = 1;
        else printf("ostrel_roomshot: %s\n", path.c_str());
    }
    Run_End();
    Run_SetFrameClock(nullptr);
    return exitCode;
}
