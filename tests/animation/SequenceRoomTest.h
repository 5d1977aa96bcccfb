// A room game for the sequence checks: the sequence tables empty, the room's
// sequence hooks wired, the built-ins entered as for a version-2 game (the
// sequence and layer-sequence areas, and any other area a check names), and
// all of it undone after.
#pragma once

#include <initializer_list>

#include "../objects/Event_TestGame.h"
#include "SequenceCalls.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "core/Code_Function.h"
#include "data/Header.h"
#include "rooms/Layer.h"
#include "runner/Run_Modules.h"

namespace seqroom {

// A built-in a check calls, and the area that enters it.
struct Area {
    const char* name;
    BuiltinAreaId area;
};

struct SequenceRoomTest : objtest::GameTest {
    bool version2 = false;
    void SetUpSequences(std::initializer_list<Area> more = {})
    {
        Sequence_FreeAll();
        SequenceInstance_FreeAll();
        Sequence_ClearKeyLists();
        SequenceRoom_WireHooks();
        version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        Run_AttachBuiltins();
        for (const Area& a : {Area{"sequence_create", BUILTIN_AREA_RESOURCE},
                              Area{"layer_sequence_create", BUILTIN_AREA_ZABRO}})
            if (Function_FindBuiltin(a.name) < 0) Function_AddArea(a.area);
        for (const Area& a : more)
            if (Function_FindBuiltin(a.name) < 0) Function_AddArea(a.area);
    }
    void TearDown() override
    {
        seqcalls::OnCall() = nullptr;
        Room_FreeLayers(room);
        g_LayerRuntimeHooks.createSequenceInstance = nullptr;
        g_LayerRuntimeHooks.destroySequenceInstance = nullptr;
        g_LayerRuntimeHooks.drawSequence = nullptr;
        g_RoomLayerHooks.loadSequences = nullptr;
        g_pSequenceDispatchObjectEvent = nullptr;
        g_pSequenceBroadcast = nullptr;
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        g_GameHeader.version2 = version2;
        objtest::GameTest::TearDown();
    }
};

}  // namespace seqroom
