// A debugger link with a connected client over a render device: the game
// header, the link, the surfaces and the textures a test made are put back
// or freed at its end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "LinkClient.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureTable.h"

namespace link_test {

struct LinkRenderTest : RenderTest {
    GameHeader savedHeader = g_GameHeader;
    std::unique_ptr<Client> client;
    std::vector<int32_t> textureIds;  // freed at the end
    void SetUp() override
    {
        RenderTest::SetUp();
        client = StartLinkWithClient(true);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override
    {
        client.reset();
        Debug_LinkReset();
        Surface_FreeAll();
        for (int32_t id : textureIds) GR_Texture_Free(id);
        g_GameHeader = savedHeader;
        RenderTest::TearDown();
    }
};

}  // namespace link_test
