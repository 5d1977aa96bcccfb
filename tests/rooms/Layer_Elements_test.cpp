// The sprite-element and tile-element built-ins through the built-in table:
// values after create, blend words, defaults of missing elements and after
// wrong counts, removal through another kind's built-in, the visible flag,
// the two forms of count message, and elements made in a room not running.
#include "LayerGame.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

// Drives the layer element built-ins by name and reads the results back through other built-ins,
// or from the room's records where no built-in shows the state. Each test starts with a layer
// "Things" at depth 0, so a call can name its layer by the id kept here or by its name. Two error
// channels are checked apart: ReportOf collects the script error raised inside its callback, while
// Errors holds the console lines.
struct LayerElements : LayerGame {
    int32_t layerId = -1;
    void SetUp() override
    {
        LayerGame::SetUp();
        layerId = static_cast<int32_t>(Real("layer_create", {Num(0), Str("Things")}));
    }
};

TEST_F(LayerElements, SpriteElementsStoreTheirFieldsAndMissingOnesGiveTheirDefaults)
{
    // The layer was made as "Things", so this create also relies on names matching without regard
    // to case.
    const double id = Real("layer_sprite_create", {Str("things"), Num(10), Num(20), Num(3)});
    ASSERT_GE(id, 0);
    EXPECT_EQ(Real("layer_sprite_get_x", {Num(id)}), 10);
    EXPECT_EQ(Real("layer_sprite_get_y", {Num(id)}), 20);
    EXPECT_EQ(Real("layer_sprite_get_sprite", {Num(id)}), 3);
    EXPECT_EQ(Real("layer_sprite_get_xscale", {Num(id)}), 1);
    // The blend is a 32-bit word read back unsigned: all bits set is 4294967295, not -1.
    EXPECT_EQ(Real("layer_sprite_get_blend", {Num(id)}), 4294967295.0);
    Real("layer_sprite_blend", {Num(id), Num(-1)});
    EXPECT_EQ(Real("layer_sprite_get_blend", {Num(id)}), 4294967295.0);
    // The image index keeps its fraction; 7.5 is neither rounded nor cut.
    Real("layer_sprite_index", {Num(id), Num(7.5)});
    EXPECT_EQ(Real("layer_sprite_get_index", {Num(id)}), 7.5);
    EXPECT_EQ(Real("layer_sprite_exists", {Num(layerId), Num(id)}), 1);
    // Made elements have no name: layer_sprite_get_id finds room-data ones only.
    EXPECT_EQ(Real("layer_sprite_get_id", {Num(layerId), Str("")}), -1);

    // The default depends on the field: a scale is 1, a position 0, and a sprite or image index
    // -1.
    const struct {
        const char* name;
        double want;
    } missing[] = {{"layer_sprite_get_xscale", 1}, {"layer_sprite_get_x", 0}, {"layer_sprite_get_sprite", -1},
                   {"layer_sprite_get_index", -1}, {"layer_tile_get_yscale", 1}, {"layer_tile_get_visible", 0},
                   {"layer_tile_get_sprite", -1}};
    for (const auto& m : missing) EXPECT_EQ(Real(m.name, {Num(999)}), m.want) << m.name;
    // Setters on a missing element differ in their result: this one gives 0, the x setter below
    // gives -1.
    EXPECT_EQ(Real("layer_sprite_index", {Num(999), Num(1)}), 0);
    EXPECT_EQ(Real("layer_sprite_x", {Num(999), Num(1)}), -1);
    EXPECT_NE(ReportOf([&] { Call("layer_sprite_get_xscale", {Num(id), Num(2)}); })
                  .find("layer_sprite_get_xscale() - wrong number of arguments"),
              std::string::npos);
    // Neither the missing ids nor the wrong count above may leave a console line.
    EXPECT_EQ(Errors(), "");
}

TEST_F(LayerElements, TileElementsRegionVisibilityAndCountMessages)
{
    // The last four arguments are the region, and come back in the same order as 16, 32, 8, 8.
    const double id =
        Real("layer_tile_create", {Num(layerId), Num(0), Num(0), Num(2), Num(16), Num(32), Num(8), Num(8)});
    ASSERT_GE(id, 0);
    EXPECT_EQ(Array("layer_tile_get_region", {Num(id)}), (std::vector<double>{16, 32, 8, 8}));
    EXPECT_EQ(Real("layer_tile_get_visible", {Num(id)}), 1);
    Real("layer_tile_visible", {Num(id), Num(0)});
    EXPECT_EQ(Real("layer_tile_get_visible", {Num(id)}), 0);
    // The tile was hidden just before, so the 1 read next comes from this call: 0.4 counts as
    // true, though rounding would make it 0.
    Real("layer_tile_visible", {Num(id), Num(0.4)});
    EXPECT_EQ(Real("layer_tile_get_visible", {Num(id)}), 1);
    Real("layer_tile_region", {Num(id), Num(1), Num(2), Num(3), Num(4)});
    EXPECT_EQ(Array("layer_tile_get_region", {Num(id)}), (std::vector<double>{1, 2, 3, 4}));

    // A missing layer is a console line, no script error.
    EXPECT_EQ(ReportOf([&] {
                  // Checked inside the callback, so one call proves both the -1 result and the
                  // empty script report.
                  EXPECT_EQ(Real("layer_tile_create",
                                 {Str("none"), Num(0), Num(0), Num(2), Num(0), Num(0), Num(8), Num(8)}),
                            -1);
              }),
              "");
    EXPECT_EQ(Errors(), "layer_tile_create() - could not find specified layer in current room\n");

    // The first name appears in quotes in its message, the second does not, and the third has a
    // text of its own.
    const struct {
        const char* name;
        int32_t argc;
        const char* report;
    } counts[] = {{"layer_tile_alpha", 3, "\"layer_tile_alpha\"() - wrong number of arguments"},
                  {"layer_tile_region", 6, "layer_tile_region() - wrong number of arguments"},
                  {"layer_tile_exists", 3, "layer_tile_exists() - takes one or two parameters"}};
    for (const auto& c : counts) {
        // Only the number of arguments matters here, so each one is simply the tile's id.
        std::vector<RValue> args(c.argc, Num(id));
        EXPECT_NE(ReportOf([&] { Call(c.name, args); }).find(c.report), std::string::npos) << c.name;
    }
}

TEST_F(LayerElements, ExistsAndDestroyAcrossKinds)
{
    const double sprite = Real("layer_sprite_create", {Num(layerId), Num(0), Num(0), Num(1)});
    const double tile =
        Real("layer_tile_create", {Num(layerId), Num(0), Num(0), Num(2), Num(0), Num(0), Num(8), Num(8)});
    EXPECT_EQ(Real("layer_tile_exists", {Num(sprite)}), 1);  // any kind with one argument
    // With a layer given the kind counts too: the sprite is on this layer, yet it is not found as
    // a tile.
    EXPECT_EQ(Real("layer_tile_exists", {Num(layerId), Num(sprite)}), 0);
    EXPECT_EQ(Real("layer_sprite_exists", {Num(layerId), Num(tile)}), 0);
    EXPECT_EQ(Real("layer_tile_get_x", {Num(sprite)}), 0) << "a sprite is no tile";
    // Destroying goes by id alone, whatever the kind. The one-argument exists check can confirm it
    // for both elements, as it also ignores the kind.
    Real("layer_sprite_destroy", {Num(tile)});
    EXPECT_EQ(Real("layer_tile_exists", {Num(tile)}), 0);
    Real("layer_tile_destroy", {Num(sprite)});
    EXPECT_EQ(Real("layer_tile_exists", {Num(sprite)}), 0);
}

// Held outside the test because the lookup hook is a plain function pointer, and a lambda that
// captured the local room could not convert to one.
CRoom* s_otherRoom = nullptr;

TEST_F(LayerElements, ElementsMadeInARoomNotRunningWaitForItsStart)
{
    const double id = Real("layer_sprite_create", {Num(layerId), Num(0), Num(0), Num(1)});
    // In the running room an element is instantiated as soon as it is made.
    EXPECT_TRUE(Room_FindElement(room, static_cast<int32_t>(id), nullptr)->m_instantiated);

    CRoom other;
    s_otherRoom = &other;
    auto* savedLookup = g_pLayerRoomByIndex;
    // Every index now gives the other room, so the target room 1 set below resolves to it.
    g_pLayerRoomByIndex = [](int32_t) { return s_otherRoom; };
    Layer_Create(&other, 0, "Elsewhere");
    Real("layer_set_target_room", {Num(1)});
    const double waiting = Real("layer_sprite_create", {Str("elsewhere"), Num(0), Num(0), Num(1)});
    // The target stays set until reset; without this, later built-ins would still work on the
    // other room.
    Real("layer_reset_target_room", {});
    g_pLayerRoomByIndex = savedLookup;
    CLayerElementBase* e = Room_FindElement(&other, static_cast<int32_t>(waiting), nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->m_instantiated);
    // Starting the layers is what turns the waiting element into an instantiated one; the same
    // record is checked before and after.
    Room_StartLayers(&other);
    EXPECT_TRUE(e->m_instantiated);
    // The room is a local, so its layers are released before it goes out of scope; the element
    // pointer is not used after this.
    Room_FreeLayers(&other);
}

}  // namespace
