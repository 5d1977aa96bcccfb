// The sprite entry points native extensions reach through the runner's
// interface record: a new empty sprite with its download request, the circle
// picture, and the download completion that falls back to the circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "../graphics/GraphicsTestEnv.h"
#include "ConsoleCapture.h"
#include "HttpReplyServer.h"
#include "core/Code_Variable.h"
#include "library/Async_Queue.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_TextureDraw.h"
#include "runner/Run_Extensions.h"
#include "runner/Run_Modules.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_EntryPoints.h"
#include "sprites/Sprite_Files.h"
#include "sprites/Sprite_Main.h"

namespace {

// Filled by EntryPointsRecordEvent, which reaches it as a global because the dispatch hook is a
// plain function pointer and can carry no state. SetUp empties it, so a test sees only its own
// events, in the order they came.
std::vector<int32_t> g_entryEvents;

void EntryPointsRecordEvent(CRoom*, int32_t, int32_t sub) { g_entryEvents.push_back(sub); }

class SpriteEntryPointsTest : public RenderTest {
protected:
    ConsoleCapture capture;
    // The hook found in SetUp. TearDown puts it back, since g_pSequenceDispatchObjectEvent is
    // global and outlives the test.
    void (*previousDispatch)(CRoom*, int32_t, int32_t) = nullptr;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        Sprite_Init();
        Run_AttachBuiltins();  // the HTTP module lends sprites its download
        previousDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = EntryPointsRecordEvent;
        g_entryEvents.clear();
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = previousDispatch;
        Sprite_Init();
        RenderTest::TearDown();
    }
    // The circle's frame: centre in the draw colour, corners clear.
    void ExpectCircle(int32_t index, uint32_t colour)
    {
        CSprite* s = Sprite_Data(index);
        ASSERT_NE(s, nullptr);
        // Stops here when the count is wrong, because m_bitmaps[0] is read below.
        ASSERT_EQ(s->m_bitmaps.size(), 1u);
        EXPECT_EQ(s->m_width, 64);
        EXPECT_EQ(s->m_height, 64);
        const SpriteBitmap& b = s->m_bitmaps[0];
        EXPECT_EQ(b.At(32, 32), colour);
        // 22 pixels left of the centre: the same colour here shows that the disc is filled, not
        // just marked in the middle.
        EXPECT_EQ(b.At(10, 32), colour);
        for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) EXPECT_EQ(b.At(x, y) >> 24, 0u) << x << "," << y;
    }
};

TEST_F(SpriteEntryPointsTest, AddFromDataThroughTheInterfaceMakesANamedEmptySprite)
{
    using AddPrepare = void* (*)(int32_t*, double, double, int32_t, int32_t);
    using FreeContext = void (*)(void*);
    const ZBRunnerInterface& record = Run_ExtensionInterface();
    // SetUp starts from an emptied sprite table, so the two rounds get indexes 0 and 1, and the
    // made-up name follows the index.
    for (int32_t n = 0; n < 2; ++n) {
        int32_t index = -1;
        // The record holds untyped entries, so each is cast to its real signature before the call.
        // The last argument, 5, has two bits set; they come out below as precise and smooth, while
        // removeBackground stays false.
        void* context = reinterpret_cast<AddPrepare>(record.entries[38])(&index, 3, 4, 2, 5);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(index, n);
        EXPECT_EQ(Sprite_GetName(index), "__newsprite" + std::to_string(index));
        EXPECT_EQ(Sprite_Find(("__newsprite" + std::to_string(index)).c_str()), index);
        const auto* request = static_cast<SpriteAddRequest*>(context);
        EXPECT_EQ(request->sprite, index);
        EXPECT_EQ(request->frames, 2);
        EXPECT_EQ(request->xOrigin, 3);
        EXPECT_EQ(request->yOrigin, 4);
        EXPECT_TRUE(request->precise);
        EXPECT_FALSE(request->removeBackground);
        EXPECT_TRUE(request->smooth);
        // Gives the request back through its own entry. The sprite itself stays, which is why the
        // next round gets index 1.
        reinterpret_cast<FreeContext>(record.entries[37])(context);
    }
}

TEST_F(SpriteEntryPointsTest, CreateCircleDrawsInTheDrawColour)
{
    // The second colour has three different channel values, so swapped channels would show.
    const uint32_t colours[] = {RGBA(255, 0, 0), RGBA(20, 200, 90)};
    for (uint32_t colour : colours) {
        const int32_t index = Sprite_AddEmpty();
        // The draw colour is 24 bits wide, so the alpha byte is cut off; ExpectCircle still
        // compares with the full value, alpha included.
        Draw_SetColour(colour & 0xFFFFFF);
        EXPECT_EQ(Sprite_CreateCircle(index), index);
        ExpectCircle(index, colour);
    }
    Draw_SetColour(0);
}

TEST_F(SpriteEntryPointsTest, ANotFoundDownloadGivesTheCircleAndTheImageEvent)
{
    // Set through Run_AttachBuiltins in SetUp; without it the call below would go through a null
    // pointer.
    ASSERT_NE(g_pSpriteHttpGet, nullptr);
    AddExtServer missing(AddExtReply(404, {'n', 'o'}));
    int32_t index = -1;
    SpriteAddRequest* request = Sprite_AddFromData(&index, 0, 0, 1, 0);
    // Red is the low byte, so this is the RGBA(255, 0, 0) expected of the circle at the end.
    Draw_SetColour(0x0000FF);
    ASSERT_TRUE(g_pSpriteHttpGet(missing.Url("/lost.png").c_str(), Sprite_OnHttpImageOrCircle, SpriteAdd_FreeRequest,
                                 request));
    // A slow reply may first give HTTP progress events; the image event ends it.
    const auto imageEvents = [] { return std::count(g_entryEvents.begin(), g_entryEvents.end(), ASYNC_IMAGE_LOADED); };
    // At most 2000 rounds of 5 ms, about ten seconds: a reply that never comes fails the next
    // check instead of hanging the test.
    for (int i = 0; i < 2000 && imageEvents() == 0; ++i) {
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(imageEvents(), 1);
    for (int32_t sub : g_entryEvents) EXPECT_TRUE(sub == ASYNC_IMAGE_LOADED || sub == ASYNC_HTTP) << sub;
    EXPECT_EQ(g_entryEvents.back(), ASYNC_IMAGE_LOADED);
    ExpectCircle(index, RGBA(255, 0, 0));
    Draw_SetColour(0);
}

}  // namespace
