// Font tests that load a font from game data: a white texture page, a file of
// one face name "Face", one texture-page entry and one font record, loaded
// through the TPAG and FONT chunk readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "WideTarget.h"
#include "data/Header.h"
#include "data/TexturePages.h"
#include "data/Wad.h"
#include "render/Graphics_TextureTable.h"
#include "text/Font_Class.h"

class FontDataFileTest : public WideRenderTest {
protected:
    // File layout: the face name, the texture-page list and its one entry,
    // the font list and its one record.
    static constexpr uint32_t kFontFileName = 20, kFontFileEntries = 32, kFontFileEntry = 48, kFontFileFonts = 80,
                              kFontFileRecord = 96;

    // A w x h text target, games of the newer format, a white pageW x pageH
    // page and a file of fileSize bytes holding the name and both lists.
    void BeginFontFile(int w, int h, int32_t pageW, int32_t pageH, size_t fileSize)
    {
        StartTextBuiltins(w, h);
        versionWas = g_GameHeader.bytecodeVersion;
        g_GameHeader.bytecodeVersion = 17;
        std::vector<uint32_t> pixels(size_t(pageW) * pageH, 0xFFFFFFFFu);
        page = GR_Texture_Create(pageW, pageH, pixels.data(), pixels.size() * 4, 6);
        bytes.assign(fileSize, 0);
        Put32(kFontFileName - 4, 4);
        std::memcpy(&bytes[kFontFileName], "Face", 5);
        Put32(kFontFileEntries, 1);
        Put32(kFontFileEntries + 4, kFontFileEntry);
        Put32(kFontFileFonts, 1);
        Put32(kFontFileFonts + 4, kFontFileRecord);
        Put32(kFontFileRecord, kFontFileName);
        Put32(kFontFileRecord + 4, kFontFileName);
    }
    // The page entry (on the page made) and the record's size, character
    // range and scales.
    void PutEntryAndRecord(const int16_t (&entry)[10], float size, uint32_t first, uint32_t last, float scaleX,
                           float scaleY)
    {
        const int16_t full[11] = {entry[0], entry[1], entry[2], entry[3], entry[4],     entry[5],
                                  entry[6], entry[7], entry[8], entry[9], int16_t(page)};
        std::memcpy(&bytes[kFontFileEntry], full, sizeof full);
        std::memcpy(&bytes[kFontFileRecord + 8], &size, 4);
        Put32(kFontFileRecord + 20, first);
        Put32(kFontFileRecord + 24, last);
        Put32(kFontFileRecord + 28, kFontFileEntry);
        std::memcpy(&bytes[kFontFileRecord + 32], &scaleX, 4);
        std::memcpy(&bytes[kFontFileRecord + 36], &scaleY, 4);
    }
    // Reads the file's page entries and fonts.
    void LoadFontFile()
    {
        g_WadFile.data = bytes.data();
        g_WadFile.size = uint32_t(bytes.size());
        ASSERT_TRUE(TPAG_Load(Chunk("TPAG", kFontFileEntries, 8)));
        ASSERT_TRUE(Font_LoadChunk(Chunk("FONT", kFontFileFonts, 8)));
    }
    void TearDown() override
    {
        StopTextBuiltins();
        TexturePages_Clear();
        GR_Texture_Free(page);
        g_WadFile = WadFile{};
        g_GameHeader.bytecodeVersion = versionWas;
        RenderTest::TearDown();
    }
    WadChunk Chunk(const char* tag, uint32_t at, uint32_t length)
    {
        return WadChunk{Wad_Tag(tag), at, length, bytes.data() + at};
    }
    void Put32(uint32_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }

    std::vector<uint8_t> bytes;
    int32_t page = -1;
    decltype(g_GameHeader.bytecodeVersion) versionWas{};
};
