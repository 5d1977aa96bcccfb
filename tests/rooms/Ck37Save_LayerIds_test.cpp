// A saved room with more layers of one id than its room's data gives is
// refused: the load says so on the error console and the game goes on as it
// was. (Layers of one id that the data gives load: see the odd room data
// checks.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Check31LayGame.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

namespace Ck37Save {

using namespace check31lay;
using testval::Num;
using testval::Str;

// The byte offset of a saved layer's id: the four bytes before its name.
int32_t Ck37Save_LayerIdOffset(int32_t buffer, const char* name)
{
    const IBuffer* b = Buffer_Get(buffer);
    const std::string text(name, strlen(name) + 1);
    const std::string bytes(reinterpret_cast<const char*>(b->Data()), static_cast<size_t>(b->Position()));
    const size_t at = bytes.find(text);
    return at == std::string::npos || at < 4 ? -1 : static_cast<int32_t>(at) - 4;
}

}  // namespace Ck37Save

using check31lay::Check31LayGame;

TEST_F(Check31LayGame, Ck37SaveLayersSharingAnIdAreRefused)
{
    using namespace Ck37Save;
    Step(2);
    const int32_t extra = Check31Lay_Id("layer_create", {Num(50), Str("Extra")});
    ASSERT_GT(extra, 0);
    Step(1);
    const int32_t field = Check31Lay_Id("layer_get_id", {Str("Field")});
    // One case gives the made layer the id of a layer of the room's data,
    // the other that of the layer made before it.
    const int32_t second = Check31Lay_Id("layer_create", {Num(60), Str("Second")});
    for (const int32_t taken : {field, extra}) {
        SCOPED_TRACE(taken);
        const int32_t save = Check31Lay_Id("buffer_create", {Num(1024), Num(1), Num(1)});
        Check31Lay_Call("game_save_buffer", {Num(save)});
        const int32_t at = Ck37Save_LayerIdOffset(save, "Second");
        ASSERT_GT(at, 0);
        ASSERT_EQ(Check31Lay_Call("buffer_peek", {Num(save), Num(at), Num(6)}), second);
        Check31Lay_Call("buffer_poke", {Num(save), Num(at), Num(6), Num(taken)});
        consoles.error.Clear();
        Check31Lay_Call("instance_create_layer", {Num(80), Num(80), Str("Field"), Num(1)});
        const double count = Check31Lay_Call("instance_number", {Num(1)});
        Check31Lay_Call("game_load_buffer", {Num(save)});
        Step(1);
        EXPECT_NE(std::string(consoles.error.Text()).find("2 layers have the id " + std::to_string(taken)),
                  std::string::npos)
            << consoles.error.Text();
        EXPECT_EQ(Check31Lay_Call("instance_number", {Num(1)}), count) << "the load was refused";
        EXPECT_EQ(Check31Lay_Id("layer_get_id", {Str("Second")}), second);
        Check31Lay_Call("buffer_delete", {Num(save)});
    }
}
