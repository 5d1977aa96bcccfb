// The sprite built-ins that stand -1 for self's frame, called through the
// table by an instance whose image_index is not a number, infinite or past
// the integer range: the frame is the most negative integer (what the frame
// of image_index -2147483648 is), never a cast the machine leaves undefined.
#include <cmath>
#include <limits>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_Extensions.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_EntryPoints.h"
#include "sprites/Sprite_Files.h"
#include "sprites/Sprite_Main.h"

namespace {

using CastCheck15V = ds_test::V;

class CastCheck15Sprites : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("sprite_get_uvs") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Sprite_Init();
        Sprite_InstallHooks();
        room = new CRoom();
        g_RunRoom = room;
        std::vector<SpriteBitmap> frames;
        for (int32_t k = 0; k < 3; ++k) frames.emplace_back(4, 4, RGBA(60 * k, 200, 0));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        sprite = Sprite_Add(s);
        inst = new CInstance(8, 8, 100001, -1, false);
        room->m_active.Append(inst);
        inst->SetSpriteIndex(sprite);
    }
    void TearDown() override
    {
        room->m_active.Remove(inst);
        delete inst;
        g_RunRoom = nullptr;
        delete room;
        g_ErrorSuppress = false;
        Sprite_Init();
        RenderTest::TearDown();
    }
    // The built-in called with the instance as self and other.
    CastCheck15V CallAsSelf(const char* name, std::vector<CastCheck15V> args)
    {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        std::vector<RValue*> ptrs;
        for (auto& a : args) ptrs.push_back(&a.v);
        CastCheck15V result;
        Builtin_Call(inst, inst, result.v, static_cast<int32_t>(ptrs.size()), id, ptrs.data());
        return result;
    }
    // What sprite_get_uvs and sprite_get_texture answer for self's frame
    // with image_index at the value, as text; the draws run too.
    std::string SelfFrameAnswers(float imageIndex)
    {
        inst->m_imageIndex = imageIndex;
        const CastCheck15V ref = CastCheck15V::Ref(REFTYPE_SPRITE, sprite);
        std::string out;
        CastCheck15V uvs = CallAsSelf("sprite_get_uvs", {ref, -1});
        if (uvs.Kind() == VALUE_ARRAY)
            for (int32_t k = 0; k < uvs.v.pRefArray->length; ++k)
                out += std::to_string(uvs.v.pRefArray->items[k].val) + " ";
        out += "| " + std::to_string(CallAsSelf("sprite_get_texture", {ref, -1}).Num());
        CallAsSelf("draw_sprite_part", {ref, -1, 0, 0, 2, 2, 0, 0});
        CallAsSelf("draw_sprite_part_ext", {ref, -1, 0, 0, 2, 2, 0, 0, 1, 1, 0xFFFFFF, 1});
        CallAsSelf("draw_sprite_stretched", {ref, -1, 0, 0, 4, 4});
        CallAsSelf("draw_sprite_general", {ref, -1, 0, 0, 2, 2, 0, 0, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                           0xFFFFFF, 1});
        return out;
    }
    CRoom* room = nullptr;
    CInstance* inst = nullptr;
    int32_t sprite = -1;
    ConsoleCapture capture;
};

}  // namespace

TEST_F(CastCheck15Sprites, SelfFrameOfAnIndexPastTheIntegersIsTheLowestInteger)
{
    const std::string lowest = SelfFrameAnswers(-2147483648.0f);
    for (float index : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 3e9f, -3e9f, 2147483648.0f}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(SelfFrameAnswers(index), lowest);
    }
}

// A native extension's new sprite through the runner's interface record with
// origins that are no int32: the request keeps the most negative integer, as
// for any number outside the range; origins in range are truncated as before.
TEST_F(CastCheck15Sprites, ExtensionSpriteOriginsPastTheIntegersAreTheLowestInteger)
{
    using AddPrepare = void* (*)(int32_t*, double, double, int32_t, int32_t);
    using FreeContext = void (*)(void*);
    const ZBRunnerInterface& record = Run_ExtensionInterface();
    struct Case {
        double x, y;
        int32_t xOrigin, yOrigin;
    } cases[] = {{std::nan(""), 1e300, INT32_MIN, INT32_MIN},
                 {std::numeric_limits<double>::infinity(), -3e9, INT32_MIN, INT32_MIN},
                 {3.9, -2.9, 3, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        int32_t index = -1;
        void* context = reinterpret_cast<AddPrepare>(record.entries[38])(&index, c.x, c.y, 1, 0);
        ASSERT_NE(context, nullptr);
        const auto* request = static_cast<SpriteAddRequest*>(context);
        EXPECT_EQ(request->xOrigin, c.xOrigin);
        EXPECT_EQ(request->yOrigin, c.yOrigin);
        reinterpret_cast<FreeContext>(record.entries[37])(context);
    }
}
