// The particle-track game of SeqParticleGame.h played in its first room and
// drawn by the room: the room's sequence element, a frame stepped and drawn,
// and the game ended after each test.
#pragma once

#include "RunRoomDrawTest.h"
#include "Builtins.h"
#include "SeqParticleGame.h"
#include "animation/Sequence_Room.h"
#include "particles/Particle_Layer.h"
#include "runner/Run_SequenceHooks.h"

class SeqParticleRoomTest : public RunRoomDrawTest {
protected:
    static CLayerSequenceElement* Element()
    {
        CLayer* layer = Room_FindLayerByName(g_RunRoom, "Sequence");
        return layer ? static_cast<CLayerSequenceElement*>(layer->m_elementsHead) : nullptr;
    }
    // One step of the room's sequences, then the room drawn over black.
    void Frame()
    {
        SequenceRoom_Update(g_RunRoom, 60);
        ClearTo(RGBA(0, 0, 0));
        Room_DrawLayers(View(0, 0));
        GR_Batch_Flush();
    }
    // The game started with the sequence and particle hooks, and its first room.
    void StartRoom(const PackGame& game)
    {
        StartGame({});
        Run_InstallSequenceHooks();
        SequenceRoom_WireHooks();
        ParticleLayer_InstallHooks();
        if (Function_FindBuiltin("part_system_create") < 0) Function_AddArea(BUILTIN_AREA_PARTICLE);
        if (Function_FindBuiltin("layer_sequence_destroy") < 0) Function_AddArea(BUILTIN_AREA_ZABRO);
        SeqParticleGame_Load(game);
        if (HasFatalFailure()) return;
        Run_StartRoom(0, true);
    }
};
