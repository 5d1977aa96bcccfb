// A running room with layers in use (version-2 data): object types 0
// ("base"), 1 ("child" of base) and 2 ("other"), the rooms module's hooks,
// the layer counters from zero, the error console collected, and the
// built-in table of the layer area.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "data/Header.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "rooms/Layer.h"

namespace layertest {

// Gives layer tests a fixture that starts and ends with the same layer globals, so ids made in one
// test do not depend on the tests before it. SetUp loads the object types, installs the hooks,
// resets the counters and only then fills the built-in table, which Real and Array reach through
// Call. Ids, Depths, LayerIds and ElementOf read the room's own lists instead, so a test can
// compare what a built-in reports with what the room holds.
inline void ResetLayerGlobals()
{
    g_LayerIdCounter = 0;
    g_LastDataLayerId = 0;
    g_LayerTargetRoomIndex = -1;
    g_LayerForceDepth = false;
    g_LayerForcedDepth = 0;
}

struct LayerGame : objtest::GameTest {
    ConsoleCapture capture;

    void SetUp() override
    {
        GameTest::SetUp();
        // The place in this list is the object index: "child" names parent 0, which is "base". A
        // failed load returns from SetUp here, so nothing below it runs.
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"base"}, objtest::ObjectDef{"child", 0},
                                       objtest::ObjectDef{"other"}}));
        g_GameHeader.version2 = true;
        Room_InstallHooks();
        ResetLayerGlobals();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        Function_Free();
        ResetLayerGlobals();
        GameTest::TearDown();
    }

    // The ids of a layer's elements from the head.
    static std::vector<int32_t> Ids(const CLayer* layer)
    {
        // The layer must not be null, as its head is read at once; an empty layer gives an empty
        // vector.
        std::vector<int32_t> ids;
        for (const CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next) ids.push_back(e->m_id);
        return ids;
    }
    // The depths of the room's layers, first to last.
    std::vector<int32_t> Depths() const
    {
        std::vector<int32_t> d;
        for (const CLayer* l = room->m_layers.first; l; l = l->m_next) d.push_back(l->m_depth);
        return d;
    }
    std::vector<int32_t> LayerIds() const
    {
        std::vector<int32_t> d;
        for (const CLayer* l = room->m_layers.first; l; l = l->m_next) d.push_back(l->m_id);
        return d;
    }
    static int32_t ElementOf(CRoom* r, const CInstance* i)
    {
        // Looked up by instance id in the room's map, not by walking the layers; -1 means the map
        // has no entry.
        CLayerElementBase* const* e = r->m_layers.instanceMap.FindValue(i->m_id);
        return e ? (*e)->m_id : -1;
    }

    RValue Call(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)); }
    double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = Call(name, std::move(args));
        const uint32_t k = r.kind & KIND_MASK;
        // A result that is neither number nor bool becomes NaN, which equals nothing, so an
        // EXPECT_EQ on it fails. The value is copied out before the release.
        const double d = (k == VALUE_NUMBER || k == VALUE_BOOL) ? r.val : std::nan("");
        RValue_Release(&r);
        return d;
    }
    std::vector<double> Array(const char* name, std::vector<RValue> args)
    {
        RValue r = Call(name, std::move(args));
        std::vector<double> out;
        // A result that is not an array gives an empty vector, just as an array of length 0 does.
        if ((r.kind & KIND_MASK) == VALUE_ARRAY && r.pRefArray)
            for (int32_t k = 0; k < r.pRefArray->length; ++k) out.push_back(r.pRefArray->items[k].val);
        RValue_Release(&r);
        return out;
    }
    std::string Errors() const { return capture.error.Text(); }
};

}  // namespace layertest
