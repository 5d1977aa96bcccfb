// A writer-built game of sprites loaded through both chunk passes, with a
// fresh save folder for the files the sprite built-ins read and write.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "ConsoleCapture.h"
#include "LoaderFixture.h"
#include "SpriteTest.h"
#include "core/Code_Variable.h"
#include "platform/LoadSave.h"
#include "render/Graphics_TextureTable.h"
#include "render/PNG_Write.h"
#include "sprites/Sprite_Main.h"

class SpriteFileTest : public RenderTest {
protected:
    ConsoleCapture capture;
    std::vector<uint8_t> file;
    std::string dir;  // the temporary folder; the save folder is dir + "/save"

    // `pattern` names the temporary folder (mkdtemp's "XXXXXX" at its end);
    // `sprites` are the data file's.
    SpriteFileTest(std::string pattern, std::vector<std::optional<PackSprite>> sprites)
        : m_pattern(std::move(pattern)), m_sprites(std::move(sprites))
    {
    }

    void SetUp() override
    {
        RenderTest::SetUp();
        const char* made = mkdtemp(m_pattern.data());
        ASSERT_NE(made, nullptr);
        dir = std::filesystem::canonical(made).string();
        std::filesystem::create_directories(dir + "/save");
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        file = spritetest::Pack(spritetest::Game(m_sprites));
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        GR_Texture_RegisterChunkReaders();
        Sprite_RegisterChunkLoader();
        ASSERT_TRUE(Code_Load(file.data(), uint32_t(file.size())) && LoadGameChunks(file.data(), uint32_t(file.size())))
            << capture.error.Text();
        // After the header: reading it chose the game's own save folder.
        LoadSave_SetSaveFolder((dir + "/save").c_str());
    }
    void TearDown() override
    {
        Sprite_Init();
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        LoadSave_SetSaveFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        RenderTest::TearDown();
    }
    // "strip.png" in the save folder: 8 x 4 pixels of one colour.
    void WriteStrip()
    {
        const std::vector<uint32_t> pixels(8 * 4, RGBA(10, 20, 30));
        ASSERT_TRUE(PNG_WriteFile((dir + "/save/strip.png").c_str(), reinterpret_cast<const uint8_t*>(pixels.data()), 8, 4));
    }
    // A file of the save folder holding the bytes.
    void Write(const std::string& name, const void* bytes, size_t size)
    {
        FILE* f = fopen((dir + "/save/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (size > 0) fwrite(bytes, 1, size, f);
        fclose(f);
    }
    void Write(const std::string& name, const std::string& bytes) { Write(name, bytes.data(), bytes.size()); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) { Write(name, bytes.data(), bytes.size()); }

private:
    std::string m_pattern;
    std::vector<std::optional<PackSprite>> m_sprites;
};
