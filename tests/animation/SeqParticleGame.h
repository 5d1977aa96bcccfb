// A packed game of one sequence whose particle track shows a system asset (one
// streaming emitter) the whole sequence long, placed in the first room, and
// its loading: the particle-track checks build on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../runner/RoomGame.h"
#include "Pack_Game.h"
#include "animation/Sequence_Data.h"
#include "particles/Particle_Data.h"

// The game; a persistent first room, and a second room to go to, when asked.
inline PackGame SeqParticleGame_Make(bool persistent, bool secondRoom)
{
    PackParticleEmitter emitter;
    emitter.name = "puff";
    emitter.number = 1;
    emitter.regionWidth = emitter.regionHeight = 4;
    PackParticleSystem system;
    system.name = "puffs";
    system.emitters = {0};
    PackSequence q;
    q.name = "smoke";
    q.playbackSpeed = 1;
    q.playbackSpeedType = 1;
    q.length = 100;
    PackSeqTrack track;
    track.model = "TXParticleTrack";
    track.name = "puffs";
    PackSeqKeyframe key;
    key.length = 100;
    key.channels = {{0, {int32_t{0}}, std::nullopt}};
    track.keyframes = {key};
    q.tracks = {track};
    PackRoom r0;
    r0.name = "yard";
    r0.width = r0.height = 32;
    r0.version = 3;
    r0.persistent = persistent;
    r0.sequences = {0};
    PackGame g;
    g.rooms = {r0};
    if (secondRoom) {
        PackRoom r1;
        r1.name = "hall";
        r1.width = r1.height = 32;
        r1.version = 3;
        g.rooms.push_back(r1);
    }
    for (int32_t i = 0; i < static_cast<int32_t>(g.rooms.size()); ++i) g.header.roomOrder.push_back(i);
    g.sequences = {q};
    g.particleEmitters = {emitter};
    g.particleSystems = {system};
    return g;
}

// Packs the game and reads its emitters, systems, sequences and rooms.
inline void SeqParticleGame_Load(const PackGame& g)
{
    static std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
    g_GameHeader.roomOrder = g.header.roomOrder;
    ASSERT_TRUE(roomtest::ReadChunk(file, "PSEM", ParticleEmitter_LoadChunk));
    ASSERT_TRUE(roomtest::ReadChunk(file, "PSYS", ParticleSystem_LoadChunk));
    ASSERT_TRUE(roomtest::ReadChunk(file, "SEQN", Sequence_LoadChunk));
    ASSERT_TRUE(roomtest::ReadChunk(file, "ROOM", Room_LoadChunk));
}
