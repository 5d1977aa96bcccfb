// The background-element built-ins through the built-in table: the values
// after create, the blend word, the index reduced by the sprite's frames,
// defaults of missing elements and after wrong counts, the one body of
// layer_background_sprite and layer_background_change, removal through
// another kind's built-in, the lookup by the layer's name, and an element
// made in a room that is not running.
#include "LayerGame.h"
#include "core/Error.h"
#include "objects/Instance.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

// Drives the background-element built-ins by name against a layer called "Sky", with the sprite
// hooks replaced by small functions so that no real sprites are needed. SetUp makes the layer and
// swaps the hooks after the base fixture is ready, and TearDown puts them back before the base is
// torn down. The tests create elements through the built-ins, then check them through the getters
// or directly in the room, covering stored values, index reduction, wrong targets, name lookup and
// a room that is not running.
struct LayerBackgrounds : LayerGame {
    int32_t layerId = -1;
    bool (*savedExists)(int32_t) = nullptr;
    int32_t (*savedFrames)(int32_t) = nullptr;
    void SetUp() override
    {
        LayerGame::SetUp();
        layerId = static_cast<int32_t>(Real("layer_create", {Num(0), Str("Sky")}));
        // Both hooks are globals that outlive the fixture, so the old pointers are kept before
        // either is replaced; otherwise later tests would see the fake sprites.
        savedExists = g_pSpriteExists;
        savedFrames = g_pSpriteFrameCount;
        // Sprite 5 has three frames, sprite 6 none; no other sprite exists.
        g_pSpriteExists = [](int32_t s) { return s == 5 || s == 6; };
        g_pSpriteFrameCount = [](int32_t s) { return s == 5 ? 3 : 0; };
    }
    void TearDown() override
    {
        g_pSpriteExists = savedExists;
        g_pSpriteFrameCount = savedFrames;
        LayerGame::TearDown();
    }
};

TEST_F(LayerBackgrounds, CreateSettersAndGetters)
{
    // The layer is given by name, and "sky" finds "Sky", so the lookup ignores case.
    const double id = Real("layer_background_create", {Str("sky"), Num(5)});
    ASSERT_GE(id, 0);
    EXPECT_TRUE(Room_FindElement(room, static_cast<int32_t>(id), nullptr)->m_instantiated);
    // Each row holds the value after create, then one to set. Wherever there is a setter the two
    // differ, so a setter that stored nothing would fail. The index has no setter here because
    // what it stores depends on the sprite's frames.
    const struct {
        const char* getter;
        double made;
        const char* setter;
        double set;
    } fields[] = {
        {"layer_background_get_visible", 1, "layer_background_visible", 0},
        {"layer_background_get_sprite", 5, "layer_background_sprite", 6},
        {"layer_background_get_htiled", 0, "layer_background_htiled", 1},
        {"layer_background_get_vtiled", 0, "layer_background_vtiled", 1},
        {"layer_background_get_xscale", 1, "layer_background_xscale", 2.5},
        {"layer_background_get_yscale", 1, "layer_background_yscale", -1},
        {"layer_background_get_stretch", 0, "layer_background_stretch", 1},
        {"layer_background_get_blend", 4294967295.0, "layer_background_blend", 255},
        {"layer_background_get_alpha", 1, "layer_background_alpha", 0.5},
        {"layer_background_get_index", 0, nullptr, 0},
        {"layer_background_get_speed", 1, "layer_background_speed", 0.25},
    };
    // All the created values are read before any setter runs, so no setter can disturb a default
    // still to be checked.
    for (const auto& f : fields) EXPECT_EQ(Real(f.getter, {Num(id)}), f.made) << f.getter;
    for (const auto& f : fields) {
        if (f.setter == nullptr) continue;
        // A setter that succeeds also returns -1, so the result says nothing about success; the
        // getter on the next line does.
        EXPECT_EQ(Real(f.setter, {Num(id), Num(f.set)}), -1) << f.setter;
        EXPECT_EQ(Real(f.getter, {Num(id)}), f.set) << f.getter;
    }
    // All 32 bits of the blend are kept: -1 reads back as 4294967295.
    Real("layer_background_blend", {Num(id), Num(-1)});
    EXPECT_EQ(Real("layer_background_get_blend", {Num(id)}), 4294967295.0);
    // layer_background_change is layer_background_sprite, message included.
    Real("layer_background_change", {Num(id), Num(5)});
    EXPECT_EQ(Real("layer_background_get_sprite", {Num(id)}), 5);
    const std::string report = ReportOf([&] { Call("layer_background_change", {Num(id), Num(5), Num(5)}); });
    EXPECT_NE(report.find("layer_background_sprite() - wrong number of arguments"), std::string::npos) << report;
    EXPECT_EQ(Errors(), "");
}

TEST_F(LayerBackgrounds, IndexIsReducedByTheSpritesFrames)
{
    const double id = Real("layer_background_create", {Num(layerId), Num(5)});
    // The stored index is the remainder by sprite 5's three frames, keeping the sign and the
    // fraction: 7 gives 1, -7.5 gives -1.5, and 3 wraps to 0. A negative index is not moved up
    // into 0 to 2, so -1 stays -1.
    const struct {
        double given, stored;
    } three[] = {{7, 1}, {-1, -1}, {2.5, 2.5}, {-7.5, -1.5}, {3, 0}};
    for (const auto& c : three) {
        Real("layer_background_index", {Num(id), Num(c.given)});
        EXPECT_EQ(Real("layer_background_get_index", {Num(id)}), c.stored) << c.given;
    }
    // No frames (a sprite without frames, or none at all): 0, never NaN.
    for (double sprite : {6.0, 99.0}) {
        // The frame hook returns 0 for both sprites, and a floating-point remainder by 0 is NaN.
        // Index 7 must therefore be stored as 0 without dividing.
        Real("layer_background_sprite", {Num(id), Num(sprite)});
        Real("layer_background_index", {Num(id), Num(7)});
        EXPECT_EQ(Real("layer_background_get_index", {Num(id)}), 0) << sprite;
    }
}

TEST_F(LayerBackgrounds, MissingElementsWrongCountsAndOtherKinds)
{
    // A sprite element on the same layer stands in for the wrong kind: its id is valid, so the
    // getters must check the type as well as the id.
    const double sprite = Real("layer_sprite_create", {Num(layerId), Num(0), Num(0), Num(1)});
    const struct {
        const char* name;
        double missing;
    } getters[] = {
        {"layer_background_get_visible", 1}, {"layer_background_get_xscale", 1}, {"layer_background_get_yscale", 1},
        {"layer_background_get_htiled", 0},  {"layer_background_get_vtiled", 0}, {"layer_background_get_stretch", 0},
        {"layer_background_get_blend", 0},   {"layer_background_get_alpha", 0},  {"layer_background_get_speed", 0},
        {"layer_background_get_sprite", -1}, {"layer_background_get_index", -1}};
    // An id that names nothing and an id of another kind must give the same default, which varies
    // by getter: 1 for visible and the scales, -1 for sprite and index, 0 for the rest.
    for (const auto& g : getters) {
        EXPECT_EQ(Real(g.name, {Num(999)}), g.missing) << g.name;
        EXPECT_EQ(Real(g.name, {Num(sprite)}), g.missing) << g.name << " of a sprite element";
        const std::string report = ReportOf([&] { Call(g.name, {Num(999), Num(1)}); });
        // The wrong count is tried a second time with errors suppressed, to read the returned
        // value. It is -1 even where a missing element gives 1 or 0. The flag is global, so it is
        // cleared straight after.
        g_ErrorSuppress = true;
        EXPECT_EQ(Real(g.name, {Num(999), Num(1)}), -1) << g.name;
        g_ErrorSuppress = false;
        EXPECT_NE(report.find(std::string(g.name) + "() - wrong number of arguments"), std::string::npos) << g.name;
    }
    EXPECT_EQ(Real("layer_background_alpha", {Num(999), Num(1)}), -1);
    EXPECT_EQ(Real("layer_background_exists", {Num(layerId), Num(sprite)}), 0);
    // The layer does hold an element, the sprite, but no background, so there is no id to give.
    EXPECT_EQ(Real("layer_background_get_id", {Num(layerId)}), -1);

    // A missing layer on create is a script error; elsewhere silence.
    EXPECT_NE(ReportOf([&] {
                  EXPECT_EQ(Real("layer_background_create", {Str("nowhere"), Num(5)}), -1);
              }).find("layer_background_create() - could not find specified layer in current room"),
              std::string::npos);
    EXPECT_EQ(Errors(), "");

    // Destroy takes an element of any kind.
    Real("layer_background_destroy", {Num(sprite)});
    // The background built-in has removed the sprite element, so its id no longer finds anything
    // in the room.
    EXPECT_EQ(Room_FindElement(room, static_cast<int32_t>(sprite), nullptr), nullptr);
}

TEST_F(LayerBackgrounds, ExistsOnItsOwnLayerAndGetIdByTheLayersName)
{
    // A second layer in the same room shows that exists asks about the given layer, not the whole
    // room.
    const int32_t other = static_cast<int32_t>(Real("layer_create", {Num(10), Str("Ground")}));
    const double id = Real("layer_background_create", {Num(layerId), Num(5)});
    EXPECT_EQ(Real("layer_background_exists", {Num(layerId), Num(id)}), 1);
    EXPECT_EQ(Real("layer_background_exists", {Num(other), Num(id)}), 0);
    // A made background has no name; one named like its layer (as room data
    // names them) is found, whatever the case.
    EXPECT_EQ(Real("layer_background_get_id", {Str("sky")}), -1);
    CLayerElementBase* e = Room_FindElement(room, static_cast<int32_t>(id), nullptr);
    // The name points at a string literal that the element does not own, so it is set back to null
    // below, before the room is torn down.
    e->m_name = "SKY";
    EXPECT_EQ(Real("layer_background_get_id", {Str("sky")}), id);
    e->m_name = nullptr;
}

// The lookup hook is a plain function pointer, so the lambda set on it cannot capture the test's
// local room and reads it from here.
CRoom* s_backgroundRoom = nullptr;

TEST_F(LayerBackgrounds, MadeInARoomNotRunningWaitsForItsStart)
{
    CRoom other;
    s_backgroundRoom = &other;
    auto* savedLookup = g_pLayerRoomByIndex;
    // The hook returns the local room for whatever index it is given, so the 1 passed to
    // layer_set_target_room below need not name a real room.
    g_pLayerRoomByIndex = [](int32_t) { return s_backgroundRoom; };
    Layer_Create(&other, 0, "Elsewhere");
    Real("layer_set_target_room", {Num(1)});
    const double waiting = Real("layer_background_create", {Str("elsewhere"), Num(5)});
    // The target is reset while the hook is still in place, and then the hook is restored, so
    // later calls work on the running room again.
    Real("layer_reset_target_room", {});
    g_pLayerRoomByIndex = savedLookup;
    CLayerElementBase* e = Room_FindElement(&other, static_cast<int32_t>(waiting), nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_type, static_cast<uint32_t>(eLayerElementType_Background));
    // In a running room the element is instantiated at creation, as the first test checks; here
    // the flag stays false until Room_StartLayers handles the room.
    EXPECT_FALSE(e->m_instantiated);
    Room_StartLayers(&other);
    EXPECT_TRUE(e->m_instantiated);
    // The room is a local that the fixture knows nothing of, so its layers are freed here, after
    // the last use of the element.
    Room_FreeLayers(&other);
}

}  // namespace
