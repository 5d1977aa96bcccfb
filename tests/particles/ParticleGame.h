// A running room with layers in use (version-2 data), one object type, a
// star-field-like particle system asset (asset 0: one stream emitter over a
// band at the top, pixel particles falling down), the particle built-ins in
// the table and the error console collected.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../rooms/LayerGame.h"
#include "core/Builtin_Names.h"
#include "particles/Function_Particle.h"
#include "particles/Particle_Data.h"
#include "particles/Particle_Effects.h"
#include "particles/Particle_Layer.h"
#include "particles/Particle_Main.h"

namespace parttest {

inline PackParticleEmitter StarEmitter()
{
    PackParticleEmitter e;
    e.name = "stars";
    e.mode = 0;
    e.number = 1;
    e.regionX = 0, e.regionY = 4, e.regionWidth = 24, e.regionHeight = 2;
    e.speedMin = 1, e.speedMax = 1;
    e.dirMin = 270, e.dirMax = 270;
    e.lifeMin = e.lifeMax = 200;
    return e;
}

inline PackGame StarGame()
{
    PackGame g;
    g.header.projectName = "ParticleTests";
    g.objects.push_back(PackObjectType{});
    g.objects.back()->name = "base";
    g.particleEmitters = {StarEmitter()};
    PackParticleSystem s;
    s.name = "ps_stars";
    s.originX = 2, s.originY = 3;
    s.emitters = {0};
    g.particleSystems = {s};
    return g;
}

// Packs and loads the game with the particle chunk readers.
inline bool LoadParticleGame(const PackGame& g)
{
    static std::vector<uint8_t> file;  // the loaded file stays in memory
    std::string error;
    if (!Pack_WriteDataFile(g, file, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
    Particle_ResetAll();
    Object_RegisterChunkLoader();
    Particle_RegisterChunkLoaders();
    Object_InitTable();
    const bool ok = Code_Load(file.data(), static_cast<uint32_t>(file.size())) &&
                    LoadGameChunks(file.data(), static_cast<uint32_t>(file.size()));
    Object_RebuildEventLists();
    return ok;
}

struct ParticleGame : layertest::LayerGame {
    void SetUp() override
    {
        objtest::GameTest::SetUp();
        ASSERT_TRUE(LoadParticleGame(StarGame()));
        g_GameHeader.version2 = true;
        Room_InstallHooks();
        layertest::ResetLayerGlobals();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_PARTICLE);
    }
    void TearDown() override
    {
        Particle_ResetAll();
        g_pEffectFrameRates = nullptr;
        LayerGame::TearDown();
    }

    // The id of a returned handle (-1 for anything else).
    int32_t Handle(const char* name, std::vector<RValue> args)
    {
        RValue r = Call(name, std::move(args));
        const int32_t id = (r.kind & KIND_MASK) == VALUE_REF ? static_cast<int32_t>(r.v64 & 0xFFFFFFFF) : -1;
        RValue_Release(&r);
        return id;
    }
    // The depth of the layer holding the system's element ("dynamic" when
    // made at run time), or a note why there is none.
    std::string Placement(int32_t id) const
    {
        const CParticleSystem* s = ParticleSystem_Get(id);
        if (s == nullptr) return "no system";
        CLayer* layer = nullptr;
        CLayerElementBase* e = Room_FindElement(room, s->elementId, &layer);
        if (e == nullptr || layer == nullptr) return "no element";
        if (static_cast<CLayerParticleElement*>(e)->m_systemId != id) return "unlinked";
        return (layer->m_dynamic ? "dynamic " : "") + std::to_string(layer->m_depth);
    }
};

}  // namespace parttest
