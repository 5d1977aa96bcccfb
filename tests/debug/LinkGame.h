// A game of one object type with the debugger link started and a client
// logged in, the game paused: the fixture of the link's data tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"

namespace link_test {

struct LinkGameTest : objtest::GameTest {
    GameHeader savedHeader = g_GameHeader;
    std::unique_ptr<Client> client;
    // The game's objects; a test with events of its own gives its own.
    virtual std::vector<std::optional<objtest::ObjectDef>> Objects() { return {objtest::ObjectDef{"obj_probe"}}; }
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame(Objects()));
        client = StartLinkWithClient(true);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override
    {
        client.reset();
        Debug_LinkReset();
        g_GameHeader = savedHeader;
        GameTest::TearDown();
    }
};

}  // namespace link_test
