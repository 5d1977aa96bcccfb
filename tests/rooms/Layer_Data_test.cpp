// Room layers from writer-built data files: records of version 1 carry no
// layers; every layer kind read from a version-2 record; element order in
// the definition and in a running copy; tilemap cells shared with the data
// until the room is entered; effect parameters; ids kept across visits;
// damaged layer records refused with "Bad ROOM chunk" lines.
#include <cstring>

#include "../runner/RoomGame.h"
#include "LayerGame.h"
#include "runner/Run_RoomTable.h"

using namespace layertest;

namespace {

// Two legacy tiles and one sprite asset, listed in the record as T1, T2, S. The x values 1, 2 and
// 30 differ so that the tests can tell the elements apart when they check the order of the list.
PackLayer AssetsLayer()
{
    PackLayer l;
    l.name = "Assets";
    l.id = 3;
    l.type = 3;
    l.depth = 0;
    PackLegacyTile t1, t2;
    t1.x = 1;
    t1.background = 7;
    // The top byte is the alpha and the rest the blend colour: 0x40 is 64, so the loaded tile has
    // alpha 64 / 255 and blend 0x123456.
    t1.colour = 0x40123456;
    t2.x = 2;
    l.tiles = {t1, t2};
    PackLayerAsset s;
    s.name = "S";
    s.index = 4;
    s.x = 30;
    s.position = 2;  // image index
    l.sprites = {s};
    return l;
}

// The four cells fill the 2 by 2 map. Their values differ from the 99 that the room-entry test
// writes, so a write that reached the definition would show.
PackLayer TilemapLayer()
{
    PackLayer l;
    l.name = "Tiles";
    l.id = 5;
    l.type = 4;
    l.depth = 100;
    l.tileset = 0;
    l.tilemapWidth = 2;
    l.tilemapHeight = 2;
    l.cells = {1, 2, 3, 4};
    return l;
}

// Six entries that load as three parameters: g_Colour, g_Tint and g_Strength. The two g_Strength
// entries share a name and join into one parameter of two values, while g_Image and g_None, which
// has no value, are left out.
PackLayer EffectLayer()
{
    PackLayer l;
    l.name = "Glow";
    l.id = 6;
    l.type = 6;
    l.depth = -10;
    l.effectType = "fx_glow";
    l.effectParams = {{1, "g_Colour", "#FF0000FF"}, {1, "g_Tint", "#80"}, {2, "g_Image", "glow.png"},
                      {0, "g_Strength", "0.5"}, {0, "g_Strength", "1.5"}, {0, "g_None", std::nullopt}};
    return l;
}

// Gives the instance layer for 0 and the background layer for any other value. The background's id
// 12 is the largest of the five layers, so the tests expect 12 as the last data id and 13 for the
// next layer made.
PackLayer OtherLayers(int32_t which)
{
    PackLayer l;
    if (which == 0) {
        l.name = "Instances";
        l.id = 4;
        l.type = 2;
        l.depth = 10;
        l.instanceIds = {100001, 100002};
    } else {
        l.name = "Sky";
        l.id = 12;
        l.type = 1;
        l.depth = 200;
        l.vspeed = 0.8f;
        l.bgSprite = 9;
        l.bgColour = 0x80FF0000;
        l.bgSpeedType = 1;
    }
    return l;
}

// Fixture that builds a data file in memory, loads its ROOM chunk, and finds records inside the
// bytes so that a test can damage them. The order is Write, then optional Put calls, then Load.
// Loaded definitions keep pointers into the file's bytes, so the buffer must stay unchanged for as
// long as they are in use.
struct LayerData : LayerGame {
    std::vector<uint8_t> file;

    // Writes a file with room 0 (version 1, a layer listed all the same) and
    // room 1 (the given version with every kind of layer).
    void Write(int16_t version = 2)
    {
        PackGame g;
        PackRoom r0, r1;
        r0.name = "old";
        r0.layers = {AssetsLayer()};
        r1.name = "stage";
        r1.version = version;
        // The order here is the index that LayerRecord takes: 0 assets, 1 instances, 2 tilemap, 3
        // effect, 4 background. Reordering the list would make the damage cases hit the wrong
        // records.
        r1.layers = {AssetsLayer(), OtherLayers(0), TilemapLayer(), EffectLayer(), OtherLayers(1)};
        g.rooms = {r0, r1};
        std::string error;
        // A failed ASSERT leaves this method but not the test that called it, which goes on to its
        // next statement.
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    }
    bool Load()
    {
        // This is a view of the vector's storage and not a copy, so it has to be set again after
        // every Write, which may move the bytes or change their number.
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        return roomtest::ReadChunk(file, "ROOM", Room_LoadChunk);
    }
    void TearDown() override
    {
        // The rooms go first, while g_WadFile still covers the bytes that their layer names and
        // tilemap cells point into.
        Room_InitAll();
        g_WadFile = {};
        LayerGame::TearDown();
    }
    // The absolute offset stored at `at` in the file.
    uint32_t U32At(uint32_t at) const
    {
        // Copying the bytes works at any alignment and reads them in the host's byte order. There
        // is no range check: four bytes must remain at the offset.
        uint32_t v;
        memcpy(&v, file.data() + at, 4);
        return v;
    }
    // Overwrites four bytes in place, so the file keeps its size and all other offsets stay valid.
    void Put(uint32_t at, uint32_t v) { memcpy(file.data() + at, &v, 4); }
    // Finds a room's record by walking the chunks. The 8 bytes of the outer header are skipped,
    // then each chunk is a 4-byte tag, a 4-byte length and its data: a chunk at 8 of length 100
    // puts the next one at 116. In ROOM, the 8-byte header and a 4-byte count come before the
    // table of room offsets, hence 12 + 4 * index. Without a ROOM chunk the result is 0.
    uint32_t RoomRecord(int32_t index) const
    {
        for (uint32_t at = 8; at + 8 <= file.size();) {
            if (memcmp(file.data() + at, "ROOM", 4) == 0) return U32At(at + 12 + 4 * uint32_t(index));
            at += 8 + U32At(at + 4);
        }
        return 0;
    }
    // Follows two offsets: the field at 88 in the room record leads to the layer list, and the
    // list holds a 4-byte count and then one offset per layer. Layer 2 has its offset at 4 + 8 =
    // 12 bytes into the list.
    uint32_t LayerRecord(int32_t room, int32_t k) const { return U32At(U32At(RoomRecord(room) + 88) + 4 + 4 * k); }
};

TEST_F(LayerData, EveryKindOfLayerFromTheRoomRecord)
{
    Write();
    ASSERT_TRUE(Load()) << Errors();
    EXPECT_EQ(Room_Get(0)->m_layers.count, 0) << "version 1 reads no layers";
    CRoom* def = Room_Get(1);
    ASSERT_EQ(def->m_layers.count, 5);
    // The largest layer id in the data, out of 3, 4, 5, 6 and 12.
    EXPECT_EQ(g_LastDataLayerId, 12);

    // Assets: records T1, T2, S give S, T2, T1 in the definition.
    CLayer* assets = Room_FindLayerByName(def, "assets");
    // The record says "Assets", so finding it as "assets" also shows that the name lookup ignores
    // case.
    ASSERT_NE(assets, nullptr);
    // The name is used where it lies in the file and is not a copy.
    EXPECT_TRUE(Layer_InGameData(assets->m_name));
    std::vector<uint32_t> kinds;
    for (CLayerElementBase* e = assets->m_elementsHead; e; e = e->m_next) kinds.push_back(e->m_type);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{eLayerElementType_Sprite, eLayerElementType_Tile, eLayerElementType_Tile}));
    auto* sprite = static_cast<CLayerSpriteElement*>(assets->m_elementsHead);
    EXPECT_STREQ(sprite->m_name, "S");
    EXPECT_EQ(sprite->m_sprite, 4);
    EXPECT_EQ(sprite->m_x, 30);
    // The record has a single position value, and it fills both the image index and the sequence
    // position.
    EXPECT_EQ(sprite->m_imageIndex, 2);
    EXPECT_EQ(sprite->m_sequencePos, 2);
    auto* t1 = static_cast<CLayerTileElement*>(assets->m_elementsTail);
    EXPECT_EQ(t1->m_x, 1);
    EXPECT_EQ(t1->m_sprite, 7);
    EXPECT_EQ(t1->m_blend, 0x123456u);
    EXPECT_FLOAT_EQ(t1->m_alpha, 64.0f / 255.0f);
    EXPECT_TRUE(t1->m_visible);

    // Instances: ids 100001, 100002 give elements for 100002 then 100001.
    CLayer* inst = Room_FindLayer(def, 4);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(inst->m_elementsHead)->m_instanceId, 100002);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(inst->m_elementsTail)->m_instanceId, 100001);
    // The search by instance id must lead back to the layer whose element holds that id.
    EXPECT_EQ(Room_GetInstanceLayerId(def, 100001), 4);

    // Background: colour 0x80FF0000 is blend 0xFF0000 with alpha 128 / 255.
    CLayer* sky = Room_FindLayer(def, 12);
    ASSERT_NE(sky, nullptr);
    const CLayerBackgroundData* bg = static_cast<CLayerBackgroundElement*>(sky->m_elementsHead)->m_data;
    EXPECT_EQ(bg->sprite, 9);
    EXPECT_EQ(bg->blend, 0xFF0000u);
    EXPECT_FLOAT_EQ(bg->alpha, 128.0f / 255.0f);
    EXPECT_EQ(bg->speedType, 1);
    EXPECT_FLOAT_EQ(sky->m_vspeed, 0.8f);

    // Effect: the two colours, no texture parameter, one float parameter of two values.
    const CLayerEffectInfo* fx = Room_FindLayer(def, 6)->m_effectInfo;
    ASSERT_NE(fx, nullptr);
    EXPECT_STREQ(fx->type, "fx_glow");
    EXPECT_FALSE(fx->affectsSingleLayer);
    ASSERT_EQ(fx->paramCount, 3);
    // The values have no type of their own, so the reader has to know the parameter's kind. A
    // colour is four floats, and #FF0000FF gives 1, 0, 0, 1.
    const auto* red = static_cast<const float*>(fx->params[0].values);
    EXPECT_EQ(fx->params[0].count, 4);
    EXPECT_EQ((std::vector<float>{red[0], red[1], red[2], red[3]}), (std::vector<float>{1, 0, 0, 1}));
    const auto* tint = static_cast<const float*>(fx->params[1].values);
    // "#80" has digits for one component: 0x80 is 128, giving 128 / 255, and the other three
    // components stay 0.
    EXPECT_FLOAT_EQ(tint[0], 128.0f / 255.0f);
    EXPECT_EQ(tint[1] + tint[2] + tint[3], 0.0f);
    // g_Strength is the fifth entry written but has index 2, because the g_Image entry before it
    // takes no slot.
    EXPECT_STREQ(fx->params[2].name, "g_Strength");
    ASSERT_EQ(fx->params[2].count, 2);
    EXPECT_FLOAT_EQ(static_cast<const float*>(fx->params[2].values)[1], 1.5f);

    // Layers made at run time take ids after the data's.
    EXPECT_EQ(Layer_CreateInRoom(room, 0, "new")->m_id, 13);
}

// Each asset element takes every field of its record: the shared head
// (name, asset, position, scales, colour as blend and alpha) and its own.
TEST_F(LayerData, AssetElementsTakeEveryFieldOfTheirRecords)
{
    // Each numeric field except the speed type is derived from the base with its own offset, so a
    // field read from the wrong place gives a wrong number. Base 10 gives index 11, x 12, y 13,
    // scales 10.5 and 10.25, speed 11.5, position 16 and angle 17. The fractions are exact in
    // binary, which is why most checks can use plain equality.
    auto asset = [](const char* name, int32_t base) {
        PackLayerAsset a;
        a.name = name;
        a.index = base + 1;
        a.x = base + 2;
        a.y = base + 3;
        a.xscale = 0.5f + static_cast<float>(base);
        a.yscale = 0.25f + static_cast<float>(base);
        a.colour = 0x33000000u | static_cast<uint32_t>(base + 4);
        a.speed = 1.5f + static_cast<float>(base);
        a.speedType = 1;
        a.position = 6.0f + static_cast<float>(base);
        a.angle = 7.0f + static_cast<float>(base);
        return a;
    };
    PackLayer l;
    l.name = "Assets";
    l.id = 3;
    l.type = 3;
    l.sprites = {asset("S", 10)};
    l.sequences = {asset("Q", 20)};
    l.particles = {asset("P", 30)};
    PackGame g;
    PackRoom r0, r1;
    r0.name = "old";
    r1.name = "stage";
    r1.version = 2;
    r1.layers = {l};
    g.rooms = {r0, r1};
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    ASSERT_TRUE(Load()) << Errors();
    CLayer* layer = Room_FindLayer(Room_Get(1), 3);
    ASSERT_NE(layer, nullptr);
    const CLayerSpriteElement* sprite = nullptr;
    const CLayerSequenceElement* sequence = nullptr;
    const CLayerParticleElement* particles = nullptr;
    // Picks the elements by type and not by place, so this test does not depend on the list order.
    // The type must be checked before the cast, since it tells which element class the node is.
    for (const CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next) {
        if (e->m_type == eLayerElementType_Sprite) sprite = static_cast<const CLayerSpriteElement*>(e);
        if (e->m_type == eLayerElementType_Sequence) sequence = static_cast<const CLayerSequenceElement*>(e);
        if (e->m_type == eLayerElementType_ParticleSystem) particles = static_cast<const CLayerParticleElement*>(e);
    }
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sequence, nullptr);
    ASSERT_NE(particles, nullptr);
    // Brings the fields shared by the three element classes into one shape for a single check. The
    // calls below fill it by position, so its member order has to match theirs: two swapped floats
    // would still compile.
    struct Head {
        const char* name;
        int32_t asset;
        float x, y, xscale, yscale, angle;
        uint32_t blend;
        float alpha;
    };
    auto expectHead = [](const Head& got, int32_t base, const char* name) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(got.name, name);
        EXPECT_EQ(got.asset, base + 1);
        EXPECT_EQ(got.x, static_cast<float>(base + 2));
        EXPECT_EQ(got.y, static_cast<float>(base + 3));
        EXPECT_EQ(got.xscale, 0.5f + static_cast<float>(base));
        EXPECT_EQ(got.yscale, 0.25f + static_cast<float>(base));
        EXPECT_EQ(got.angle, 7.0f + static_cast<float>(base));
        EXPECT_EQ(got.blend, static_cast<uint32_t>(base + 4));
        // 0x33 is 51, so the alpha is 51 / 255, or 0.2. The division is rounded, hence the float
        // comparison.
        EXPECT_FLOAT_EQ(got.alpha, 0x33 / 255.0f);
    };
    expectHead({sprite->m_name, sprite->m_sprite, sprite->m_x, sprite->m_y, sprite->m_xscale, sprite->m_yscale,
                sprite->m_angle, sprite->m_blend, sprite->m_alpha},
               10, "S");
    EXPECT_EQ(sprite->m_imageSpeed, 11.5f);
    EXPECT_EQ(sprite->m_speedType, 1);
    EXPECT_EQ(sprite->m_imageIndex, 16.0f);
    EXPECT_EQ(sprite->m_sequencePos, 16.0f);
    expectHead({sequence->m_name, sequence->m_sequence, sequence->m_x, sequence->m_y, sequence->m_xscale,
                sequence->m_yscale, sequence->m_angle, sequence->m_blend, sequence->m_alpha},
               20, "Q");
    EXPECT_EQ(sequence->m_speed, 21.5f);
    EXPECT_EQ(sequence->m_speedType, 1);
    // For a sequence the record's position is the head position: 6 + 20 = 26.
    EXPECT_EQ(sequence->m_headPosition, 26.0f);
    expectHead({particles->m_name, particles->m_particleAsset, particles->m_x, particles->m_y, particles->m_xscale,
                particles->m_yscale, particles->m_angle, particles->m_blend, particles->m_alpha},
               30, "P");
}

TEST_F(LayerData, EnteringTheRoomCopiesItsLayers)
{
    // Version 3 records must give the same five layers as version 2.
    Write(3);
    ASSERT_TRUE(Load()) << Errors();
    CRoom* def = Room_Get(1);
    CLayer* defTiles = Room_FindLayer(def, 5);
    auto* defMap = static_cast<CLayerTilemapElement*>(defTiles->m_elementsHead);
    // In the definition the cells are still the file's own bytes, which is what makes the copy on
    // entry necessary.
    EXPECT_TRUE(Layer_InGameData(defMap->m_cells));

    room->InitFromDefinition(def, false, nullptr);
    ASSERT_EQ(room->m_layers.count, 5);
    // Running order: T1, T2, S.
    CLayer* assets = Room_FindLayer(room, 3);
    // Entering the room turns the definition's order S, T2, T1 around, back to that of the
    // records. The x values 1, 2, 30 show it. The choice of cast below holds because this layer
    // has just tiles and sprites.
    std::vector<float> xs;
    for (CLayerElementBase* e = assets->m_elementsHead; e; e = e->m_next)
        xs.push_back(e->m_type == eLayerElementType_Tile ? static_cast<CLayerTileElement*>(e)->m_x
                                                         : static_cast<CLayerSpriteElement*>(e)->m_x);
    EXPECT_EQ(xs, (std::vector<float>{1, 2, 30}));
    // The copy owns its cells: a change leaves the definition alone.
    auto* map = static_cast<CLayerTilemapElement*>(Room_FindLayer(room, 5)->m_elementsHead);
    EXPECT_FALSE(Layer_InGameData(map->m_cells));
    map->m_cells[0] = 99;
    // With shared cells the 99 would appear here, and later visits to the room would start from
    // the changed map.
    EXPECT_EQ(defMap->m_cells[0], 1u);
    // Element ids are those of the definition, in every visit.
    EXPECT_EQ(map->m_id, defMap->m_id);
    // A second room built from the same definition stands for another visit. An id counted up per
    // copy would differ here.
    CRoom second;
    second.InitFromDefinition(def, false, nullptr);
    EXPECT_EQ(static_cast<CLayerTilemapElement*>(Room_FindLayer(&second, 5)->m_elementsHead)->m_id, defMap->m_id);
    EXPECT_EQ(Room_FindLayer(&second, 6)->m_effectInfo->paramCount, 3);
}

// A parameter is of its first entry's kind: an entry of the other kind under
// the same name (a text after numbers, numbers after a text) is left out.
TEST_F(LayerData, EffectEntriesOfAnotherKindAreLeftOut)
{
    PackGame g;
    PackRoom r0, r1;
    r0.name = "old";
    r1.name = "stage";
    r1.version = 2;
    PackLayer fx = EffectLayer();
    // g_Amount starts as a number, so its text is dropped and 2.5 and 3 remain. g_Name starts as a
    // text, so the colour and the number after it are dropped and "first" remains.
    fx.effectParams = {{0, "g_Amount", "2.5"}, {2, "g_Amount", "text"}, {0, "g_Amount", "3"},
                       {2, "g_Name", "first"},  {1, "g_Name", "#FF"},   {0, "g_Name", "4"}};
    r1.layers = {fx};
    g.rooms = {r0, r1};
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    ASSERT_TRUE(Load()) << Errors();
    const CLayerEffectInfo* info = Room_FindLayer(Room_Get(1), 6)->m_effectInfo;
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->paramCount, 2);
    // The loaded kind is numbered differently from the record's: numbers are 0 in the record and 1
    // here, texts are 2 there and 4 here.
    EXPECT_EQ(info->params[0].kind, 1);
    ASSERT_EQ(info->params[0].count, 2);
    const auto* amounts = static_cast<const float*>(info->params[0].values);
    EXPECT_EQ((std::vector<float>{amounts[0], amounts[1]}), (std::vector<float>{2.5f, 3.0f}));
    EXPECT_EQ(info->params[1].kind, 4);
    ASSERT_EQ(info->params[1].count, 1);
    EXPECT_STREQ(static_cast<char* const*>(info->params[1].values)[0], "first");
}

TEST_F(LayerData, DamagedLayerRecordsAreRefused)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture and reach the file
        // through their argument.
        void (*damage)(LayerData& t);
    };
    // Each case changes one field of a good file. The huge count, for example, would need
    // 0x0FFFFFFF * 4 = 0x3FFFFFFC bytes of offsets, and the moved layer record has 8 bytes left
    // before the end of the file.
    const Case cases[] = {
        {"huge layer count", [](LayerData& t) { t.Put(t.U32At(t.RoomRecord(1) + 88), 0x0FFFFFFF); }},
        {"layer record past the end",
         [](LayerData& t) { t.Put(t.U32At(t.RoomRecord(1) + 88) + 4, static_cast<uint32_t>(t.file.size()) - 8); }},
        {"tilemap larger than the file", [](LayerData& t) { t.Put(t.LayerRecord(1, 2) + 48 + 4, 1000000); }},
        {"effect parameters past the end", [](LayerData& t) { t.Put(t.LayerRecord(1, 3) + 44, 0x10000000); }},
        {"bad name reference", [](LayerData& t) { t.Put(t.LayerRecord(1, 0), 3); }},
        {"instance count past the end", [](LayerData& t) { t.Put(t.LayerRecord(1, 1) + 48, 0x20000000); }},
        // Layers made later take ids above the largest: that one leaves none.
        {"layer id at the top of the range", [](LayerData& t) { t.Put(t.LayerRecord(1, 0) + 4, 0x7FFFFFFF); }},
    };
    // Every round starts from a newly written file and an empty error text, so neither the damage
    // nor the message of an earlier case can make a later one pass. The rooms are reset at the
    // end, before the next Write replaces the bytes they may point into.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write();
        c.damage(*this);
        capture.error.Clear();
        EXPECT_FALSE(Load());
        EXPECT_NE(Errors().find("Bad ROOM"), std::string::npos) << Errors();
        Room_InitAll();
    }
}

}  // namespace
