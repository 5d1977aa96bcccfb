// sprite_add and sprite_replace of a file that is in neither the save area nor
// the game's folder: the call fails as before (-1, or 0 with the sprite kept)
// and the error console names the file, for images, vector files and
// skeleton texts alike.
#include <string>

#include "../library/DsTestUtil.h"
#include "SpriteFileTest.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using MissingV = ds_test::V;
using ds_test::Call;

class Check23SprMissingFile : public SpriteFileTest {
protected:
    Check23SprMissingFile() : SpriteFileTest("/tmp/ostrel_missing_sprite_file_XXXXXX", {}) {}
    void SetUp() override
    {
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        if (Function_FindBuiltin("sprite_add") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        WriteStrip();
    }
};

TEST_F(Check23SprMissingFile, TheErrorConsoleNamesTheFile)
{
    MissingV kept = Call("sprite_add", {MissingV("strip.png"), MissingV(1), MissingV(0), MissingV(0), MissingV(0),
                                        MissingV(0)});
    ASSERT_EQ(kept.Kind(), VALUE_REF);
    for (const char* name : {"nowhere.png", "art/nowhere.zbs", "art/nowhere.json"}) {
        SCOPED_TRACE(name);
        const std::string line =
            std::string("Sprite_Add: ") + name + " is in neither the save area nor the game's folder\n";
        capture.error.m_text.clear();
        const int32_t before = Sprite_Count();
        EXPECT_EQ(Call("sprite_add", {MissingV(name), MissingV(1), MissingV(0), MissingV(0), MissingV(0), MissingV(0)})
                      .Num(),
                  -1);
        EXPECT_EQ(Sprite_Count(), before);
        EXPECT_NE(capture.error.m_text.find(line), std::string::npos) << capture.error.Text();

        capture.error.m_text.clear();
        EXPECT_EQ(Call("sprite_replace",
                       {kept, MissingV(name), MissingV(1), MissingV(0), MissingV(0), MissingV(0), MissingV(0)})
                      .Num(),
                  0);
        EXPECT_NE(capture.error.m_text.find(line), std::string::npos) << capture.error.Text();
        EXPECT_EQ(Call("sprite_get_width", {kept}).Num(), 8);
    }
    // A file that is there says nothing of the kind.
    capture.error.m_text.clear();
    EXPECT_EQ(Call("sprite_replace",
                   {kept, MissingV("strip.png"), MissingV(2), MissingV(0), MissingV(0), MissingV(0), MissingV(0)})
                  .Num(),
              1);
    EXPECT_EQ(capture.error.m_text.find("is in neither"), std::string::npos) << capture.error.Text();
}

}  // namespace
