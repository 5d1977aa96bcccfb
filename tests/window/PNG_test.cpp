/*
 * Checks PNG writing by round trip: RGBA bytes go out through write_png_file or PNG_WriteFile, and
 * ReadPNG decodes the file with libpng itself, so the comparison does not rest on the code under
 * test. The fixture makes a temporary folder the save area, and the captured error console tells a
 * quiet failure from a reported one. write_png_file applies the save area's name rules, while
 * PNG_WriteFile reaches a path such as /dev/full directly.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "platform/LoadSave.h"
#include "render/PNG_Write.h"

namespace {

// What ReadPNG found. ok turns true after the last row and the end of the file have been read, so
// the other fields count for nothing while it is false.
struct Decoded {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    std::vector<uint8_t> pixels;
};

// Decodes a PNG file with libpng (no transformations).
Decoded ReadPNG(const std::string& path) {
    Decoded d;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return d;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    // libpng reports a decoding error by jumping back here, where both the read state and the file
    // are released. rows is constructed above this point, so a jump does not leave its scope and
    // its destructor still runs.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        d.ok = false;
        return d;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    d.bitDepth = png_get_bit_depth(png, info);
    d.colourType = png_get_color_type(png, info);
    d.interlace = png_get_interlace_type(png, info);
    const size_t stride = png_get_rowbytes(png, info);
    d.pixels.resize(stride * d.height);
    rows.resize(d.height);
    // The row pointers lead into one packed buffer, so the result compares directly with the
    // source bytes. For 7x5 RGBA the stride is 28 and row 2 starts at byte 56. pixels must have
    // its final size before this, or the pointers would dangle.
    for (uint32_t i = 0; i < d.height; ++i) rows[i] = d.pixels.data() + stride * i;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    d.ok = true;
    return d;
}

// The temporary folder is the save area: names inside it stay as they are.
struct PNGWrite : testing::Test {
    ConsoleCapture consoles;
    std::string folder;
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char dir[] = "/tmp/ostrel_png_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = std::filesystem::canonical(dir).string();
        LoadSave_SetSaveFolder(folder.c_str());
    }
    void TearDown() override {
        LoadSave_SetSaveFolder(nullptr);
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

TEST_F(PNGWrite, WrittenPixelsReadBackUnchanged) {
    const int32_t w = 7, h = 5;  // odd sizes: rows have no padding
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 4));
    // 37 is odd, so any 256 bytes in a row differ, and these 140 (7 * 5 * 4) are all distinct: 11,
    // 48, 85, 122 and so on. A swapped channel or a shifted row therefore shows.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::string path = folder + "/a.png";
    ASSERT_TRUE(write_png_file(path.c_str(), pixels.data(), w, h)) << consoles.error.Text();
    EXPECT_STREQ(consoles.error.Text(), "");

    const Decoded d = ReadPNG(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 7u);
    EXPECT_EQ(d.height, 5u);
    EXPECT_EQ(d.bitDepth, 8);
    EXPECT_EQ(d.colourType, PNG_COLOR_TYPE_RGBA);
    EXPECT_EQ(d.interlace, PNG_INTERLACE_NONE);
    EXPECT_EQ(d.pixels, pixels);
}

TEST_F(PNGWrite, OnePixelImage) {
    const uint8_t pixel[4] = {0x12, 0x34, 0x56, 0x78};
    const std::string path = folder + "/one.png";
    ASSERT_TRUE(write_png_file(path.c_str(), pixel, 1, 1));
    const Decoded d = ReadPNG(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 1u);
    EXPECT_EQ(d.height, 1u);
    EXPECT_EQ(d.pixels, std::vector<uint8_t>(pixel, pixel + 4));
}

TEST_F(PNGWrite, UnopenableFilesFailQuietly) {
    const uint8_t pixel[4] = {1, 2, 3, 4};
    // PNG_WriteFile does not make missing folders, so this open fails. Through write_png_file a
    // folder would be made, as with shots/taken.png below.
    const std::string missing = folder + "/no/such/folder/x.png";
    EXPECT_FALSE(PNG_WriteFile(missing.c_str(), pixel, 1, 1));
    EXPECT_FALSE(write_png_file(folder.c_str(), pixel, 1, 1));  // a folder
    EXPECT_FALSE(write_png_file("", pixel, 1, 1));
    EXPECT_FALSE(write_png_file(nullptr, pixel, 1, 1));
    EXPECT_STREQ(consoles.error.Text(), "");
}

TEST_F(PNGWrite, FailedWritesAreReported) {
    // /dev/full opens, takes buffered bytes, and fails when they are written out.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // 16384 equal bytes compress to very little, so the error comes up when the buffered output is
    // flushed, after libpng has handed everything over.
    std::vector<uint8_t> pixels(64 * 64 * 4, 0x5A);
    EXPECT_FALSE(PNG_WriteFile("/dev/full", pixels.data(), 64, 64));
    EXPECT_NE(std::string(consoles.error.Text()).find("[write_png_file]"), std::string::npos);

    // An image bigger than the stdio buffer fails inside libpng's writes.
    consoles.error.Clear();
    std::vector<uint8_t> noisy(512 * 512 * 4);
    // Scrambles the index so that the data compresses badly: the bytes start 0, 187, 119. A
    // regular pattern could shrink enough to fit the buffer and miss this path.
    for (size_t i = 0; i < noisy.size(); ++i) noisy[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    EXPECT_FALSE(PNG_WriteFile("/dev/full", noisy.data(), 512, 512));
    EXPECT_NE(std::string(consoles.error.Text()).find("[write_png_file] Error during"), std::string::npos);
}

TEST_F(PNGWrite, BadSizesFailCleanly) {
    const uint8_t pixel[4] = {};
    const std::string path = folder + "/a.png";
    EXPECT_FALSE(write_png_file(path.c_str(), pixel, 0, 1));
    EXPECT_FALSE(write_png_file(path.c_str(), pixel, 1, -1));
    EXPECT_FALSE(write_png_file(path.c_str(), nullptr, 1, 1));
    // The console is not cleared between the three calls, so this shows that at least one of them
    // got as far as the header and reported it.
    EXPECT_NE(std::string(consoles.error.Text()).find("[write_png_file] Error during writing header"), std::string::npos);
}

// The screen, surface and sprite saves all write through write_png_file: a
// name is mapped into the save area (its folders made), and names that leave
// it are refused with the sandbox's line, whatever the current folder is.
TEST_F(PNGWrite, NamesAreMappedIntoTheSaveArea) {
    // Both are siblings whose names begin with the save folder's own path. A check that compared
    // text prefixes without a separator would take outside + "/abs.png" for a file inside.
    const std::string outside = folder + "-outside", scratch = folder + "-scratch";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(scratch);
    // A name can also leave the area without any "..", through a link that lies inside it.
    std::filesystem::create_directory_symlink(outside, folder + "/leak");
    // The process id keeps the name from matching a file that is already there or one from a
    // parallel run.
    const std::string probe = "ostrel_png_probe_" + std::to_string(getpid()) + ".png";
    const std::string refused[] = {"../" + probe, "/" + probe, outside + "/abs.png", "leak/through.png",
                                   "/dev/full"};
    const uint8_t pixel[4] = {9, 8, 7, 6};
    // "../" + probe means a different place for each working folder: the root from "/", and the
    // folder that holds scratch from scratch. Both places are looked at after the loop.
    for (const std::string& cwd : {std::string("/"), scratch}) {
        const std::string saved = std::filesystem::current_path().string();
        std::filesystem::current_path(cwd);
        for (const std::string& name : refused) {
            consoles.error.Clear();
            EXPECT_FALSE(write_png_file(name.c_str(), pixel, 1, 1)) << cwd << " : " << name;
            EXPECT_NE(std::string(consoles.error.Text()).find("Error! not allowing file operation"), std::string::npos)
                << cwd << " : " << name << "\n" << consoles.error.Text();
        }
        EXPECT_TRUE(write_png_file("shots/taken.png", pixel, 1, 1)) << consoles.error.Text();
        // The working folder belongs to the whole process, so it is put back before the ASSERT
        // below can leave the test.
        std::filesystem::current_path(saved);
        const Decoded d = ReadPNG(folder + "/shots/taken.png");
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.pixels, std::vector<uint8_t>(pixel, pixel + 4));
    }
    const std::string above = std::filesystem::path(scratch).parent_path() / probe;
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    EXPECT_FALSE(std::filesystem::exists("/" + probe));
    EXPECT_FALSE(std::filesystem::exists(above));
    std::error_code ec;
    // These lie outside the fixture's folder, so TearDown does not reach them. The probes are
    // included in case a refusal failed and left a file.
    for (const std::string& leftover : {"/" + probe, above, outside, scratch})
        std::filesystem::remove_all(leftover, ec);
}

}  // namespace
