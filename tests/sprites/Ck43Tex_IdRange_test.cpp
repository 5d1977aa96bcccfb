// Texture ids reach the page entries that sprite frames and whole-texture
// draws are made of, which hold them in 16 bits: a texture given an id past
// 32767 would draw nothing, or the image of the texture whose id its low 16
// bits name. Such a texture is refused; an id freed below the limit serves again.
#include <cstring>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "RuntimeImageTest.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"

namespace Ck43TexIdRange {

using V = ds_test::V;
using ds_test::Call;

class Ck43TexIdRange : public RuntimeImageTest {
protected:
    Ck43TexIdRange() : RuntimeImageTest("/tmp/ostrel_ck43tex_XXXXXX") {}

    std::vector<int32_t> blue;  // textures of one blue pixel
    int32_t heldFrom = -1;      // where the table's held entries start

    // Blue textures in every free entry and one past them, then entries held
    // in use (without a texture: they stand for textures a game keeps) until
    // the next id is 65536 past that last blue one, which its low 16 bits name.
    void FillTable()
    {
        const uint32_t px = RGBA(0, 0, 255);
        RenderTextures& textures = g_Render.textures;
        do blue.push_back(GR_Texture_Create(1, 1, &px, 4, 6));
        while (blue.back() >= 0 && blue.back() != textures.count - 1);
        ASSERT_GE(blue.back(), 0);
        heldFrom = textures.count;
        const int32_t end = blue.back() + 65536;
        textures.table = static_cast<CTexture**>(MEM_REALLOC(textures.table, sizeof(CTexture*) * size_t(end)));
        for (int32_t i = heldFrom; i < end; ++i) {
            auto* t = static_cast<CTexture*>(MEM_ALLOC(sizeof(CTexture)));
            memset(t, 0, sizeof *t);
            t->pageNumber = t->group = -1;
            t->inUse = true;
            textures.table[i] = t;
        }
        textures.count = end;
    }
    void TearDown() override
    {
        RenderTextures& textures = g_Render.textures;
        if (heldFrom >= 0) {
            for (int32_t i = textures.count - 1; i >= heldFrom; --i) {
                GR_Texture_Free(i);
                MEM_FREE(textures.table[i]);
            }
            textures.count = heldFrom;
        }
        for (int32_t id : blue)
            if (id >= 0) GR_Texture_Free(id);
        RuntimeImageTest::TearDown();
    }
};

TEST_F(Ck43TexIdRange, TexturesPastTheLastIdAreRefusedAndFreedIdsServeAgain)
{
    WritePNG("red.png", 4, 4, std::vector<uint32_t>(16, RGBA(255, 0, 0)));
    FillTable();
    if (HasFatalFailure()) return;

    // A sprite made while no id is left draws no other texture's image.
    const V full = Call("sprite_add", {V("red.png"), V(1), V(0), V(0), V(0), V(0)});
    if (full.Kind() == VALUE_REF) {
        for (uint32_t p : DrawFrame(full.Index(), 0))
            EXPECT_TRUE(p == RGBA(255, 0, 0) || p == RGBA(0, 0, 0, 0)) << std::hex << p;
        Call("sprite_delete", {Ref(full.Index())});
    }
    // A surface, whose draws name its texture in a page entry too, is refused.
    EXPECT_EQ(Call("surface_create", {V(4), V(4)}).Num(), -1);

    // A freed id is given out again: the next sprite draws its own pixels.
    GR_Texture_Free(blue[0]);
    blue.erase(blue.begin());
    const V sprite = Call("sprite_add", {V("red.png"), V(1), V(0), V(0), V(0), V(0)});
    ASSERT_EQ(sprite.Kind(), VALUE_REF);
    const std::vector<uint32_t> drawn = DrawFrame(sprite.Index(), 0);
    EXPECT_EQ(drawn[0], RGBA(255, 0, 0));
    EXPECT_EQ(drawn[3 * W + 3], RGBA(255, 0, 0));
    Call("sprite_delete", {Ref(sprite.Index())});
}

}  // namespace Ck43TexIdRange
