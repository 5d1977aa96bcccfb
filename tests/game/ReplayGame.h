// A one-object test game for runs of the runner that need their own code:
// room 0 holds one instance of obj_dice, whose Step event is the link's only
// row; a sound may come with it (sound 0).
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PackedGameFile.h"
#include "Pack_Audio.h"
#include "Pack_Game.h"
#include "core/FunctionTypes.h"
#include "core/StackTrace.h"

// A temporary folder, removed with everything in it.
struct ReplayFiles {
    std::string dir;
    ReplayFiles()
    {
        char name[] = "/tmp/ostrel_replay_XXXXXX";
        dir = mkdtemp(name);
    }
    ~ReplayFiles() { std::filesystem::remove_all(dir); }
    ReplayFiles(const ReplayFiles&) = delete;
    ReplayFiles& operator=(const ReplayFiles&) = delete;
};

// The link record of the game: its one row runs `step`. One game at a time.
inline void (*g_ReplayGameStep)(CInstance*, CInstance*) = nullptr;

inline void ReplayGame_Step(CInstance* self, CInstance* other)
{
    if (g_ReplayGameStep) g_ReplayGameStep(self, other);
}

inline void ReplayGame_FillLink(CompiledCodeLink* link)
{
    static CompiledFunctionEntry rows[] = {
        {"txs_Object_obj_dice_Step_0", reinterpret_cast<TCompiledFunction>(static_cast<TCompiledEvent>(ReplayGame_Step)),
         nullptr}};
    static FunctionRef* functionRefs[] = {nullptr};
    static VariableRef* variableRefs[] = {nullptr};
    link->functionCount = 1;
    link->functions = rows;
    link->functionRefs = functionRefs;
    link->variableRefs = variableRefs;
    link->stackTraceHead = &g_StackTraceHead;
}

// Writes the game into dir; its path. withSound: sound 0 is a second of
// silence at 48 kHz.
inline std::string ReplayGame_Write(const std::string& dir, bool withSound = false)
{
    PackGame g;
    g.header.projectName = "Dice";
    g.header.roomOrder = {0};
    g.link = {{"txs_Object_obj_dice_Step_0"}};
    PackObjectType dice;
    dice.name = "obj_dice";
    dice.events = {{3, 0, 0}};
    g.objects = {dice};
    PackRoom room;
    room.name = "room_dice";
    room.version = 2;
    room.instances = {{0, 0, 0, 100001}};
    PackLayer layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.type = 2;
    layer.instanceIds = {100001};
    room.layers = {layer};
    g.rooms = {room};
    if (withSound) {
        PackSound s;
        s.name = "snd_hum";
        s.fileName = "snd_hum.wav";
        g.sounds = {s};
        g.audio = {Pack_WaveImage(1, 16, 48000, std::vector<uint8_t>(96000, 0))};
    }
    const std::string path = dir + "/dice.win";
    PackedGame_Write(g, path);
    return path;
}
