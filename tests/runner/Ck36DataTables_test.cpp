// The room and tile-set tables of a data file whose record offsets are
// damaged: the line names what is wrong with the record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "rooms/Background.h"
#include "runner/Run_Modules.h"
#include "runner/Run_RoomTable.h"

namespace {

struct Ck36DataTables : LoaderFixture {};

// A file of one room and one tile set.
std::vector<uint8_t> Ck36DataTables_File()
{
    PackGame g;
    g.header.roomOrder = {0};
    // Without version-2 data the room's views make no cameras, which would
    // stay for the tests after this one.
    g.header.majorVersion = 1;
    PackRoom room;
    room.name = "room_a";
    g.rooms = {room};
    PackBackground tiles;
    tiles.name = "tiles_a";
    tiles.tileSetVersion = 1;
    g.backgrounds = {tiles};
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    return file;
}

uint32_t Ck36DataTables_Get(const std::vector<uint8_t>& f, uint64_t at)
{
    uint32_t w = 0;
    memcpy(&w, f.data() + at, 4);
    return w;
}

// The offset of the chunk's body, or 0.
uint64_t Ck36DataTables_Body(const std::vector<uint8_t>& f, const char* tag)
{
    for (uint64_t at = 8; at + 8 <= f.size(); at += 8 + Ck36DataTables_Get(f, at + 4))
        if (memcmp(f.data() + at, tag, 4) == 0) return at + 8;
    return 0;
}

}  // namespace

// A record offset past the end of the file was reported as a record without
// a readable name: the line sent one looking for a broken name, where the
// offset itself is what is wrong. It is named as a record outside the file;
// a record whose name is no string still says so, and the file whole loads.
TEST_F(Ck36DataTables, ARecordOutsideTheFileIsNamedAsSuch)
{
    const std::vector<uint8_t> whole = Ck36DataTables_File();
    ASSERT_FALSE(whole.empty());
    const uint32_t size = static_cast<uint32_t>(whole.size());
    enum class To { Same, PastTheEnd, LastBytes, AllOnes, ChunkHeader };
    const struct {
        To to;
        const char* line;  // after "Bad <tag> chunk: <kind> 0"; null: loads
    } cases[] = {
        {To::Same, nullptr},
        {To::PastTheEnd, ": its record at offset %u lies outside the file\n"},
        {To::LastBytes, ": its record at offset %u lies outside the file\n"},
        {To::AllOnes, ": its record at offset %u lies outside the file\n"},
        {To::ChunkHeader, " has no readable name\n"},
    };
    for (const auto& [tag, kind] : {std::pair{"ROOM", "room"}, std::pair{"BGND", "background"}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << tag << " case " << static_cast<int>(c.to));
            UnloadGame();
            Run_RegisterChunkReaders();
            std::vector<uint8_t> f = whole;
            const uint64_t body = Ck36DataTables_Body(f, tag);
            ASSERT_NE(body, 0u);
            uint32_t offset = Ck36DataTables_Get(f, body + 4);
            if (c.to == To::PastTheEnd) offset = size + 100;
            if (c.to == To::LastBytes) offset = size - 2;
            if (c.to == To::AllOnes) offset = 0xFFFFFFFFu;
            if (c.to == To::ChunkHeader) offset = static_cast<uint32_t>(body - 8);
            memcpy(f.data() + body + 4, &offset, 4);
            errors.Clear();

            bool first = false, second = false;
            LoadPasses(f, &first, &second);
            EXPECT_TRUE(first) << errors.Text();
            const bool isRoom = strcmp(tag, "ROOM") == 0;
            const int32_t count = isRoom ? Room_Count() : Background_Count();
            ASSERT_EQ(count, 1);
            const bool loaded = isRoom ? Room_Exists(0) : Background_Exists(0);
            if (c.line == nullptr) {
                EXPECT_TRUE(second) << errors.Text();
                EXPECT_TRUE(loaded);
                EXPECT_STREQ(errors.Text(), "");
                continue;
            }
            EXPECT_FALSE(second);
            EXPECT_FALSE(loaded);
            char tail[128];
            snprintf(tail, sizeof tail, c.line, offset);
            const std::string line = std::string("Bad ") + tag + " chunk: " + kind + " 0" + tail;
            EXPECT_EQ(std::string(errors.Text()), line);
        }
    }
}
