// The rooms folder's record: the background reader, the layer, tile-map and
// layer-element built-ins and the room variables.
#include "core/Module_Record.h"
#include "rooms/Background.h"
#include "rooms/Function_Layer.h"
#include "rooms/Function_LayerElements.h"
#include "rooms/Room_Variables.h"
#include "rooms/Tilemap.h"

namespace {

void RoomsModule_Functions()
{
    Layer_RegisterBuiltins();
    Tilemap_RegisterBuiltins();
    LayerElements_RegisterBuiltins();
}

}  // namespace

extern const ModuleRecord g_RoomsModule;
constinit const ModuleRecord g_RoomsModule = {
    .name = "rooms",
    .chunkReaders = Background_RegisterChunkLoader,
    .attachFunctions = RoomsModule_Functions,
    .attachVariables = Room_RegisterVariables,
};
