// A small game for the object tests: object types written by the data-file
// writer and read back by the "OBJT" reader, code entries that run test
// functions through a table, and a room to create instances in.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../core/ValueTest.h"
#include "Pack_Game.h"
#include "core/Error.h"
#include "core/FunctionTypes.h"
#include "core/Struct.h"
#include "data/Code_Chunks.h"
#include "data/Header.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Names.h"
#include "objects/Event_Steps.h"
#include "objects/Instance.h"
#include "objects/Instance_Iterator.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "objects/With.h"
#include "platform/Console.h"
#include "runner/Run_DataFile.h"

namespace objtest {

// What the test functions saw, one line per run: "<owner object name>:<type>:<sub>:<self id>".
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

inline void LogEvent(CInstance* self, CInstance*)
{
    Log().push_back(std::string(Object_GetName(g_CurrentObject)) + ":" + std::to_string(g_CurrentEventType) + ":" +
                    std::to_string(g_CurrentEventNumber) + ":" + std::to_string(self->m_id));
}

// Code entry i runs Table()[i].
inline std::vector<TCompiledEvent>& Table()
{
    static std::vector<TCompiledEvent> table;
    return table;
}

inline bool RunCode(int32_t code, CInstance* self, CInstance* other)
{
    if (code < 0 || static_cast<size_t>(code) >= Table().size()) return false;
    Table()[code](self, other);
    return true;
}

struct EventDef {
    int32_t type;
    int32_t sub;
    TCompiledEvent fn;
};

struct ObjectDef {
    ObjectDef(std::string n, int32_t p = -1, std::vector<EventDef> e = {})
        : name(std::move(n)), parent(p), events(std::move(e))
    {
    }
    std::string name;
    int32_t parent = -1;
    std::vector<EventDef> events;
    bool persistent = false;
    bool solid = false;
};

// Writes the game and loads it in start-up order, objects included; the
// error console's lines go to errors.
inline bool LoadPacked(const PackGame& g, std::string* errors = nullptr)
{
    static std::vector<uint8_t> file;  // the loaded file stays in memory
    std::string error;
    if (!Pack_WriteDataFile(g, file, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
    Object_RegisterChunkLoader();
    Object_InitTable();
    bool ok = Code_Load(file.data(), static_cast<uint32_t>(file.size())) &&
              LoadGameChunks(file.data(), static_cast<uint32_t>(file.size()));
    g_pErrorConsole = saved;
    if (errors) *errors = console.Text();
    Object_RebuildEventLists();
    return ok;
}

// Packs the objects into a data file (one code entry per event) and loads it.
inline bool LoadGame(const std::vector<std::optional<ObjectDef>>& objects, std::string* errors = nullptr,
                     uint8_t bytecodeVersion = 17)
{
    PackGame g;
    g.header.bytecodeVersion = bytecodeVersion;
    g.header.projectName = "ObjectTests";
    Table().clear();
    for (const auto& o : objects) {
        if (!o) {
            g.objects.push_back(std::nullopt);
            continue;
        }
        PackObjectType t;
        t.name = o->name;
        t.parent = o->parent;
        t.persistent = o->persistent;
        t.solid = o->solid;
        for (const EventDef& e : o->events) {
            int32_t code = static_cast<int32_t>(Table().size());
            Table().push_back(e.fn);
            g.link.push_back({"txs_Object_" + o->name + "_" + std::to_string(e.type) + "_" + std::to_string(e.sub)});
            t.events.push_back({e.type, e.sub, code});
        }
        g.objects.push_back(t);
    }
    return LoadPacked(g, errors);
}

// Every test starts with an empty room as the running room and a clean log.
// A game of one object type "ticker" and the timelines (slots), whose moments
// run code entry 1 ("txs_Timeline_moment"; Table()[1] is the test's function).
inline PackGame TickerTimelineGame(std::vector<std::optional<PackTimeline>> timelines)
{
    PackGame g;
    g.header.projectName = "Timelines";
    PackObjectType ticker;
    ticker.name = "ticker";
    g.objects = {ticker};
    g.link = {{"txs_Timeline_moment"}};
    g.timelines = std::move(timelines);
    return g;
}

struct GameTest : ValueTest {
    CRoom* room = nullptr;

    void SetUp() override
    {
        ValueTest::SetUp();
        Log().clear();
        g_pEventCodeRunner = RunCode;
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        room = new CRoom();
        g_RunRoom = room;
    }
    void TearDown() override
    {
        WithList_Clear();
        delete room;
        g_RunRoom = nullptr;
        UpdateActiveLists();
        g_pEventCodeRunner = nullptr;
        Object_FreeEventLists();
        Object_FreeTable();
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
    }
    CInstance* Create(int32_t obj, float x = 0, float y = 0) { return Command_Create(obj, x, y, 0, nullptr, nullptr); }
};

}  // namespace objtest
