// A room whose data turns physics on with a negative pixels-to-metres scale:
// its world would bind no box shape and pull bodies up the room. The record
// is refused as one of scale 0 is, with a line on the error console.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "PhysicsGame.h"
#include "runner/Run_RoomTable.h"

using namespace objtest;
using namespace phytest;

namespace Ck45PhysSaveRoomScale {

// Packs one room with physics on or off at the scale and loads its ROOM
// chunk; the error console's lines go to errors.
bool Ck45PhysSave_LoadRoom(int32_t on, float scale, std::string* errors)
{
    PackGame g;
    g.header.bytecodeVersion = 17;
    g.header.projectName = "Ck45RoomScale";
    PackRoom r;
    r.name = "rm_ck45_scale";
    r.speed = 30;
    g.rooms.push_back(r);
    static std::vector<uint8_t> file;
    std::string error;
    if (!Pack_WriteDataFile(g, file, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    uint32_t chunk = 0, length = 0;
    for (uint32_t at = 8; at + 8 <= file.size(); at += 8 + length) {
        memcpy(&length, &file[at + 4], 4);
        if (memcmp(&file[at], "ROOM", 4) == 0) {
            chunk = at;
            break;
        }
    }
    if (chunk == 0) {
        ADD_FAILURE() << "no ROOM chunk";
        return false;
    }
    uint32_t record = 0;
    memcpy(&record, &file[chunk + 12], 4);
    memcpy(&file[record + 56], &on, 4);
    memcpy(&file[record + 84], &scale, 4);
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
    Object_RegisterChunkLoader();
    Object_InitTable();
    const bool ok = Code_Load(file.data(), uint32_t(file.size())) &&
                    LoadGameChunks(file.data(), uint32_t(file.size())) &&
                    Room_LoadChunk(WadChunk{Wad_Tag("ROOM"), chunk + 8, length, file.data() + chunk + 8});
    g_pErrorConsole = saved;
    *errors = console.Text();
    return ok;
}

struct Ck45PhysSaveRoomScaleTest : PhysicsTest {};

TEST_F(Ck45PhysSaveRoomScaleTest, ANegativeScaleIsABadRoomRecord)
{
    const float lowest = std::numeric_limits<float>::denorm_min();
    const struct {
        int32_t on;
        float scale;
        bool loads;
    } cases[] = {{1, -0.1f, false}, {1, -1, false}, {1, -lowest, false},
                 {1, 0.1f, true},   {1, lowest, true}, {0, -0.1f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << " " << c.scale);
        std::string errors;
        EXPECT_EQ(Ck45PhysSave_LoadRoom(c.on, c.scale, &errors), c.loads) << errors;
        EXPECT_EQ(errors.find("its physics scale") != std::string::npos, !c.loads) << errors;
        if (!c.loads) continue;
        ASSERT_NE(Room_Get(0), nullptr);
        const CPhysicsWorld* w = Physics_RoomWorld(Room_Get(0));
        if (c.on == 0) {
            EXPECT_EQ(w, nullptr);
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->m_pixelsToMetres, c.scale);
    }
}

}  // namespace Ck45PhysSaveRoomScale
