// A page file whose name (directory, group name, index and extension) is
// longer than a page file's name can be cannot be read: its group load fails
// with a line on the error console that names the group, as a missing page
// file's does, instead of failing without a word.
#include <string>
#include <vector>

#include "Builtins.h"
#include "Device_Support.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "render/Render_State.h"
#include "render/Texture_LoadManager.h"

namespace Ck43TexPageNames {

using testval::Str;

class Ck43TexPageNames : public TextureGroupGameTest {
protected:
    void LoadAndExpectTheLine(bool async)
    {
        const std::string name(240, 'g');
        PackGame g;
        g.texturePages.push_back(TextureGroupGame_Page(true, 0, PackRGBA(255, 255, 0)));
        PackTPageEntry e;
        e.sourceWidth = e.sourceHeight = e.targetWidth = e.targetHeight = e.boundingWidth = e.boundingHeight = 8;
        g.texturePageEntries.push_back(e);
        g.textureGroups = {PackTextureGroup{name, std::string(20, 'd'), std::string(".png"), 2, {0}, {}, {}, {}}};
        g_TextureLoadManager.m_asynchronous = async;
        LoadGroupGame(g, 0, false);
        capture.error.m_text.clear();
        CallBuiltin("texturegroup_load", {Str(name.c_str())});
        for (int i = 0; i < 20; ++i) g_TextureLoadManager.Update();
        EXPECT_EQ(CallBuiltin("texturegroup_get_status", {Str(name.c_str())}).val, 0);
        EXPECT_TRUE(g_Render.textures.groups[0].loadError) << capture.error.m_text;
        EXPECT_NE(capture.error.m_text.find("Texture group " + name + ": the name of page file 0 is too long"),
                  std::string::npos)
            << capture.error.m_text;
    }
};

TEST_F(Ck43TexPageNames, AGroupWhosePageFileNameIsTooLongFailsWithALine) { LoadAndExpectTheLine(false); }

TEST_F(Ck43TexPageNames, AGroupWhosePageFileNameIsTooLongFailsWithALineOnTheQueue) { LoadAndExpectTheLine(true); }

}  // namespace Ck43TexPageNames
