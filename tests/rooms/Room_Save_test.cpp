// The saved room record: a round trip with layers of several kinds,
// instances (active and deactivated) and views; a room without caption; and
// truncated or oversized records refused with the room unchanged.
#include <cstring>

#include "LayerGame.h"
#include "core/IBuffer.h"
#include "objects/Command_Instance.h"
#include "rooms/Room_Save.h"

using namespace layertest;

namespace {

// Fixture that takes a room to bytes and back. Tests build content in the fixture's room, turn it
// into a plain byte vector with Save, and hand that vector, whole or damaged, to Load for the same
// room or a fresh one.
struct RoomSave : LayerGame {
    // Copies only UsedSize() bytes, so the vector ends exactly where the record does; the
    // truncation cases count back from that end. The copy is needed because the buffer dies on
    // return.
    std::vector<uint8_t> Save(CRoom* r)
    {
        IBuffer b;
        Room_Serialise(r, &b);
        return std::vector<uint8_t>(b.Data(), b.Data() + b.UsedSize());
    }
    // The bytes come in by value, so the reader works on a private copy that lives until the call
    // returns and the caller's record can be loaded again. `running` says whether the instances
    // join the id map and their layers.
    bool Load(CRoom* r, std::vector<uint8_t> bytes, bool running)
    {
        IBuffer in(bytes.data(), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
        return Room_Deserialise(r, &in, running);
    }
    // The running room: "Main" at depth 5 with two instances (one
    // deactivated), a sprite and a 3 x 2 tilemap; a dynamic layer with one
    // instance; a view at fractional coordinates.
    void Fill()
    {
        // The tests look for this width again: 320 after a good load, and still 320 after a
        // refused one.
        room->m_width = 320;
        room->m_views[1].visible = true;
        // Fractions on purpose: views are saved as whole numbers, so 10.7 reads back as 10 and
        // 160.5 as 160.
        room->m_views[1].x = 10.7f;
        room->m_views[1].width = 160.5f;
        CLayer* main = Layer_CreateInRoom(room, 5, "Main");
        main->m_vspeed = 0.8f;
        Command_Create(0, 1, 2, 0, nullptr, nullptr, main->m_id);
        CInstance* off = Command_Create(1, 3, 4, 0, nullptr, nullptr, main->m_id);
        off->Deactivate();
        // The lists must be settled before a save: the tests expect two instances in the active
        // list and one in the inactive list.
        UpdateActiveLists();
        CLayerSpriteElement* s = Layer_AllocSpriteElement();
        s->m_sprite = 3;
        // Set to something other than 0 so that the round trip can show the image index is not
        // carried over.
        s->m_imageIndex = 2.5f;
        s->m_x = 40;
        Layer_AddNewElement(room, main, s, true);
        CLayerTilemapElement* t = Layer_AddTilemap(room, main, 0, 8, 8, 3, 2);
        // Six cells for 3 x 2, numbered 1 to 6, so a lost or swapped cell shows in the comparison.
        for (int32_t c = 0; c < 6; ++c) t->m_cells[c] = static_cast<uint32_t>(c + 1);
        // No layer id is passed here, unlike the two calls above, so depth -30 gets the dynamic
        // layer.
        Command_Create(2, 5, 6, -30, nullptr, nullptr);
    }
};

TEST_F(RoomSave, RoundTripWithLayersInstancesAndViews)
{
    Fill();
    const std::vector<uint8_t> bytes = Save(room);
    // Taken from the room instead of written as a number, so it covers the dynamic layer and
    // whatever else the room holds.
    const int32_t layers = room->m_layers.count;

    // Into another room that is not running: the instances stay off the id map and layers.
    CRoom other;
    ASSERT_TRUE(Load(&other, bytes, false)) << Errors();
    EXPECT_EQ(other.m_caption, nullptr) << "no caption saves as \"\\x04\" and reads back as none";
    EXPECT_EQ(other.m_width, 320);
    EXPECT_EQ(other.m_views[1].x, 10.0f);
    EXPECT_EQ(other.m_views[1].width, 160.0f);
    EXPECT_TRUE(other.m_views[1].visible);
    EXPECT_EQ(other.m_layers.count, layers);
    EXPECT_EQ(other.m_active.count, 2);
    EXPECT_EQ(other.m_inactive.count, 1);
    EXPECT_FALSE(other.m_active.first->m_instanceFlags & INSTANCE_ON_LAYER);
    // Looked up in lower case although the layer was made as "Main": the search by name ignores
    // case.
    CLayer* main = Room_FindLayerByName(&other, "main");
    ASSERT_NE(main, nullptr);
    EXPECT_FLOAT_EQ(main->m_vspeed, 0.8f);
    EXPECT_EQ(main->m_depth, 5);
    CLayerTilemapElement* map = nullptr;
    CLayerSpriteElement* sprite = nullptr;
    // Picks the elements by type, so the check does not depend on their order in the layer.
    for (CLayerElementBase* e = main->m_elementsHead; e; e = e->m_next) {
        if (e->m_type == eLayerElementType_Tilemap) map = static_cast<CLayerTilemapElement*>(e);
        if (e->m_type == eLayerElementType_Sprite) sprite = static_cast<CLayerSpriteElement*>(e);
    }
    ASSERT_NE(map, nullptr);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ((std::vector<uint32_t>(map->m_cells, map->m_cells + 6)), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(map->m_x, 8);
    EXPECT_EQ(sprite->m_x, 40);
    EXPECT_EQ(sprite->m_imageIndex, 0) << "a sprite restarts at image 0";

    // Into the running room itself: its instances rejoin their layers.
    ASSERT_TRUE(Load(room, bytes, true)) << Errors();
    EXPECT_EQ(room->m_layers.count, layers);
    // Looked up after the load, since layers found before it may have been replaced.
    CLayer* runMain = Room_FindLayerByName(room, "Main");
    int32_t onMain = 0;
    for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) {
        EXPECT_TRUE(i->m_instanceFlags & INSTANCE_ON_LAYER);
        EXPECT_EQ(Instance_FindById(i->m_id), i);
        onMain += i->m_layerId == runMain->m_id;
    }
    // Of the two active instances one was made on "Main" and the other on the dynamic layer, so
    // exactly one counts.
    EXPECT_EQ(onMain, 1);
    EXPECT_EQ(room->m_inactive.first->m_layerId, runMain->m_id);
    EXPECT_EQ(runMain->m_elementsTail->m_type, eLayerElementType_Instance) << "the deactivated one stands last";
}

// Every saved field of a background, a sprite and a tile element comes back
// as it was (a blend with its top bit set included).
TEST_F(RoomSave, SavedElementFieldsComeBackAsTheyWere)
{
    CLayer* layer = Layer_CreateInRoom(room, 7, "Fields");
    CLayerBackgroundElement* b = Layer_AllocBackgroundElement();
    // Neighbouring values differ where they can, and the fractions (0.25, 0.75, 2.5) are exact in
    // binary, so the comparison can demand equality without a tolerance.
    b->m_data =
        new CLayerBackgroundData{true, true, 4, true, false, 1.5f, 2.5f, true, 0x80123456u, 0.25f, 3.5f, 0.75f, 1};
    Layer_AddNewElement(room, layer, b, false);
    CLayerSpriteElement* s = Layer_AllocSpriteElement();
    s->m_sprite = 5;
    s->m_imageSpeed = 0.5f;
    s->m_speedType = 1;
    s->m_xscale = 2;
    s->m_yscale = 3;
    s->m_angle = 45;
    s->m_blend = 0x90ABCDEFu;
    s->m_alpha = 0.5f;
    s->m_x = 11.5f;
    s->m_y = 12.5f;
    Layer_AddNewElement(room, layer, s, false);
    CLayerTileElement* t = Layer_AllocTileElement();
    t->m_visible = true;
    t->m_sprite = 6;
    t->m_x = 13.5f;
    t->m_y = 14.5f;
    t->m_width = 16;
    t->m_height = 17;
    t->m_xscale = 4;
    t->m_yscale = 5;
    t->m_extra = 0.125f;
    t->m_blend = 0xA0FEDCBAu;
    t->m_alpha = 0.375f;
    t->m_left = 18;
    t->m_top = 19;
    Layer_AddNewElement(room, layer, t, false);

    CRoom other;
    // Loads into a second room, which leaves b, s and t in place as the originals to compare with.
    ASSERT_TRUE(Load(&other, Save(room), false)) << Errors();
    CLayer* back = Room_FindLayerByName(&other, "Fields");
    ASSERT_NE(back, nullptr);
    const CLayerBackgroundData* bd = nullptr;
    const CLayerSpriteElement* sb = nullptr;
    const CLayerTileElement* tb = nullptr;
    for (const CLayerElementBase* e = back->m_elementsHead; e; e = e->m_next) {
        if (e->m_type == eLayerElementType_Background) bd = static_cast<const CLayerBackgroundElement*>(e)->m_data;
        if (e->m_type == eLayerElementType_Sprite) sb = static_cast<const CLayerSpriteElement*>(e);
        if (e->m_type == eLayerElementType_Tile) tb = static_cast<const CLayerTileElement*>(e);
    }
    ASSERT_NE(bd, nullptr);
    ASSERT_NE(sb, nullptr);
    ASSERT_NE(tb, nullptr);
    // Flattens the fields into doubles so that one comparison covers them all and a failure prints
    // both lists. A double holds any 32-bit integer exactly, so the blend 0x80123456 (2148676694)
    // loses nothing.
    auto backgroundFields = [](const CLayerBackgroundData& d) {
        return std::vector<double>{double(d.visible),  double(d.foreground),
                                   double(d.sprite),   double(d.htiled),
                                   double(d.vtiled),   d.xscale,
                                   d.yscale,           double(d.stretch),
                                   double(d.blend),    d.alpha,
                                   d.imageIndex,       d.imageSpeed,
                                   double(d.speedType)};
    };
    EXPECT_EQ(backgroundFields(*bd), backgroundFields(*b->m_data));
    // The image index is left out because a sprite restarts at image 0; the background's list
    // above does include its own.
    auto spriteFields = [](const CLayerSpriteElement& e) {
        return std::vector<double>{double(e.m_sprite),
                                   e.m_imageSpeed,
                                   double(e.m_speedType),
                                   e.m_xscale,
                                   e.m_yscale,
                                   e.m_angle,
                                   double(e.m_blend),
                                   e.m_alpha,
                                   e.m_x,
                                   e.m_y};
    };
    EXPECT_EQ(spriteFields(*sb), spriteFields(*s));
    auto tileFields = [](const CLayerTileElement& e) {
        return std::vector<double>{double(e.m_visible), double(e.m_sprite), e.m_x,      e.m_y,
                                   double(e.m_width),   double(e.m_height), e.m_xscale, e.m_yscale,
                                   e.m_extra,           double(e.m_blend),  e.m_alpha,  double(e.m_left),
                                   double(e.m_top)};
    };
    EXPECT_EQ(tileFields(*tb), tileFields(*t));
}

TEST_F(RoomSave, DamagedRecordsLeaveTheRoomUnchanged)
{
    Fill();
    const std::vector<uint8_t> good = Save(room);
    CRoom target;
    // The target first gets a good load, so there is content that a refused record could spoil.
    ASSERT_TRUE(Load(&target, good, false));
    // The offset of the layer count: the texts, 6 numbers, 8 x 13 + 1 + 8 x 17
    // numbers and the tile count stand before it.
    const size_t layerCountAt = 2 + 6 * 4 + 2 + (8 * 13 + 1 + 8 * 17 + 1) * 4;
    int32_t layerCount;
    memcpy(&layerCount, good.data() + layerCountAt, 4);
    // Guards the offset: if the record's layout changes, the test stops here instead of damaging
    // some other field below.
    ASSERT_EQ(layerCount, room->m_layers.count);
    // Overwrites four bytes in a copy of the good record. The length stays the same, so only the
    // changed count can cause the refusal.
    auto with = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = good;
        memcpy(b.data() + at, &v, 4);
        return b;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"inside the views", {good.begin(), good.begin() + 200}},
        {"inside the layers", {good.begin(), good.begin() + layerCountAt + 40}},
        {"inside the last instance", {good.begin(), good.end() - 6}},
        {"a huge layer count", with(layerCountAt, 0x7FFFFFF)},
        {"a negative tile count", with(layerCountAt - 4, -1)},
        {"a huge tile count", with(layerCountAt - 4, 1 << 26)},
    };
    // All cases share one target, so anything a refused load left behind would also show in the
    // cases after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each load, so the "refused" found below comes from this case and not from
        // an earlier one.
        capture.error.Clear();
        EXPECT_FALSE(Load(&target, c.bytes, false));
        EXPECT_NE(Errors().find("refused"), std::string::npos) << Errors();
        EXPECT_EQ(target.m_layers.count, room->m_layers.count);
        EXPECT_EQ(target.m_active.count, 2);
        EXPECT_EQ(target.m_inactive.count, 1);
        EXPECT_EQ(target.m_width, 320);
    }
}

// A layer record with nothing on it and a one-letter name is 66 bytes: a
// room whose record ends with three such layers (and no instance) reads back.
TEST_F(RoomSave, ARecordEndingInSmallEmptyLayersReadsBack)
{
    // Three such layers take 198 bytes. A check of the layer count against the bytes left must not
    // reckon more than 66 per layer, or it would refuse this good record.
    for (const char* name : {"a", "b", "c"}) Layer_CreateInRoom(room, 0, name);
    const int32_t layers = room->m_layers.count;
    CRoom other;
    ASSERT_TRUE(Load(&other, Save(room), false)) << Errors();
    EXPECT_EQ(other.m_layers.count, layers);
    // "c" was made last, so finding it shows that reading did not stop at an earlier layer.
    EXPECT_NE(Room_FindLayerByName(&other, "c"), nullptr);
}

}  // namespace
