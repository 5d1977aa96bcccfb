// The particle read-outs into a grow buffer that something reads in place (a
// sound playing from it, a zip built from it on a worker): the buffer keeps
// its block and the read-out is refused with a report, as the other
// built-ins that would grow such a buffer do; a read-out that fits, to the
// last byte at the buffer's alignment, still lands.
#include <cstring>
#include <string>
#include <vector>

#include "PhysicsGame.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

using namespace objtest;
using namespace phytest;

namespace {

struct Ck34BufParticleHeld : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a")}));
        MakeWorld(0.1f);
        for (int32_t k = 0; k < 3; ++k)
            Call("physics_particle_create",
                 {Num(0), Num(10 + 10 * k), Num(20), Num(0), Num(0), Num(0), Num(1), Num(0)});
        ASSERT_EQ(Call("physics_particle_count", {}), 3);
    }
};

TEST_F(Ck34BufParticleHeld, AHeldGrowBufferKeepsItsBlock)
{
    // Three particles of two 4-byte values each (flag 2: the position) at
    // alignment 8, after one byte: at 8, 16, 24, 32, 40 and 48..52; one
    // particle at 8 and 16..20.
    constexpr int32_t kFits = 52;
    const struct {
        const char* name;
        std::vector<double> args;  // the buffer goes where -1 stands
        int32_t fits;
        const char* reported;  // the name the report gives
        float x;               // the first particle's x
    } cases[] = {
        {"physics_particle_get_data", {-1, 2}, kFits, "physics_particle_data", 10},
        {"physics_particle_get_data_particle", {2, -1, 2}, 20, "physics_particle_get_data_particle", 30},
    };
    for (const auto& c : cases) {
        for (const int32_t size : {c.fits - 1, c.fits}) {
            SCOPED_TRACE(std::string(c.name) + " into " + std::to_string(size));
            const int32_t buf = Buffer_Create(size, buffer_grow, 8);
            ASSERT_GE(buf, 0);
            IBuffer* held = Buffer_Get(buf);
            RValue one = Num(1);
            held->Write(buffer_u8, &one);
            ++held->m_pendingOperations;  // read in place, as a buffer sound does
            const uint8_t* block = held->m_data;
            std::vector<RValue> args;
            for (double a : c.args) args.push_back(Num(a < 0 ? buf : a));
            const std::string error = ReportedScriptError([&] { Call(c.name, args); });
            if (size < c.fits) {
                EXPECT_EQ(error, std::string(c.reported) + ": Cannot grow buffer, it's in use by 1 others");
            } else {
                EXPECT_EQ(error, "");
                float x = 0;
                memcpy(&x, held->m_data + 8, 4);
                EXPECT_FLOAT_EQ(x, c.x);  // the first particle's x landed
            }
            EXPECT_EQ(held->m_data, block);
            EXPECT_EQ(held->m_size, size);
            EXPECT_EQ(held->Position(), 1);
            // Let go, the read-out grows the buffer as it needs.
            --held->m_pendingOperations;
            EXPECT_EQ(ReportedScriptError([&] { Call(c.name, args); }), "");
            EXPECT_GE(held->m_size, c.fits);
            Buffer_Free(buf);
        }
    }
}

}  // namespace
