// Hand-made "SPRT" and "ROOM" chunks whose records are named by two slots or
// lay two rooms over one instance list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "data/Wad.h"
#include "objects/Room.h"
#include "runner/Run_RoomTable.h"
#include "sprites/Sprite_Main.h"

namespace {

// Words of a file: "FORM", its length, one chunk of the tag and its length;
// the body starts at word 4. Lengths are filled in by Ck33Rec_Bytes.
std::vector<uint32_t> Ck33Rec_Start() { return {0, 0, 0, 0}; }

std::vector<uint8_t> Ck33Rec_Bytes(const std::vector<uint32_t>& w, const char* tag)
{
    std::vector<uint8_t> f(4 * w.size());
    memcpy(f.data(), w.data(), f.size());
    memcpy(f.data(), "FORM", 4);
    memcpy(f.data() + 8, tag, 4);
    const uint32_t form = static_cast<uint32_t>(f.size() - 8), body = static_cast<uint32_t>(f.size() - 16);
    memcpy(f.data() + 4, &form, 4);
    memcpy(f.data() + 12, &body, 4);
    return f;
}

// Appends the text "a" (length word, then the text with its zero); its reference.
uint32_t Ck33Rec_Text(std::vector<uint32_t>& w)
{
    w.push_back(1);
    w.push_back('a');
    return static_cast<uint32_t>(4 * (w.size() - 1));
}

bool Ck33Rec_Load(std::vector<uint8_t>& file, const char* tag, bool (*load)(const WadChunk&))
{
    g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
    uint32_t length = 0;
    memcpy(&length, file.data() + 12, 4);
    const WadChunk chunk{Wad_Tag(tag), 16, length, file.data() + 16};
    const bool ok = load(chunk);
    g_WadFile = WadFile();
    return ok;
}

}  // namespace

// A writer gives each sprite a record of its own. Slots naming one record (a
// damaged file) each read it whole; the chunk is refused with its line.
TEST(Ck33RecShared, SpriteRecordNamedByTwoSlotsIsRefused)
{
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "one record named twice" : "records of their own");
        std::vector<uint32_t> w = Ck33Rec_Start();
        w.insert(w.end(), {2, 0, 0});
        const uint32_t name = Ck33Rec_Text(w);
        uint32_t records[2] = {};
        for (uint32_t& r : records) {
            r = static_cast<uint32_t>(4 * w.size());
            w.push_back(name);
            w.insert(w.end(), 16, 0);  // size, box, flags, origin and no frames, no masks
        }
        w[5] = records[0];
        w[6] = shared ? records[0] : records[1];
        std::vector<uint8_t> file = Ck33Rec_Bytes(w, "SPRT");
        ConsoleCapture capture;
        const bool ok = Ck33Rec_Load(file, "SPRT", Sprite_LoadChunk);
        if (!shared) {
            EXPECT_TRUE(ok) << capture.error.m_text;
            EXPECT_EQ(Sprite_CountLoaded(), 2);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(capture.error.m_text.find("Bad SPRT chunk: sprite 1 names the record of sprite 0\n"),
                      std::string::npos)
                << capture.error.m_text;
            EXPECT_EQ(Sprite_CountLoaded(), 0);
        }
    }
    Sprite_Init();
}

// Rooms laid over one long instance list (a damaged file) each copied it
// whole: 4000 rooms on one list of 8000 instances asked for gigabytes. A
// non-empty list read by a second room is refused; rooms sharing an empty
// list, or with lists of their own, load.
TEST(Ck33RecShared, RoomsOverOneInstanceListAreRefused)
{
    enum { OWN, SHARED, SHARED_EMPTY };
    for (const int kind : {OWN, SHARED, SHARED_EMPTY}) {
        SCOPED_TRACE(kind);
        std::vector<uint32_t> w = Ck33Rec_Start();
        w.insert(w.end(), {2, 0, 0});
        const uint32_t name = Ck33Rec_Text(w);
        uint32_t lists[2] = {};
        for (uint32_t& l : lists) {
            l = static_cast<uint32_t>(4 * w.size());
            const uint32_t count = kind == SHARED_EMPTY ? 0 : 2;
            w.push_back(count);
            const size_t slots = w.size();
            w.insert(w.end(), count, 0);
            for (uint32_t k = 0; k < count; ++k) {
                w[slots + k] = static_cast<uint32_t>(4 * w.size());
                w.insert(w.end(), 12, 0);  // an instance of object 0 at (0, 0)
            }
        }
        uint32_t records[2] = {};
        for (size_t r = 0; r < 2; ++r) {
            records[r] = static_cast<uint32_t>(4 * w.size());
            std::vector<uint32_t> room(24, 0);  // up to the layer and sequence lists
            room[0] = name;
            room[2] = room[3] = 64;
            room[12] = kind == OWN ? lists[r] : lists[0];
            w.insert(w.end(), room.begin(), room.end());
        }
        w[5] = records[0];
        w[6] = records[1];
        std::vector<uint8_t> file = Ck33Rec_Bytes(w, "ROOM");
        ConsoleCapture capture;
        const bool ok = Ck33Rec_Load(file, "ROOM", Room_LoadChunk);
        if (kind != SHARED) {
            EXPECT_TRUE(ok) << capture.error.m_text;
            ASSERT_EQ(Room_Count(), 2);
            for (const int32_t i : {0, 1}) {
                ASSERT_NE(Room_Get(i), nullptr) << i;
                EXPECT_EQ(Room_Get(i)->m_definition.size(), kind == OWN ? 2u : 0u) << i;
            }
        } else {
            EXPECT_FALSE(ok);
            const std::string line = "Bad ROOM record at " + std::to_string(records[1]) + ": its instance list at " +
                                     std::to_string(lists[0]) + " is also the list of the record at " +
                                     std::to_string(records[0]) + "\n";
            EXPECT_NE(capture.error.m_text.find(line), std::string::npos) << capture.error.m_text;
            EXPECT_NE(capture.error.m_text.find("Bad ROOM chunk: room 1 (a) could not be read\n"), std::string::npos)
                << capture.error.m_text;
            EXPECT_NE(Room_Get(0), nullptr);
            EXPECT_EQ(Room_Get(1), nullptr);
        }
    }
    Room_InitAll();
}
