// A data file's sprites find their page entries after a reload whose entry
// table lands where an earlier, freed table was (a pooled allocator hands the
// address out again): the lookup of entries by file offset follows the table
// itself, not its address and size.
#include <algorithm>
#include <vector>

#include "SpriteTest.h"
#include "data/TexturePages.h"

using namespace spritetest;

namespace {

TEST_F(SpriteLoaderTest, EntriesAreFoundInAReloadedTableAtTheOldAddress)
{
    // The first game: its sprite's frames looked up (the lookup's index made).
    ASSERT_TRUE(Load(Game({Sprite("spr", 8, 8, 2)}))) << errors.Text();
    ASSERT_NE(Sprite_Data(0)->GetPageEntry(0), nullptr);
    const uint32_t firstOffset = g_TPageEntries[0].fileOffset;
    std::vector<TPageEntryRecord> oldTable;
    oldTable.swap(g_TPageEntries);  // its block stays allocated
    LoaderFixture::UnloadGame();
    Form_ResetChunkLoaders();
    Sprite_RegisterChunkLoader();

    // Another game, whose entries lie elsewhere in its file; its table is then
    // moved into the old block, as an allocator reusing it would place it.
    ASSERT_TRUE(Load(Game({Sprite("spr", 8, 8, 2), Sprite("other", 8, 8, 1), Sprite("third", 8, 8, 3)})))
        << errors.Text();
    ASSERT_EQ(g_TPageEntries.size(), oldTable.size());
    ASSERT_NE(g_TPageEntries[0].fileOffset, firstOffset);
    std::copy(g_TPageEntries.begin(), g_TPageEntries.end(), oldTable.begin());
    g_TPageEntries.swap(oldTable);

    CSprite* sp = Sprite_Data(0);
    ASSERT_NE(sp, nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        TPageEntry* e = sp->GetPageEntry(i);
        ASSERT_NE(e, nullptr) << "frame " << i;
        EXPECT_EQ(e->sourceX, static_cast<int16_t>(4 * i));
    }
}

}  // namespace
