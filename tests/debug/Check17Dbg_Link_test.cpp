// The debugger link while a modal dialog holds the main thread: the link is
// then served by a thread of its own, which owns no graphics context.
#include <gtest/gtest.h>

#include "../graphics/GraphicsTestEnv.h"
#include "LinkClient.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"

using namespace link_test;

namespace {

struct Check17DbgLinkImages : RenderTest {
    GameHeader savedHeader = g_GameHeader;
    std::unique_ptr<Client> client;
    int32_t texture = -1;
    void SetUp() override
    {
        RenderTest::SetUp();
        client = StartLinkWithClient(true);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override
    {
        Debug_EndModal();
        client.reset();
        Debug_LinkReset();
        if (texture >= 0) GR_Texture_Free(texture);
        g_GameHeader = savedHeader;
        RenderTest::TearDown();
    }
};

// A texture's pixels asked for while a dialog is open: the keep-alive thread
// that serves the link then has no graphics context. Reading the texture
// there (and flushing the batch first) sent pixels that were never read, and
// the device's read target, made on that thread, stayed unusable: every
// image read after the dialog came back empty too. Such a request is
// answered as for an image that cannot be read; once the dialog has closed
// the pixels come as they are.
TEST_F(Check17DbgLinkImages, ImagesAskedForDuringADialogAreRefusedNotReadOffTheContext)
{
    std::vector<uint8_t> rgba;
    for (int32_t p = 0; p < 4; ++p)
        for (uint8_t b : {static_cast<uint8_t>(40 * p), uint8_t{20}, uint8_t{30}, uint8_t{255}}) rgba.push_back(b);
    texture = GR_Texture_Create(2, 2, rgba.data(), rgba.size(), 6);
    ASSERT_GE(texture, 0);
    std::vector<uint8_t> ask;
    Put32(ask, 1);
    Put32(ask, static_cast<uint32_t>(texture));
    Put32(ask, 1);

    client->pump = false;
    Debug_BeginModal();
    const std::vector<uint8_t> during = client->Ask(18, ask);
    Debug_EndModal();
    client->pump = true;
    Cursor c{during};
    EXPECT_EQ(c.U32(), 18u);
    ASSERT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.S32(), -1) << "not read on the dialog's thread";
    EXPECT_EQ(c.Left(), 0u);

    const std::vector<uint8_t> after = client->Ask(18, ask);
    Cursor a{after};
    EXPECT_EQ(a.U32(), 18u);
    ASSERT_EQ(a.U32(), 1u);
    EXPECT_EQ(a.S32(), texture);
    a.Take(12);
    EXPECT_EQ(a.U32(), 16u);
    EXPECT_EQ(a.Take(16), rgba);
}

}  // namespace
