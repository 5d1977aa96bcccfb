// A particle track of a packed sequence in a room, drawn by the room and read
// back: its particles show where the sequence places the track.
#include "../graphics/LayerDrawTest.h"
#include "../runner/RoomGame.h"
#include "Builtins.h"
#include "SeqParticleRoomTest.h"
#include "TestValues.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "particles/Particle_Data.h"
#include "particles/Particle_Layer.h"
#include "particles/Particle_Main.h"
#include "runner/Run_SequenceHooks.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

void Check29SeqdPart_Do(const char* name, std::vector<RValue> args)
{
    RValue v = CallBuiltin(name, std::move(args));
    RValue_Release(&v);
}

class Check29SeqdParticles : public SeqParticleRoomTest {
protected:
    std::vector<uint32_t> RunFrame()
    {
        Frame();
        return Read(target);
    }
    void Start(int32_t globalSpace)
    {
        PackGame g = SeqParticleGame_Make(false, false);
        g.particleSystems[0].globalSpace = globalSpace;
        StartRoom(g);
    }
    // The track's particles drawn as white 2 x 2 squares (the pixel shape
    // needs the embedded images).
    static void WhiteParticles()
    {
        CLayerSequenceElement* e = Element();
        CSequenceInstance* inst = e ? SequenceInstance_Get(e->m_instanceId) : nullptr;
        ASSERT_NE(inst, nullptr);
        ASSERT_EQ(inst->particleSystems.size(), 1u);
        const CParticleSystem* system = ParticleSystem_Get(inst->particleSystems.begin()->second.system);
        ASSERT_NE(system, nullptr);
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(2, 2, 0xFFFFFFFFu);
        auto* sprite = new CSprite();
        sprite->SetBitmapFrames(std::move(frames), 0, 0);
        ParticleType_SetSprite(system->emitters[0]->type, Sprite_Add(sprite), false, false, false);
    }
    void MovedElementShowsItsParticlesThere(int32_t globalSpace);
};

}  // namespace

// The element moved by layer_sequence_x and _y to (16, 16): the track's
// particles (emitted over a 4 x 4 region about the system's origin, drawn as
// 2 x 2 squares) show about (16, 16), in local space as in global space.
void Check29SeqdParticles::MovedElementShowsItsParticlesThere(int32_t globalSpace)
{
    Start(globalSpace);
    CLayerSequenceElement* e = Element();
    ASSERT_NE(e, nullptr);
    Check29SeqdPart_Do("layer_sequence_x", {testval::Num(e->m_id), testval::Num(16)});
    Check29SeqdPart_Do("layer_sequence_y", {testval::Num(e->m_id), testval::Num(16)});
    RunFrame();
    WhiteParticles();
    if (HasFatalFailure()) return;
    for (int i = 0; i < 4; ++i) RunFrame();
    const std::vector<uint32_t> p = RunFrame();
    int lit = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (At(p, x, y) != RGBA(0, 0, 0)) {
                ++lit;
                EXPECT_TRUE(x >= 13 && x <= 19 && y >= 13 && y <= 19) << "lit at " << x << "," << y;
            }
    EXPECT_GT(lit, 0);
}

TEST_F(Check29SeqdParticles, ALocalSpaceSystemsParticlesFollowTheElement) { MovedElementShowsItsParticlesThere(0); }

TEST_F(Check29SeqdParticles, AGlobalSpaceSystemsParticlesAreEmittedWhereTheElementIs)
{
    MovedElementShowsItsParticlesThere(1);
}
