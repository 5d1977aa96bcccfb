// "SPRT" read back from writer-built files: both record forms, the frame
// block at its place for each record version, stored masks, the box order,
// names and empty slots, and records the file cannot hold.
#include <cstdlib>
#include <fstream>

#include "SpriteTest.h"
#include "data/TexturePages.h"

using namespace spritetest;

namespace {

TEST_F(SpriteLoaderTest, FrameBlockFollowsTheRecordVersion)
{
    struct Case {
        bool extended;
        int32_t version;
        uint32_t major;
        uint32_t frames;
    };
    // The rows cover extended versions 1 to 3, the plain record, records without frames, and both
    // record forms with major version 1.
    const Case cases[] = {{true, 1, 2, 3},  {true, 2, 2, 3},  {true, 3, 2, 3}, {false, 0, 2, 3},
                          {false, 0, 2, 0}, {false, 0, 1, 2}, {true, 3, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "extended " << c.extended << " V " << c.version << " major " << c.major);
        PackSprite s = Sprite("spr", 8, 8, c.frames);
        s.extended = c.extended;
        s.version = c.version;
        s.playbackSpeed = 15;
        s.playbackSpeedType = 1;
        // One mask with only column 2 set, so a read that starts even one byte off is likely to
        // miss the pair of pixels tested below.
        s.masks.push_back(Mask(8, 8, [](int32_t x, int32_t) { return x == 2; }));
        ASSERT_TRUE(Load(Game({s}, c.major))) << errors.Text();
        CSprite* sp = Sprite_Data(0);
        ASSERT_NE(sp, nullptr);
        EXPECT_EQ(sp->m_frameCount, static_cast<int32_t>(c.frames));
        for (uint32_t i = 0; i < c.frames; ++i) {
            TPageEntry* e = sp->GetPageEntry(static_cast<int32_t>(i));
            ASSERT_NE(e, nullptr);
            // Frames 0, 1 and 2 expect 0, 4 and 8, so a frame list read from the wrong place, or
            // entries in the wrong order, cannot match.
            EXPECT_EQ(e->sourceX, static_cast<int16_t>(4 * (i % 4)));
        }
        // The mask count follows the frame list wherever it stands.
        const uint8_t* m = sp->GetMaskData(0);
        // This holds for the rows with no frames too: the stored mask is still returned for frame
        // 0.
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(sp->TestMaskBit(2, 5, m));
        EXPECT_FALSE(sp->TestMaskBit(3, 5, m));
        // The speed is expected only from an extended record in a file of major version 2 or
        // later. Otherwise the sprite keeps 30 and type 0, as in the last row, which is extended
        // but has major version 1.
        const bool speedRead = c.extended && c.major >= 2;
        EXPECT_EQ(sp->m_playbackSpeed, speedRead ? 15.0f : 30.0f);
        EXPECT_EQ(sp->m_playbackSpeedType, speedRead ? 1 : 0);
        // The next round loads another file in the same test, so the game is dropped and the chunk
        // loader registered afresh.
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        Sprite_RegisterChunkLoader();
    }
}

TEST_F(SpriteLoaderTest, StoredMasksPerFrameSharedOrNone)
{
    auto only = [](int32_t px) { return Mask(10, 2, [px](int32_t x, int32_t) { return x == px; }); };
    PackSprite perFrame = Sprite("per", 10, 2, 4);
    // Frames 0 to 3 get columns 6, 7, 8 and 9, so the set pixel crosses from the first byte of the
    // row into the second.
    for (int32_t i = 0; i < 4; ++i) perFrame.masks.push_back(only(i + 6));
    PackSprite shared = Sprite("shared", 10, 2, 4);
    shared.masks.push_back(only(9));
    PackSprite none = Sprite("none", 10, 2, 4);
    ASSERT_TRUE(Load(Game({perFrame, shared, none}))) << errors.Text();

    CSprite* p = Sprite_Data(0);
    EXPECT_TRUE(p->m_maskPerFrame);
    for (int32_t f = -1; f < 6; ++f) {
        // Frame numbers wrap both ways. For f = -1 the C++ remainder is -1, so 4 is added before
        // the second remainder: frame 3, column 9. For f = 5 it is frame 1, column 7.
        const int32_t expected = ((f % 4) + 4) % 4 + 6;
        EXPECT_TRUE(p->TestMaskBit(expected, 1, p->GetMaskData(f))) << f;
        // Looks at a column that must be clear: 7 when 6 is the set one, otherwise 6.
        EXPECT_FALSE(p->TestMaskBit(expected == 6 ? 7 : 6, 1, p->GetMaskData(f))) << f;
    }
    // A 10-pixel row is two bytes; pixel 9 is bit 6 of the second, the bits past the width are clear.
    const uint8_t* m = Sprite_Data(1)->GetMaskData(3);
    // One stored mask serves all frames, so frames 0 and 3 give the same pointer.
    EXPECT_EQ(Sprite_Data(1)->GetMaskData(0), m);
    EXPECT_EQ(m[1], 0x40);
    EXPECT_EQ(Sprite_Data(2)->GetMaskData(0), nullptr);
    // A null mask counts as set, so a sprite without masks collides over its whole box.
    EXPECT_TRUE(Sprite_Data(2)->TestMaskBit(5, 1, nullptr));
}

TEST_F(SpriteLoaderTest, BoxOrderCornerDistanceNamesAndEmptySlots)
{
    PackSprite s = Sprite("spr_ship", 10, 20, 1);
    // Four different values, so that two edges swapped in reading would show.
    s.bboxLeft = 1;
    s.bboxRight = 8;
    s.bboxBottom = 17;
    s.bboxTop = 3;
    // The origin is the middle of 10 x 20, so all four corners are equally far away; the distance
    // expected below is the next whole number up.
    s.originX = 5;
    s.originY = 10;
    std::vector<std::optional<PackSprite>> slots(6);
    slots[5] = s;
    slots[2] = Sprite("spr_other", 4, 4, 1);
    ASSERT_TRUE(Load(Game(slots))) << errors.Text();
    const CSprite* sp = Sprite_Data(5);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->m_bboxLeft, 1);
    EXPECT_EQ(sp->m_bboxTop, 3);
    EXPECT_EQ(sp->m_bboxRight, 8);
    EXPECT_EQ(sp->m_bboxBottom, 17);
    EXPECT_EQ(sp->m_cornerDistance, 12);  // sqrt(125) = 11.18
    EXPECT_EQ(Sprite_Find("spr_ship"), 5);
    EXPECT_EQ(Sprite_Find("spr_missing"), -1);
    EXPECT_STREQ(Sprite_GetName(5), "spr_ship");
    EXPECT_STREQ(sp->m_name, "spr_ship");
    EXPECT_EQ(sp->m_index, 5);
    // -1 and 6 lie just outside the table and the others are empty slots; both kinds must answer
    // alike.
    for (int32_t i : {-1, 0, 1, 3, 4, 6}) {
        EXPECT_EQ(Sprite_Data(i), nullptr) << i;
        EXPECT_FALSE(Sprite_Exists(i)) << i;
        EXPECT_STREQ(Sprite_GetName(i), "<undefined>") << i;
    }
    // The first count takes in the empty slots, the second only slots 2 and 5.
    EXPECT_EQ(Sprite_Count(), 6);
    EXPECT_EQ(Sprite_CountLoaded(), 2);
}

// A data file's origin can put a corner further off than an int holds: the
// corner distance stops at the largest int instead of overflowing.
TEST_F(SpriteLoaderTest, CornerDistanceOfAFarOriginStopsAtTheLargestInt)
{
    PackSprite s = Sprite("spr_far", 10, 20, 1);
    // Each far corner is over 2147483647 away along both axes, so its distance is about 3.04e9,
    // beyond the int range.
    s.originX = -2147483647;
    s.originY = -2147483647;
    ASSERT_TRUE(Load(Game({s}))) << errors.Text();
    ASSERT_NE(Sprite_Data(0), nullptr);
    EXPECT_EQ(Sprite_Data(0)->m_cornerDistance, INT32_MAX);
}

TEST_F(SpriteLoaderTest, EqualHashesDoNotFindEachOther)
{
    // Names are compared in full: two names never stand for one sprite.
    ASSERT_TRUE(Load(Game({Sprite("a", 1, 1, 1), Sprite("b", 1, 1, 1), Sprite("a", 1, 1, 1)}))) << errors.Text();
    // Slots 0 and 2 share this name; the lower index is found.
    EXPECT_EQ(Sprite_Find("a"), 0);
    EXPECT_EQ(Sprite_Find("b"), 1);
    EXPECT_EQ(Sprite_Find("ab"), -1);
}

TEST_F(SpriteLoaderTest, NineSliceBlockIsRead)
{
    PackSprite s = Sprite("nine", 12, 12, 1);
    s.nineSlice = PackNineSlice{2, 3, 4, 5, true, {0, 1, 2, 3, 4}};
    ASSERT_TRUE(Load(Game({s}))) << errors.Text();
    const CSprite* sp = Sprite_Data(0);
    ASSERT_TRUE(sp->m_nineSlice);
    // The first and last of the four borders given above.
    EXPECT_EQ(sp->m_nineSlice->left, 2);
    EXPECT_EQ(sp->m_nineSlice->bottom, 5);
    EXPECT_TRUE(sp->m_nineSlice->enabled);
    // Each tile mode was given its own index as value, so this shows the last of the five read
    // from its own place.
    EXPECT_EQ(sp->m_nineSlice->tileModes[4], 4);
}

TEST_F(SpriteLoaderTest, RecordsTheFileCannotHoldFailTheLoad)
{
    const PackSprite s = Sprite("spr", 8, 8, 2);
    const std::vector<uint8_t> good = Pack(Game({s}));
    const uint32_t rec = RecordOffset(good, 0);
    // One damaged word: `at` is its file offset, `value` what is written there and `message` a
    // piece of the expected error. The values sit near limits: 0x3FFFFFFF frames of 4 bytes still
    // fit in 32 bits but not in the file, 0x10000000 masks of 8 bytes make 2^31 bytes, and
    // 0xFFFFFFF0 is -16 as a signed width.
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
        const char* message;
    };
    // V = 3 with version-2 data: the frame count at 84, the entries from 88, the mask count at 96.
    const Case cases[] = {
        {"record past the end", ChunkBody(good, "SPRT") + 4, static_cast<uint32_t>(good.size()) - 20, "cut short"},
        {"frame count", rec + 84, 0x3FFFFFFF, "frames do not fit"},
        {"page entry offset", rec + 88, static_cast<uint32_t>(good.size()) - 4, "outside the file"},
        {"mask count", rec + 96, 0x10000000, "masks of 8 x 8 do not fit"},
        {"negative width", rec + 4, 0xFFFFFFF0, "negative size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the sound file each time, so only one word is wrong in each case.
        file = good;
        PutU32(file, c.at, c.value);
        // Drops the previous case's text, which could otherwise satisfy the searches below.
        errors.m_text.clear();
        EXPECT_FALSE(LoadPasses(file));
        EXPECT_NE(std::string(errors.Text()).find("Bad SPRT chunk: sprite 0: "), std::string::npos) << errors.Text();
        EXPECT_NE(std::string(errors.Text()).find(c.message), std::string::npos) << errors.Text();
        // The failed load must leave no half-read sprite table behind.
        EXPECT_EQ(Sprite_Count(), 0);
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        Sprite_RegisterChunkLoader();
    }
}

TEST_F(SpriteLoaderTest, NoWordOfTheChunkMakesTheLoaderReadOutsideTheFile)
{
    // The first sprite has two masks and a nine-slice block, the second uses the plain record, so
    // the damaged words fall in both layouts.
    PackSprite a = Sprite("spr_a", 10, 3, 2);
    a.masks = {Mask(10, 3, [](int32_t x, int32_t) { return x == 9; }), Mask(10, 3, [](int32_t, int32_t) { return true; })};
    a.nineSlice = PackNineSlice{};
    PackSprite b = Sprite("spr_b", 4, 4, 1);
    b.extended = false;
    const std::vector<uint8_t> good = Pack(Game({a, b}));
    const uint32_t body = ChunkBody(good, "SPRT");
    uint32_t length;
    // The chunk's length is the word just before its body.
    memcpy(&length, good.data() + body - 4, 4);
    // Nothing, -1 when signed, a number close to the largest int that overflows once something is
    // added, an offset with only two bytes left behind it, and a small believable number.
    const uint32_t values[] = {0, 0xFFFFFFFFu, 0x7FFFFFF0u, static_cast<uint32_t>(good.size()) - 2, 1000};
    for (uint32_t at = body; at + 4 <= body + length; at += 4)
        for (uint32_t v : values) {
            file = good;
            PutU32(file, at, v);
            // The result is left unchecked: some changed words still give a loadable file. What
            // counts is that nothing is read out of bounds.
            LoadPasses(file);
            // Whatever loaded can be read whole: its masks lie inside the file.
            for (int32_t i = 0; i < Sprite_Count(); ++i) {
                const CSprite* s = Sprite_Data(i);
                if (s == nullptr) continue;
                // A damaged frame count may be huge, so four frames at most are looked at.
                for (int32_t f = 0; f < std::min(s->m_frameCount, 4); ++f) {
                    const uint8_t* m = s->GetMaskData(f);
                    if (m != nullptr && s->MaskBytes() > 0) {
                        // The last byte lies furthest out, and volatile keeps the compiler from
                        // dropping the read, so a memory checker can notice a mask that runs past
                        // the file.
                        volatile uint8_t last = m[s->MaskBytes() - 1];
                        (void)last;
                    }
                }
            }
            LoaderFixture::UnloadGame();
            Form_ResetChunkLoaders();
            Sprite_RegisterChunkLoader();
        }
}

#ifdef OSTREL_EXECUTABLE
TEST_F(SpriteLoaderTest, RunnerRefusesATruncatedRecord)
{
    std::vector<uint8_t> f = Pack(Game({Sprite("spr", 8, 8, 2)}));
    // The frame count word again, as in the table of records that fail, but now given to the real
    // program.
    PutU32(f, RecordOffset(f, 0) + 84, 0x3FFFFFFF);
    const std::string path = testing::TempDir() + "sprite_truncated.win";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    const std::string command = std::string(OSTREL_EXECUTABLE) + " -game " + path + " -headless > " +
                                testing::TempDir() + "sprite_truncated.log 2>&1";
    const int status = std::system(command.c_str());
    // The exit status below has a meaning only if the process ended by exiting.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream log(testing::TempDir() + "sprite_truncated.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Bad SPRT chunk"), std::string::npos) << text;
    // A memory checker's report would also end the program with a non-zero status, so the log has
    // to show that the refusal was the loader's own.
    EXPECT_EQ(text.find("Sanitizer"), std::string::npos) << text;
}
#endif

}  // namespace
