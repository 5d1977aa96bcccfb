// A game the test packs and the runner runs, with frames on a virtual clock,
// from a temporary folder that also holds its save area. Its object types'
// events are code rows bound by the test's link (see EventRowLink.h).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "EventRowLink.h"
#include "GLDriver.h"
#include "PackedGameFile.h"
#include "Pack_Game.h"
#include "core/Code_Link.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Event_Kinds.h"
#include "render/Graphics_FreeTextures.h"
#include "render/Render_State.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

// A game named project with a window of that size, rooms 0 to rooms - 1 in
// order, and the code rows named rows.
inline PackGame EventGame_Make(const char* project, int32_t width, int32_t height, int32_t rooms,
                               const std::vector<std::string>& rows)
{
    PackGame g;
    g.header.projectName = project;
    g.header.windowWidth = width;
    g.header.windowHeight = height;
    for (int32_t r = 0; r < rooms; ++r) g.header.roomOrder.push_back(r);
    for (const std::string& n : rows) g.link.push_back({n});
    return g;
}

// One object type per name, each with every one of events on code entries
// numbered in order, types outermost (as EventRows_Names names the rows); the
// type named persistent (nullptr: none) is persistent.
template <size_t ObjectCount, size_t EventCount>
void EventGame_AddObjects(PackGame& g, const char* const (&objects)[ObjectCount],
                          const EventRowKind (&events)[EventCount], const char* persistent = nullptr)
{
    int32_t code = 0;
    for (const char* name : objects) {
        PackObjectType t;
        t.name = name;
        t.persistent = persistent != nullptr && strcmp(name, persistent) == 0;
        for (const EventRowKind& e : events) t.events.push_back({e.type, e.sub, code++});
        g.objects.push_back(t);
    }
}

// A room of version-2 data of that size holding the instances, all on one
// instance layer "Field" (with no layer at all when field is false).
// A white 16 x 16 texture page with one entry over the whole of it (the
// game's first), for sprites of one frame.
inline void EventGame_AddWhitePage(PackGame& g)
{
    PackTexturePage page;
    page.kind = PackImageKind::Raw;
    page.image = Pack_RawImage(16, 16, 0, std::vector<uint8_t>(size_t(16) * 16 * 4, 0xFF));
    g.texturePages.push_back(page);
    PackTPageEntry entry;
    entry.sourceWidth = entry.targetWidth = entry.boundingWidth = 16;
    entry.sourceHeight = entry.targetHeight = entry.boundingHeight = 16;
    g.texturePageEntries = {entry};
}

// A 16 x 16 sprite of that entry: bounds over the full image, a mask of every
// pixel, its origin at (origin, origin).
inline PackSprite EventGame_WhiteBox(const char* name, int32_t origin = 0, int32_t collisionKind = 0)
{
    PackSprite box;
    box.name = name;
    box.width = box.height = 16;
    box.bboxRight = box.bboxBottom = 15;
    box.bboxMode = 1;
    box.collisionKind = collisionKind;
    box.originX = box.originY = origin;
    box.frames.push_back(0);
    box.masks.push_back(std::vector<uint8_t>(Pack_MaskSize(16, 16), 0xFF));
    return box;
}

inline PackRoom EventGame_Room(const char* name, int32_t width, int32_t height,
                               std::vector<PackRoomInstance> instances, bool field = true)
{
    PackRoom r;
    r.name = name;
    r.width = width;
    r.height = height;
    r.version = 2;
    if (field) {
        PackLayer layer;
        layer.name = "Field";
        layer.id = 1;
        layer.type = 2;
        for (const PackRoomInstance& i : instances) layer.instanceIds.push_back(i.id);
        r.layers = {layer};
    }
    r.instances = std::move(instances);
    return r;
}

// The short name an event logs itself by: "create", "begin", "roomend" and so on.
inline std::string EventGame_KindName(int32_t type, int32_t sub)
{
    switch (type) {
    case EVENT_CREATE: return "create";
    case EVENT_DESTROY: return "destroy";
    case EVENT_ALARM: return "alarm";
    case EVENT_STEP: return sub == STEP_BEGIN ? "begin" : sub == STEP_END ? "end" : "step";
    case EVENT_DRAW: return "draw";
    case EVENT_CLEANUP: return "cleanup";
    case EVENT_OTHER:
        return sub == OTHER_GAME_START   ? "gamestart"
               : sub == OTHER_GAME_END   ? "gameend"
               : sub == OTHER_ROOM_START ? "roomstart"
               : sub == OTHER_ROOM_END   ? "roomend"
               : sub == ASYNC_NETWORKING ? "network"
                                         : "other";
    default: return "?";
    }
}

// A global built-in variable (fps, delta_time, room_speed ...) as a number.
inline double EventGame_Variable(const char* name)
{
    RValue r;
    RValue_InitUnset(&r);
    Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r);
    const double v = RValue_AsReal(&r);
    RValue_Release(&r);
    return v;
}

struct RunnerEventGameTest : testing::Test {
    std::string folder;
    VirtualFrameClock clock;
    bool started = false;
    ConsoleCapture consoles;

    // Makes the game's folder, "ostrel_<tag>_XXXXXX" in the temporary folder.
    void MakeFolder(const char* tag)
    {
        GLDriver_Pin();
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_" + tag + "_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    // Writes the game into the folder as data.win and binds its code rows
    // through link; Begin starts it.
    void WriteGame(const PackGame& g, void (*link)(CompiledCodeLink*))
    {
        ASSERT_TRUE(PackedGame_Write(g, folder + "/data.win"));
        // Textures an earlier test left: the runner start makes a fresh render
        // record and would drop their table unfreed.
        if (g_Render.textures.count > 0) GR_Texture_FreeAll();
        Run_SetCompiledLinkSource(link);
        Run_SetFrameClock(&clock);
    }
    // A built-in's result as a number (undefined as 0), called with self and
    // other the instance given.
    static double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double v = KindOf(&r) == VALUE_UNDEFINED ? 0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    // Runs that many frames of the game.
    static void Step(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) ASSERT_TRUE(Run_Step());
    }
    // A file of the game's save area (where its file built-ins look).
    void Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(folder + "/save");
        FILE* f = fopen((folder + "/save/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    // Starts the runner on the written game, its save area in the folder.
    void Begin(const std::string& extraArguments = "")
    {
        started = Run_Begin((folder + "/ostrel").c_str(), "-game \"" + folder + "/data.win\" -noaudio -savedir \"" +
                                                              folder + "/save\" " + extraArguments);
        ASSERT_TRUE(started) << consoles.error.Text();
    }
    void TearDown() override
    {
        if (started) Run_End();
        Run_SetFrameClock(nullptr);
        Run_SetCompiledLinkSource(nullptr);
        g_ExitCode = 0;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};
