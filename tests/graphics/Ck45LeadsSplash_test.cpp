// A splash.png whose header reads but whose image data is cut off is not shown
// at all: no white rectangle in place of the image.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Device_Support.h"
#include "platform/Paths.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Splash.h"
#include "render/PNG_Write.h"

namespace Ck45LeadsSplash {

// Reads a file whole; empty when it cannot.
std::string Ck45LeadsSplash_ReadAll(const std::string& path)
{
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.append(chunk, n);
    fclose(f);
    return bytes;
}

class Ck45LeadsSplashDisplay : public DisplayTest {
protected:
    std::string folder;

    void SetUp() override
    {
        DisplayTest::SetUp();
        char name[] = "/tmp/ostrel_ck45splash_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        Paths_SetGameFile((folder + "/data.win").c_str());
    }

    void TearDown() override
    {
        Splash_Draw(-1);
        Paths_SetGameFile(nullptr);
        unlink((folder + "/splash.png").c_str());
        unlink((folder + "/whole.png").c_str());
        rmdir(folder.c_str());
        DisplayTest::TearDown();
    }

    // One splash frame drawn as the start-up draws it, over black, read back.
    std::vector<uint32_t> DrawFrame()
    {
        EXPECT_TRUE(Start_Frame());
        GR_Batch_Flush();
        GR_Clear(0xFF000000u, 1.0f, 3);
        Splash_Draw(0);
        GR_D3D_FrameEnd();
        std::vector<uint32_t> pixels = ReadFrame();
        EXPECT_TRUE(End_Frame(true));
        Splash_Draw(-1);
        return pixels;
    }
};

TEST_F(Ck45LeadsSplashDisplay, ACutOffImageDrawsNothing)
{
    // A 64 x 64 image of noise, so that its compressed data is long enough to cut.
    std::vector<uint32_t> image(64 * 64);
    uint32_t seed = 12345;
    for (uint32_t& p : image) {
        seed = seed * 1664525u + 1013904223u;
        p = seed | 0xFF000000u;
    }
    const std::string whole = folder + "/whole.png";
    ASSERT_TRUE(PNG_WriteFile(whole.c_str(), reinterpret_cast<const uint8_t*>(image.data()), 64, 64));
    const std::string bytes = Ck45LeadsSplash_ReadAll(whole);
    ASSERT_GT(bytes.size(), 1000u);

    struct CutCase {
        const char* what;
        size_t keep;
    };
    const CutCase cases[] = {
        {"header only", 33},                 // signature and IHDR, no image data
        {"half the data", bytes.size() / 2},
    };
    for (const CutCase& c : cases) {
        FILE* f = fopen((folder + "/splash.png").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, c.keep, f);
        fclose(f);
        ASSERT_TRUE(Splash_Available()) << c.what;
        const int32_t framesBefore = Splash_FramesDrawn();
        const std::vector<uint32_t> frame = DrawFrame();
        ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
        int lit = 0;
        for (uint32_t p : frame)
            lit += p != PackRGBA(0, 0, 0);
        EXPECT_EQ(lit, 0) << c.what << ": the frame shows something in place of the image";
        EXPECT_EQ(Splash_FramesDrawn(), framesBefore) << c.what;
        EXPECT_NE(capture.error.m_text.find("splash.png"), std::string::npos) << c.what << ": " << capture.error.m_text;
        capture.error.m_text.clear();
    }
}

}  // namespace Ck45LeadsSplash
