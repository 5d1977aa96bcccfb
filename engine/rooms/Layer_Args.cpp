/*
 * Turns the arguments of built-ins into a default result, a layer or an element. A built-in sets
 * its result first, finds its layer, and after reading further arguments looks it up again by id,
 * because a pointer kept across such a read may no longer hold. A failed lookup gives null, with
 * no report from here.
 */
#include "rooms/Layer_Args.h"

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "rooms/Layer.h"

bool LayerArg_Begin(RValue& result, double fallback, int32_t argc, int32_t want, const char* message)
{
    RValue_Release(&result);
    RValue_InitReal(&result, fallback);
    if (argc == want) return true;
    Error_Report("%s", message);
    return false;
}

void LayerArg_Real(RValue& result, double v)
{
    RValue_Release(&result);
    RValue_InitReal(&result, v);
}

bool LayerArg_Id(RValue* args, int32_t i, int32_t* id) { return ZBGetInt32InRange(args, i, id); }

CLayer* LayerArg_Find(CRoom* room, RValue* args, int32_t i)
{
    if (room == nullptr) return nullptr;
    // A string is only ever a name: "5" finds a layer named 5, not the layer with id 5.
    if (KindOf(&args[i]) == VALUE_STRING) {
        const char* name = ZBGetString(args, i);
        return name ? Room_FindLayerByName(room, name) : nullptr;
    }
    int32_t id = 0;
    return LayerArg_Id(args, i, &id) ? Room_FindLayer(room, id) : nullptr;
}

CRoom* LayerArg_Room(CRoom* room) { return room && Room_GetTargetRoom() == room ? room : nullptr; }

CLayer* LayerArg_Again(CRoom* room, int32_t layerId) { return Room_FindLayer(LayerArg_Room(room), layerId); }

CLayerElementBase* LayerArg_ElementAgain(CRoom* room, int32_t elementId, CLayer** layer)
{
    return Room_FindElement(LayerArg_Room(room), elementId, layer);
}

CLayer* LayerArg_NewElementLayer(CRoom* room, int32_t layerId)
{
    CLayer* layer = LayerArg_Again(room, layerId);
    return layer && !layer->m_destroying ? layer : nullptr;
}
