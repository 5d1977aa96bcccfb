// A game whose sprite 0 plays its own sequence, packed into the sprite
// record, and whose object 0 shows it: the sequence and the loading the
// sprite-sequence tests share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "sprites/Sprite_Main.h"

namespace spriteseq {

// A sequence of `frames` units played one a game frame, looping, with a
// frames track of one key per unit showing frame f at unit f.
inline PackSequence FramesSequence(int32_t frames)
{
    PackSequence q;
    q.loopMode = 1;
    q.playbackSpeed = 1;
    q.playbackSpeedType = 1;
    q.length = static_cast<float>(frames);
    PackSeqTrack track;
    track.model = "TXSpriteFramesTrack";
    track.name = "frames";
    for (int32_t f = 0; f < frames; ++f) {
        PackSeqKeyframe k;
        k.frame = static_cast<float>(f);
        k.length = 1;
        k.channels = {{0, {f}, std::nullopt}};
        track.keyframes.push_back(k);
    }
    q.tracks = {track};
    return q;
}

// Sprite "spr" of as many frames as the sequence has units, running at the
// sequence's speed.
inline PackSprite SequenceSprite(const PackSequence& q)
{
    PackSprite s;
    s.name = "spr";
    s.frames.assign(static_cast<size_t>(q.length), std::nullopt);
    s.sequence = q;
    s.playbackSpeed = q.playbackSpeed;  // a sprite runs at its sequence's speed
    s.playbackSpeedType = q.playbackSpeedType;
    return s;
}

// Object 0 "obj" showing sprite 0; the game packed and loaded through the
// object and sprite readers.
inline bool LoadGame(PackGame& g, PackObjectType o = {})
{
    o.name = "obj";
    o.sprite = 0;
    g.objects = {o};
    static std::vector<uint8_t> file;
    std::string error;
    if (!Pack_WriteDataFile(g, file, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
    Object_RegisterChunkLoader();
    Sprite_RegisterChunkLoader();
    Object_InitTable();
    const bool ok = Code_Load(file.data(), static_cast<uint32_t>(file.size())) &&
                    LoadGameChunks(file.data(), static_cast<uint32_t>(file.size()));
    Object_RebuildEventLists();
    return ok;
}

}  // namespace spriteseq
