// A saved room brought back: the background that the room's data put on a
// layer (named after the layer) is found by the layer again, so that code
// reaching it through layer_background_get_id goes on working after a load.
#include "LayerGame.h"
#include "core/IBuffer.h"
#include "rooms/Room_Save.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

struct Check20Rooms_SavedBackgroundName : LayerGame {
    void RoundTrip()
    {
        IBuffer out;
        Room_Serialise(room, &out);
        std::vector<uint8_t> bytes(out.Data(), out.Data() + out.UsedSize());
        IBuffer in(bytes.data(), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
        ASSERT_TRUE(Room_Deserialise(room, &in, true));
    }
};

TEST_F(Check20Rooms_SavedBackgroundName, TheDataBackgroundIsFoundByItsLayerAfterALoad)
{
    // As the room data builds it: the layer's name in place, the background named so.
    static const char kLayerName[] = "Backdrop";
    CLayer* layer = Layer_CreateInRoom(room, 100, kLayerName);
    g_LastDataLayerId = layer->m_id;  // the data's layers hold the ids up to the largest of them
    CLayerBackgroundElement* data = Layer_AllocBackgroundElement();
    data->m_data = new CLayerBackgroundData();
    data->m_data->sprite = 3;
    data->m_name = kLayerName;
    Layer_AddNewElement(room, layer, data, true);
    // One made later stands before it and has no name.
    const double made = Real("layer_background_create", {Str("Backdrop"), Num(7)});
    ASSERT_EQ(Real("layer_background_get_id", {Str("backdrop")}), data->m_id);

    RoundTrip();
    const double found = Real("layer_background_get_id", {Str("backdrop")});
    ASSERT_GE(found, 0) << "the background lost its name with the load";
    EXPECT_EQ(Real("layer_background_get_sprite", {Num(found)}), 3);
    // The other one still has none: it is not the one found.
    const std::vector<double> all = Array("layer_get_all_elements", {Str("Backdrop")});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(Real("layer_background_get_sprite", {Num(all[0])}), 7);
    EXPECT_EQ(all[1], found);
    (void)made;

    // Moved to another layer and its own destroyed, it still reads its name.
    const double other = Real("layer_create", {Num(0), Str("Other")});
    Real("layer_element_move", {Num(found), Num(other)});
    Real("layer_destroy", {Str("Backdrop")});
    CLayerElementBase* e = Room_FindElement(room, static_cast<int32_t>(found), nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->m_name, "Backdrop");
}

}  // namespace
