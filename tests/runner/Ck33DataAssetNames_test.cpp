// The names of the rooms and tile sets a data file lists, as the game finds
// them through the built-ins.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Builtins.h"
#include "HugeSizeCap.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "core/RValue.h"
#include "runner/Run_Modules.h"

namespace {

struct Ck33DataAssetNames : LoaderFixture {};

// The text of a built-in's string result ("" for anything else); released.
std::string Ck33DataAssetNames_Text(const char* name, double argument)
{
    RValue r = CallBuiltinOnNumbers(name, {argument});
    std::string text = (r.kind & KIND_MASK) == VALUE_STRING ? RValue_GetText(&r) : "";
    RValue_Release(&r);
    return text;
}

}  // namespace

// The writer puts each text in the file once, so records of one name name
// one text. Many small records naming one long text (a damaged or hand-made
// file of a megabyte) are read with one copy of it: a copy for each asked for
// a gigabyte. Each slot answers that name, and a lookup by it finds the first.
TEST_F(Ck33DataAssetNames, RecordsNamingOneLongTextShareIt)
{
    const std::string text(256 << 10, 'n');
    constexpr int kTileSets = 3000, kRooms = 1000;
    PackGame g;
    g.header.roomOrder = {0};
    // Without version-2 data the rooms' views make no cameras, which would
    // stay for the tests after this one.
    g.header.majorVersion = 1;
    for (int i = 0; i < kTileSets; ++i) {
        PackBackground b;
        b.name = text;
        b.tileSetVersion = 1;
        g.backgrounds.push_back(b);
    }
    for (int i = 0; i < kRooms; ++i) {
        PackRoom room;
        room.name = text;
        g.rooms.push_back(room);
    }
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    ASSERT_LT(file.size(), 2u * text.size());
    Run_RegisterChunkReaders();
    {
        HugeSizeCap cap(uint64_t(256) << 20);
        ASSERT_TRUE(cap.Active());
        ASSERT_TRUE(LoadPasses(file)) << errors.Text();
        // A lookup by name walks every slot: the text is met once.
        RValue name;
        RValue_InitString(&name, text.c_str());
        EXPECT_EQ(CallBuiltinResult("asset_get_index", {name}), 0.0);
    }
    for (const double i : {0.0, 1.0, 999.0}) EXPECT_EQ(Ck33DataAssetNames_Text("room_get_name", i), text) << i;
    for (const double i : {0.0, 1234.0, 2999.0}) EXPECT_EQ(Ck33DataAssetNames_Text("tileset_get_name", i), text) << i;
    EXPECT_EQ(Ck33DataAssetNames_Text("tileset_get_name", 3000), "<undefined>");
}
