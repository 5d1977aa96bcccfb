// Two packed rooms for the tests of the game instances a sequence plays:
// "yard" holds sequence "walk" (an instance track of object 0 over its whole
// length) and "hall" holds none; loaded as the game's sequences and rooms.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SeqParticleGame.h"

inline void InstanceTrackRooms_Load(bool yardPersistent)
{
    PackSequence q;
    q.name = "walk";
    q.playbackSpeed = 1;
    q.playbackSpeedType = 1;
    q.length = 100;
    PackSeqTrack track;
    track.model = "TXInstanceTrack";
    track.name = "ghost";
    PackSeqKeyframe key;
    key.length = 100;
    key.channels = {{0, {int32_t{0}}, std::nullopt}};
    track.keyframes = {key};
    q.tracks = {track};
    PackRoom r0;
    r0.name = "yard";
    r0.width = r0.height = 32;
    r0.version = 3;
    r0.sequences = {0};
    r0.persistent = yardPersistent;
    PackRoom r1 = r0;
    r1.persistent = false;
    r1.name = "hall";
    r1.sequences = {};
    PackGame g;
    g.rooms = {r0, r1};
    g.header.roomOrder = {0, 1};
    g.sequences = {q};
    static std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
    g_GameHeader.roomOrder = g.header.roomOrder;
    ASSERT_TRUE(roomtest::ReadChunk(file, "SEQN", Sequence_LoadChunk));
    ASSERT_TRUE(roomtest::ReadChunk(file, "ROOM", Room_LoadChunk));
}
