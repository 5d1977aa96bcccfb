// A saved room brought back: only the background that the room's data gave a
// layer takes its layer's name again, so layer_background_get_id answers as
// before the save; a background made on a layer the game made (its id above
// the data's) stays unnamed and unfound.
#include "LayerGame.h"
#include "core/IBuffer.h"
#include "rooms/Room_Save.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

struct Check27LayerBackSaved : LayerGame {
    void Check27Layer_RoundTrip()
    {
        IBuffer out;
        Room_Serialise(room, &out);
        std::vector<uint8_t> bytes(out.Data(), out.Data() + out.UsedSize());
        IBuffer in(bytes.data(), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
        ASSERT_TRUE(Room_Deserialise(room, &in, true));
    }
};

}  // namespace

TEST_F(Check27LayerBackSaved, OnlyTheDataLayersBackgroundIsFoundByNameAfterALoad)
{
    // A layer of the room's data (its name in place, its background named so).
    static const char kDataName[] = "Sky";
    CLayer* data = Layer_CreateInRoom(room, 100, kDataName);
    g_LastDataLayerId = data->m_id;
    CLayerBackgroundElement* sky = Layer_AllocBackgroundElement();
    sky->m_data = new CLayerBackgroundData();
    sky->m_data->sprite = 3;
    sky->m_name = kDataName;
    Layer_AddNewElement(room, data, sky, true);
    // Layers the game made, named too, with backgrounds.
    Real("layer_create", {Num(50), Str("Made")});
    Real("layer_background_create", {Str("Made"), Num(5)});
    Real("layer_create", {Num(60), Str("Other")});
    Real("layer_background_create", {Str("Other"), Num(6)});
    Real("layer_background_create", {Str("Other"), Num(7)});
    ASSERT_EQ(Real("layer_background_get_id", {Str("Made")}), -1);
    ASSERT_EQ(Real("layer_background_get_id", {Str("Other")}), -1);

    Check27Layer_RoundTrip();
    // Before, the oldest background of every named layer took the name back:
    // code that makes its background when it finds none saw one after a load.
    EXPECT_EQ(Real("layer_background_get_id", {Str("Made")}), -1);
    EXPECT_EQ(Real("layer_background_get_id", {Str("Other")}), -1);
    const double found = Real("layer_background_get_id", {Str("Sky")});
    ASSERT_GE(found, 0);
    EXPECT_EQ(Real("layer_background_get_sprite", {Num(found)}), 3);
    // The made backgrounds are all still there.
    EXPECT_EQ(Array("layer_get_all_elements", {Str("Made")}).size(), 1u);
    EXPECT_EQ(Array("layer_get_all_elements", {Str("Other")}).size(), 2u);
}
