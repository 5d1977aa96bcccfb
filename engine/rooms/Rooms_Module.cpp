// The rooms folder's record: the background reader, the layer, tile-map and
// layer-element built-ins, the room variables and the layers' frame phase.
#include "core/Module_Record.h"
#include "objects/Room.h"
#include "rooms/Background.h"
#include "rooms/Function_Layer.h"
#include "rooms/Function_LayerElements.h"
#include "rooms/Layer.h"
#include "rooms/Room_Variables.h"
#include "rooms/Tilemap.h"

namespace {

void RoomsModule_Functions()
{
    Layer_RegisterBuiltins();
    Tilemap_RegisterBuiltins();
    LayerElements_RegisterBuiltins();
}

constexpr ModulePhase kRoomsPhases[] = {
    {FramePhase::Layers, [](const FrameContext& frame) { Room_UpdateLayers(g_RunRoom, frame.fps); }},
};

}  // namespace

extern const ModuleRecord g_RoomsModule;
constinit const ModuleRecord g_RoomsModule = {
    .name = "rooms",
    .chunkReaders = Background_RegisterChunkLoader,
    .attachFunctions = RoomsModule_Functions,
    .attachVariables = Room_RegisterVariables,
    .phases = kRoomsPhases,
};
