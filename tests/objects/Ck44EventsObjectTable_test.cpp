// The object table as a data file leaves it: a damaged or spliced file that
// carries a second "OBJT" chunk describes the objects anew, and nothing of
// the first chunk's types (their parent links, their internal object) is
// left for instances to reach.
#include <cstring>

#include "Event_TestGame.h"

namespace Ck44Events {

using namespace objtest;

struct Ck44EventsObjectTable : GameTest {};

void Ck44EventsPut32(std::vector<uint8_t>& f, size_t at, uint32_t v) { memcpy(f.data() + at, &v, 4); }
uint32_t Ck44EventsGet32(const std::vector<uint8_t>& f, size_t at)
{
    uint32_t v = 0;
    memcpy(&v, f.data() + at, 4);
    return v;
}

// The body position of the file's first chunk with this tag (0 when none).
uint32_t Ck44EventsChunkBody(const std::vector<uint8_t>& f, const char* tag)
{
    for (uint32_t at = 8; at + 8 <= f.size(); at += 8 + Ck44EventsGet32(f, at + 4))
        if (memcmp(f.data() + at, tag, 4) == 0) return at + 8;
    return 0;
}

// Loads the bytes in start-up order; the error console's text goes to errors.
bool Ck44EventsLoadBytes(std::vector<uint8_t>& f, std::string& errors)
{
    static std::vector<uint8_t> kept;  // the loaded file stays in memory
    kept = f;
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
    Object_RegisterChunkLoader();
    Object_InitTable();
    const bool ok = Code_Load(kept.data(), static_cast<uint32_t>(kept.size())) &&
                    LoadGameChunks(kept.data(), static_cast<uint32_t>(kept.size()));
    g_pErrorConsole = saved;
    errors = console.Text();
    Object_RebuildEventLists();
    return ok;
}

// First chunk: "a" (0) a child of "b" (1). A second chunk appended to the
// file gives only object 1, now a child of 0: read over the first chunk's
// table, object 0 kept its link to the first chunk's (deleted) object 1 and
// the new internal object took index 2 beside the old one.
TEST_F(Ck44EventsObjectTable, ASecondObjectChunkDescribesTheObjectsAnew)
{
    PackGame g;
    g.header.projectName = "Ck44EventsTwoTables";
    PackObjectType a, b;
    a.name = "a";
    a.parent = 1;
    b.name = "b";
    g.objects = {a, b};
    std::vector<uint8_t> f;
    ASSERT_TRUE(Pack_WriteDataFile(g, f));
    const uint32_t first = Ck44EventsChunkBody(f, "OBJT");
    ASSERT_NE(first, 0u);
    const uint32_t nameOfB = Ck44EventsGet32(f, Ck44EventsGet32(f, first + 8));

    // The appended chunk: count 2, no object 0, object 1 "b" with parent 0,
    // no physics, no events (the version-9 layout of a record).
    constexpr uint32_t kRecordWords = 0x58 / 4;
    const size_t chunkAt = f.size();
    const uint32_t body = static_cast<uint32_t>(chunkAt + 8);
    const uint32_t recordAt = body + 12;
    const uint32_t bodyLength = 12 + kRecordWords * 4;
    f.resize(chunkAt + 8 + bodyLength, 0);
    memcpy(f.data() + chunkAt, "OBJT", 4);
    Ck44EventsPut32(f, chunkAt + 4, bodyLength);
    Ck44EventsPut32(f, body, 2);
    Ck44EventsPut32(f, body + 4, 0);
    Ck44EventsPut32(f, body + 8, recordAt);
    Ck44EventsPut32(f, recordAt + 0x00, nameOfB);
    Ck44EventsPut32(f, recordAt + 0x04, 0xFFFFFFFFu);  // sprite -1
    Ck44EventsPut32(f, recordAt + 0x08, 1);            // visible
    Ck44EventsPut32(f, recordAt + 0x1C, 0);            // parent 0
    Ck44EventsPut32(f, recordAt + 0x20, 0xFFFFFFFFu);  // mask -1
    Ck44EventsPut32(f, recordAt + 0x4C, 1);            // awake
    Ck44EventsPut32(f, 4, static_cast<uint32_t>(f.size() - 8));

    std::string errors;
    ASSERT_TRUE(Ck44EventsLoadBytes(f, errors)) << errors;
    EXPECT_NE(errors.find("a second OBJT chunk"), std::string::npos) << errors;

    // The second chunk's objects, and its internal object, alone.
    EXPECT_EQ(g_ObjectCount, 3);
    EXPECT_EQ(g_InternalObjectIndex, 2);
    EXPECT_FALSE(Object_Exists(0));
    ASSERT_TRUE(Object_Exists(1));
    EXPECT_STREQ(Object_GetName(1), "b");
    EXPECT_EQ(Object_FindByName("a"), -1);
    EXPECT_EQ(Object_FindByIndex(1)->m_parent, nullptr);
    int32_t atTwo = 0;
    Object_ForEach([&atTwo](CObjectType* t) { atTwo += t->m_index == 2 ? 1 : 0; });
    EXPECT_EQ(atTwo, 1);
    EXPECT_STREQ(Object_GetName(2), "__ZBInternalObject__2");

    // Instances of every object that exists join lists that exist.
    for (int32_t obj = 0; obj < g_ObjectCount; ++obj) {
        if (!Object_Exists(obj)) continue;
        CInstance* i = Create(obj);
        ASSERT_NE(i, nullptr) << obj;
        EXPECT_TRUE(Object_FindByIndex(obj)->m_instancesRecursive.Contains(i)) << obj;
    }
}

}  // namespace Ck44Events
