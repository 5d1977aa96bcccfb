// A skeletal sprite refilled through sprite_replace by a local image, a
// vector file or an image downloaded from an address: each lets go of the
// skeleton, so instances still posing it find its data gone.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../skeleton/SkeletonFixtures.h"
#include "../skeleton/SkeletonSprites.h"
#include "HttpReplyServer.h"
#include "SpriteFileTest.h"
#include "library/Async_Queue.h"
#include "platform/MemoryManager.h"
#include "render/PNG_Write.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sys/skeleton/Skeleton.h"

namespace {

using SkelRefillV = ds_test::V;
using ds_test::Call;

class Check25Spr_SkeletonRefill : public SpriteFileTest {
protected:
    Check25Spr_SkeletonRefill() : SpriteFileTest("/tmp/ostrel_refill_XXXXXX", {spritetest::Sprite("spr_page", 4, 4, 1)})
    {
    }
    void SetUp() override
    {
        g_ErrorSuppress = false;
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        if (Function_FindBuiltin("sprite_replace") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        SpriteFileTest::TearDown();
    }
    static SkelRefillV Ref(int32_t sprite) { return SkelRefillV::Ref(REFTYPE_SPRITE, sprite); }
    // A skeletal sprite of the fixture texts, its atlas page on the data file's page.
    int32_t Skeletal()
    {
        TPageEntry* page = Sprite_Data(Sprite_Find("spr_page"))->GetPageEntry(0);
        return SkelFixture_AddSprite(kSkelFixtureJson, page);
    }
};

// A vector file of one empty 16 x 8 frame (bounds in twentieths of a pixel).
std::vector<uint8_t> Check25Spr_VectorFile()
{
    std::vector<uint32_t> words = {0, 0, 0, 1};  // no tables, no items; one timeline frame
    const float bounds[4] = {0, 320, 0, 160};
    auto put = [&words](const float* f) {
        for (int k = 0; k < 4; ++k) {
            uint32_t w;
            memcpy(&w, &f[k], 4);
            words.push_back(w);
        }
    };
    put(bounds);
    words.insert(words.end(), {0, 0, 0, 0});  // no masks; the frame's object count
    put(bounds);
    std::vector<uint8_t> bytes(words.size() * 4);
    memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// The skeleton a skeletal sprite holds: its data and that data's serial.
struct HeldSkeleton {
    const SkelData* data = nullptr;
    uint64_t serial = 0;
};

HeldSkeleton Check25Spr_Held(int32_t sprite)
{
    const CSkeletonSprite* skeleton = Sprite_GetSkeleton(Sprite_Data(sprite));
    if (skeleton == nullptr || skeleton->m_data == nullptr) return {};
    return {skeleton->m_data, skeleton->m_data->serial};
}

// Each refill makes the skeletal sprite another kind; the skeleton data it
// held is let go, so instances still posing it find it gone. Before, only
// a local image did so: a vector file or a downloaded image left the data
// held by the sprite table until the sprite was deleted.
TEST_F(Check25Spr_SkeletonRefill, EveryRefillOfASkeletalSpriteLetsGoOfItsSkeleton)
{
    Write("shape.zbs", Check25Spr_VectorFile());
    std::vector<uint32_t> strip(8 * 4, RGBA(200, 10, 10));
    ASSERT_TRUE(PNG_WriteFile((dir + "/save/strip.png").c_str(), reinterpret_cast<const uint8_t*>(strip.data()), 8, 4));
    int32_t size = 0;
    uint8_t* png = LoadSave_ReadFile((dir + "/save/strip.png").c_str(), &size);
    ASSERT_NE(png, nullptr);
    AddExtServer served(AddExtReply(200, std::vector<uint8_t>(png, png + size)));
    MEM_FREE(png);
    const std::string url = served.Url("/strip.png");

    struct Refill {
        const char* name;
        std::string file;
        int32_t kind;
    };
    for (const Refill& r : {Refill{"local image", "strip.png", SPRITE_KIND_BITMAP},
                            Refill{"vector file", "shape.zbs", SPRITE_KIND_VECTOR},
                            Refill{"downloaded image", url, SPRITE_KIND_BITMAP}}) {
        SCOPED_TRACE(r.name);
        const int32_t sprite = Skeletal();
        const HeldSkeleton held = Check25Spr_Held(sprite);
        ASSERT_NE(held.data, nullptr);
        ASSERT_TRUE(SkeletonSprite_HoldsData(held.data, held.serial));
        Call("sprite_replace", {Ref(sprite), SkelRefillV(r.file.c_str()), SkelRefillV(2), SkelRefillV(0),
                                SkelRefillV(0), SkelRefillV(0), SkelRefillV(0)});
        // A download fills the sprite when the asynchronous step delivers it.
        for (int i = 0; i < 2000 && Sprite_Data(sprite)->m_kind == SPRITE_KIND_SKELETON; ++i) {
            Http_ProcessResponses();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(Sprite_Data(sprite)->m_kind, r.kind);
        EXPECT_FALSE(SkeletonSprite_HoldsData(held.data, held.serial));
    }
}

}  // namespace
