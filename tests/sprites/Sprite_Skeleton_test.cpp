// Skeletal sprites: ".json" files beside the game through sprite_add and
// sprite_replace, page images and their checks, the memory loader of sprite
// records with preset pages, and the sprite-only questions.
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../skeleton/SkeletonFixtures.h"
#include "ConsoleCapture.h"
#include "HitFlashShader.h"
#include "Pack_ImageEncode.h"
#include "Pack_ShaderBlob.h"
#include "platform/LoadSave.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_UserShader.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Files.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sprites/Sprite_SkeletonRun.h"

namespace {

// Takes skeleton sprites from written files or memory records through loading to their lists, page
// textures and drawn pixels. The fixture makes a temporary folder and points the save folder at
// it. Tests write an atlas, a JSON text and a page image there, then load them by relative path
// with Sprite_AddFromFile. Drawing tests go on to clear the target, draw, flush the batch and read
// pixels or uniform bytes back. Several switches they set are global and outlive a test, so they
// are put back at its end.
class SkeletonSpriteTest : public RenderTest {
protected:
    ConsoleCapture capture;
    std::string dir;

    // The base set-up comes first and its tear-down last, so sprites with textures are made and
    // dropped between the two. A fatal failure here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        RenderTest::SetUp();
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/ostrel_skeleton_sprites_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dir = std::filesystem::canonical(made).string();
        // Makes both levels at once. The dot in the folder name is deliberate input: a split at
        // the first dot of a path would cut inside the folder.
        std::filesystem::create_directories(dir + "/save/art.v2");
        LoadSave_SetSaveFolder((dir + "/save").c_str());
        Sprite_Init();
    }
    // Resets the sprites before the base class tears down, then clears the save folder setting
    // before the folder itself is deleted.
    void TearDown() override
    {
        Sprite_Init();
        LoadSave_SetSaveFolder(nullptr);
        // The error_code overload reports a failed delete through ec instead of throwing out of
        // the tear-down.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        RenderTest::TearDown();
    }
    // The name is relative to the save folder, and its directory must exist already, since fopen
    // creates none. A failed assertion returns from this helper only; the calling test runs on.
    void Write(const std::string& name, const std::string& bytes)
    {
        FILE* f = fopen((dir + "/save/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    // A "RAW " image stating w x h and holding `pixels` pixels.
    static std::string Raw(int32_t w, int32_t h, size_t pixels)
    {
        // The header is 16 bytes: tag, width, height and four zero bytes. Raw(8, 4, 32) is thus 16
        // + 128 = 144 bytes. The pixel count is separate from w and h so that a caller can make an
        // image that states more than it holds, or append pixels of its own.
        std::string b = "RAW ";
        b.append(reinterpret_cast<const char*>(&w), 4);
        b.append(reinterpret_cast<const char*>(&h), 4);
        b.append(4, '\0');
        // With 0x7f in all four channels a pixel is mid grey at about half alpha, which the blend
        // test counts on.
        b.append(pixels * 4, '\x7f');
        return b;
    }
    // The fixture skeleton in a dotted folder, its page an 8 x 4 image (the atlas says 64 x 32).
    void WriteChain(size_t pagePixels = 32)
    {
        // The three files share one base name, as the load is given only the path of the JSON
        // file.
        Write("art.v2/chain.atlas", kSkelFixtureAtlas);
        Write("art.v2/chain.json", kSkelFixtureJson);
        Write("art.v2/chain.png", Raw(8, 4, pagePixels));
    }
};

}  // namespace

TEST(SkeletonSpritePath, SplitsBaseAndFolder)
{
    // Only the last dot after the last separator ends the base, so "x.y.json" gives "x.y" and
    // "art.v2/noext" keeps its whole name. Both slash kinds separate, and the folder keeps its
    // trailing one.
    struct Case {
        const char* path;
        const char* base;
        const char* folder;
    } cases[] = {
        {"art.v2/sub/hero.json", "hero", "art.v2/sub/"},
        {"hero.json", "hero", ""},  // no separator: an empty folder
        {"a\\b.c\\x.y.json", "x.y", "a\\b.c\\"},
        {"art.v2/noext", "noext", "art.v2/"},
    };
    for (const Case& c : cases) {
        std::string base, folder;
        Skeleton_SplitPath(c.path, &base, &folder);
        EXPECT_EQ(base, c.base) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
    }
}

TEST_F(SkeletonSpriteTest, SpriteAddReadsASkeletonBesideTheGame)
{
    WriteChain();
    const int32_t index = Sprite_AddFromFile("art.v2/chain.json", 1, false, false, false, 3, 4);
    ASSERT_GE(index, 0) << capture.error.Text();
    CSprite* sprite = Sprite_Data(index);
    EXPECT_EQ(sprite->m_kind, SPRITE_KIND_SKELETON);
    // A skeleton sprite has no stored list of images to count, so the count is the largest
    // int32_t.
    EXPECT_EQ(sprite->m_frameCount, INT32_MAX);
    // The setup pose shows the 16 x 16 head only (bounding boxes do not count).
    EXPECT_EQ(sprite->m_width, 16);
    EXPECT_EQ(sprite->m_height, 16);
    EXPECT_EQ(sprite->m_xOrigin, 3);
    CSkeletonSprite* skeleton = Sprite_GetSkeleton(sprite);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_TRUE(skeleton->IsValid());
    EXPECT_FALSE(skeleton->IsPremultiplied());
    EXPECT_EQ(skeleton->GetAtlasPageCount(), 1);
    EXPECT_GE(skeleton->GetAtlasPageTexture(0), 0);
    // The page takes the image's own size.
    EXPECT_EQ(skeleton->m_atlas->pages[0].width, 8);
    // The error stream also carries the loader's notes on a load that succeeded, so text in it
    // does not by itself mean failure. The page size printed is already that of the image, 8 x 4,
    // not the atlas text's 64 x 32.
    const std::string errors = capture.error.Text();
    EXPECT_NE(errors.find("First region name: head, x: 0, y: 0\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("First page name: chain.png, size: 8, 4\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Default skin name: default\n"), std::string::npos) << errors;

    EXPECT_EQ(skeleton->ListAnimations(), (std::vector<std::string>{"walk", "jump"}));
    EXPECT_EQ(skeleton->ListBones(), (std::vector<std::string>{"root", "b1", "b2"}));
    EXPECT_EQ(skeleton->ListSkins(), (std::vector<std::string>{"default", "alt"}));
    EXPECT_EQ(skeleton->ListSlots(), (std::vector<std::string>{"box", "face", "empty"}));
    // Entries come in the order of ListSlots: 1 is "face" and 2 is "empty". A slot that shows
    // nothing reports the text "(none)", not an empty string.
    const auto slots = skeleton->GetSlotData();
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[1].bone, "b2");
    EXPECT_EQ(slots[1].attachment, "head");
    EXPECT_EQ(slots[2].attachment, "(none)");
    // Lists the attachments known for the slot, not just the one showing: "head" is in the setup
    // pose, yet "eye" is there too. An unknown slot gives an empty list.
    EXPECT_EQ(skeleton->GetInfo("face"), (std::vector<std::string>{"eye", "head"}));
    EXPECT_TRUE(skeleton->GetInfo("nothing").empty());
}

TEST_F(SkeletonSpriteTest, PageImagesThatDoNotHoldTheirPixelsGiveNoTexture)
{
    WriteChain(31);  // one pixel short of 8 x 4
    // The page states 32 pixels (128 bytes) but holds 31 (124 bytes). That does not fail the load:
    // the sprite and its skeleton exist, and only the page's texture lookup answers -1.
    const int32_t index = Sprite_AddFromFile("art.v2/chain.json", 1, false, false, false, 0, 0);
    ASSERT_GE(index, 0);
    CSkeletonSprite* skeleton = Sprite_GetSkeleton(Sprite_Data(index));
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetAtlasPageTexture(0), -1);
}

TEST_F(SkeletonSpriteTest, JsonThatIsNoSkeletonIsReadAsAnImage)
{
    // Two ways to be no skeleton: valid JSON without bones, and a bone whose parent "q" is never
    // defined. Both fall through to the image reader, which cannot read them either, so the result
    // is -1.
    Write("notes.json", "{\"a\": 1}");
    Write("art.v2/broken.json", "{\"bones\": [{\"name\": \"r\"}, {\"name\": \"x\", \"parent\": \"q\"}]}");
    Write("art.v2/broken.atlas", kSkelFixtureAtlas);
    const int32_t before = Sprite_Count();
    EXPECT_EQ(Sprite_AddFromFile("notes.json", 1, false, false, false, 0, 0), -1);
    EXPECT_EQ(Sprite_AddFromFile("art.v2/broken.json", 1, false, false, false, 0, 0), -1);
    // The unchanged count shows that a failed add leaves no half-made sprite behind.
    EXPECT_EQ(Sprite_Count(), before);
    EXPECT_NE(std::string(capture.error.Text()).find("Error: parent of bone \"x\" is no earlier bone\n"), std::string::npos)
        << capture.error.Text();

    // sprite_replace: a skeleton over a bitmap sprite; a failed replace keeps the skeleton.
    WriteChain();
    // Sprite_Add is handed the raw pointer and the test never deletes it; from then on the sprite
    // is reached through its index.
    auto* bitmap = new CSprite();
    bitmap->SetBitmapFrames({SpriteBitmap(4, 4, 0xFFFFFFFFu)}, 0, 0);
    const int32_t index = Sprite_Add(bitmap);
    EXPECT_TRUE(Sprite_Replace(index, "art.v2/chain.json", 1, false, false, false, 0, 0));
    EXPECT_EQ(Sprite_Data(index)->m_kind, SPRITE_KIND_SKELETON);
    // Changing kind must also drop the bitmap's textures, or the sprite would hold the content of
    // both kinds.
    EXPECT_TRUE(Sprite_Data(index)->m_textures.empty());
    // The failed replace leaves the earlier skeleton in place, so new content has to be read
    // successfully before the old is given up.
    EXPECT_FALSE(Sprite_Replace(index, "notes.json", 1, false, false, false, 0, 0));
    EXPECT_NE(Sprite_GetSkeleton(Sprite_Data(index)), nullptr);
}

// A page image in the engine's own coding, plain or bzip2-compressed, is
// decoded as texture pages are: the page gets its texture and its size.
TEST_F(SkeletonSpriteTest, PageImagesInTheEnginesOwnCodingDecode)
{
    const std::vector<uint8_t> pixels(8 * 4 * 4, 0x7f);
    const std::vector<uint8_t> plain = Pack_EncodeFioq(pixels.data(), 8, 4);
    // The second image is the first one wrapped in compression, so both rounds must decode to the
    // same 8 x 4 page.
    for (const std::vector<uint8_t>& image : {plain, Pack_Compress2zoq(plain)}) {
        const std::string tag(reinterpret_cast<const char*>(image.data()), 4);
        SCOPED_TRACE(tag);
        // Drops the sprite of the round before, so the second round cannot pass on what the first
        // one loaded.
        Sprite_Init();
        WriteChain();
        // Must follow WriteChain, which writes a "RAW " image under the same name; opening with
        // "wb" replaces it.
        Write("art.v2/chain.png", std::string(reinterpret_cast<const char*>(image.data()), image.size()));
        const int32_t index = Sprite_AddFromFile("art.v2/chain.json", 1, false, false, false, 0, 0);
        ASSERT_GE(index, 0);
        CSkeletonSprite* skeleton = Sprite_GetSkeleton(Sprite_Data(index));
        ASSERT_NE(skeleton, nullptr);
        EXPECT_GE(skeleton->GetAtlasPageTexture(0), 0);
        EXPECT_EQ(skeleton->m_atlas->pages[0].width, 8);
        EXPECT_EQ(skeleton->m_atlas->pages[0].height, 4);
    }
}

TEST(SkeletonSpriteMemory, ScrambledTextsTakePresetPagesReusingTheLast)
{
    const std::string atlas =
        "one.png\nsize: 16, 16\nr1\n  xy: 0, 0\n  size: 4, 4\n\n"
        "two.png\nsize: 16, 16\nr2\n  xy: 0, 0\n  size: 4, 4\n\n"
        "three.png\nsize: 16, 16\nr3\n  xy: 0, 0\n  size: 4, 4\n";
    const std::string json = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "r3"}],
        "skins": {"default": {"s": {"r3": {"width": 4, "height": 4}}}}})";
    // The record is the JSON text directly followed by the atlas text, with no terminator between
    // them; the two lengths passed to the loader mark the border.
    std::vector<uint8_t> record(json.begin(), json.end());
    record.insert(record.end(), atlas.begin(), atlas.end());
    // Each text is scrambled on its own from its first byte, so the atlas part starts afresh at
    // offset json.size(). Passing true runs the routine in the scrambling direction.
    Skeleton_UnscrambleText(record.data(), json.size(), true);
    Skeleton_UnscrambleText(record.data() + json.size(), atlas.size(), true);
    // Proves the bytes really changed; otherwise a loader that did no unscrambling could pass as
    // well.
    EXPECT_NE(memcmp(record.data(), json.data(), 8), 0);

    // The entries are declared before the skeleton and so outlive it, which matters if its pages
    // keep pointing at them.
    TPageEntry first{}, second{};
    first.texturePage = 5;
    second.texturePage = 7;
    TPageEntry* entries[2] = {&first, &second};
    // Three values per page, of which the first two are width and height. They replace the atlas's
    // 16 x 16: page 1 becomes 32 wide, and so does page 2, which has no entry and reuses the last.
    const int32_t sizes[6] = {16, 16, 0, 32, 32, 0};
    CSkeletonSprite skeleton;
    ASSERT_TRUE(skeleton.LoadFromMemoryPages(record.data(), json.size(), atlas.size(), sizes, 2, entries))
        << skeleton.m_error;
    EXPECT_EQ(skeleton.GetAtlasPageCount(), 3);
    // Page 2 exists and shares the second entry, so it answers 7. Indices outside the three pages,
    // 5 and -1, fall back to page 0 and answer 5, not to the last page.
    struct Case {
        int32_t page, texture;
    } cases[] = {{0, 5}, {1, 7}, {2, 7}, {5, 5}, {-1, 5}};
    for (const Case& c : cases) EXPECT_EQ(skeleton.GetAtlasPageTexture(c.page), c.texture) << c.page;
    EXPECT_EQ(skeleton.m_atlas->pages[2].width, 32);
    // Once freed, the fallback to page 0 no longer applies: the lookup answers -1 and the lists
    // are empty.
    skeleton.Free();
    EXPECT_FALSE(skeleton.IsValid());
    EXPECT_EQ(skeleton.GetAtlasPageTexture(0), -1);
    EXPECT_TRUE(skeleton.ListSlots().empty());
}

// A 2 x 2 red region 10 right of the root, drawn at (16, 16): at angle 90 it
// ends 10 above the centre; a clipping triangle over its slot hides it.
TEST_F(SkeletonSpriteTest, DrawnTrianglesTurnAboutThePosition)
{
    std::string page = Raw(2, 2, 0);
    // Raw with no pixels leaves just the header, and four opaque red pixels are appended. The
    // explicit length 4 is needed because the literal holds zero bytes, where a plain C string
    // would end.
    for (int i = 0; i < 4; ++i) page += std::string("\xff\x00\x00\xff", 4);
    Write("dot.png", page);
    Write("dot.atlas", "dot.png\nsize: 2, 2\ndot\n  xy: 0, 0\n  size: 2, 2\n");
    // The clip slot comes before the drawn slot and names no attachment, so the setup pose clips
    // nothing until one is set by hand below.
    const char* json = R"({"bones": [{"name": "root"}],
        "slots": [{"name": "clip", "bone": "root"}, {"name": "s", "bone": "root", "attachment": "dot"}],
        "skins": {"default": {"s": {"dot": {"x": 10, "width": 2, "height": 2}},
                              "clip": {"c": {"type": "clipping", "vertexCount": 3, "vertices": [0, 0, 1, 0, 0, 1]}}}}})";
    Write("dot.json", json);
    const int32_t index = Sprite_AddFromFile("dot.json", 1, false, false, false, 0, 0);
    ASSERT_GE(index, 0) << capture.error.Text();
    CSprite* sprite = Sprite_Data(index);
    SetPixelProjection();
    // At angle 0 the centre is (16 + 10, 16) = (26, 16); at 90 it is (16, 16 - 10) = (16, 6). Each
    // row's second point is the other row's first, so a turn that is ignored or runs the wrong way
    // fails.
    struct Case {
        float angle;
        int x, y;       // a pixel the region covers
        int offX, offY; // where it would be unturned
    } cases[] = {{0, 26, 16, 16, 6}, {90, 16, 6, 26, 16}};
    for (const Case& c : cases) {
        GR_Clear(0xFF000000u, 1.0f, 3);
        sprite->Draw(0, 16, 16, 1, 1, c.angle, 0xFFFFFFu, 1);
        // Draws are batched, so the target holds the triangles only after the flush. Reading
        // earlier would see just the clear colour.
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Read(target);
        // The mask drops alpha. Red is the low byte of a pixel, hence 0x0000FF.
        EXPECT_EQ(p[size_t(c.y) * W + c.x] & 0xFFFFFFu, 0x0000FFu) << c.angle;
        EXPECT_EQ(p[size_t(c.offY) * W + c.offX] & 0xFFFFFFu, 0u) << c.angle;
    }
    // A clipping attachment shown in the slot before hides what lies outside its triangle.
    CSkeletonSprite* skeleton = Sprite_GetSkeleton(sprite);
    ASSERT_NE(skeleton, nullptr);
    // The y direction is a global setting, so it is set before the pose is built and switched back
    // at the end.
    Skel_SetYDown(true);
    // A separate pose lets the clip slot be changed without touching the sprite. It is built on
    // the skeleton's data, so it has to be freed while the sprite still exists.
    Skel* pose = Skel_Create(skeleton->m_data);
    pose->x = 16, pose->y = 16;
    pose->slots[0].attachment = Skel_GetAttachment(pose, 0, "c");
    ASSERT_NE(pose->slots[0].attachment, nullptr);
    // Position and attachments are set first, since the draw works from the world transforms
    // computed here.
    Skel_UpdateWorldTransform(pose);
    GR_Clear(0xFF000000u, 1.0f, 3);
    skeleton->DrawSkeleton(pose, 0xFFFFFFu, 1, 0, 16, 16);
    GR_Batch_Flush();
    // The same pixel was red at angle 0. The triangle reaches only one unit from the root at (16,
    // 16), so a region 10 away lies wholly outside it.
    EXPECT_EQ(Read(target)[size_t(16) * W + 26] & 0xFFFFFFu, 0u);
    Skel_Free(pose);
    Skel_SetYDown(false);
}

// Per-slot blend modes set the four blend states for each slot and put them
// back after the draw; switched off they are never touched.
TEST_F(SkeletonSpriteTest, BlendStatesComeBackAfterTheDraw)
{
    Write("dot.png", Raw(2, 2, 4));
    Write("dot.atlas", "dot.png\nsize: 2, 2\ndot\n  xy: 0, 0\n  size: 2, 2\n");
    Write("dot.json", R"({"bones": [{"name": "root"}],
        "slots": [{"name": "s", "bone": "root", "attachment": "dot", "blend": "additive"}],
        "skins": {"default": {"s": {"dot": {"width": 2, "height": 2}}}}})");
    const int32_t index = Sprite_AddFromFile("dot.json", 1, false, false, false, 0, 0);
    ASSERT_GE(index, 0) << capture.error.Text();
    CSkeletonSprite* skeleton = Sprite_GetSkeleton(Sprite_Data(index));
    ASSERT_NE(skeleton, nullptr);
    const int32_t states[4] = {6, 7, 34, 35};
    // Reads the manager's copy of the states, which is what must be equal before and after the
    // draw.
    auto current = [&] {
        std::vector<uint32_t> v;
        for (int32_t s : states) v.push_back(g_RenderStateManager.GetRenderState(s));
        return v;
    };
    // A half-transparent grey dot over red: normal blending gives about 191
    // red, the additive slot (source alpha, one) keeps 255. The manager's
    // states reach the device as the engine's draws hand them over.
    g_RenderStateManager.InitDefaults();
    GR_RenderState_InstallHooks();
    SetPixelProjection();
    for (bool on : {false, true}) {
        // The loop runs with the switch off first, then on, so the additive round comes second.
        g_SkeletonBlendModes = on;
        const std::vector<uint32_t> before = current();
        GR_Clear(0xFF0000FFu, 1.0f, 3);
        Sprite_Data(index)->Draw(0, 16, 16, 1, 1, 0, 0xFFFFFFu, 1);
        GR_Batch_Flush();
        EXPECT_EQ(current(), before) << on;
        // The dot has grey 127 and alpha 127/255, about 0.498. Normal blending gives 0.498 * 127 +
        // 0.502 * 255, about 191; additive gives 63 + 255, which clamps to 255.
        const uint32_t red = Read(target)[size_t(16) * W + 16] & 0xFF;
        if (on) EXPECT_EQ(red, 255u);
        else EXPECT_NEAR(double(red), 191, 3);
    }
    TestStates_Install();
    g_SkeletonBlendModes = false;
}

// A shader with the tint-black uniform gets (tint x dark colour, alpha) from
// each slot it draws, (0, 0, 0, alpha) for a slot without a dark colour, and
// only when the values change.
TEST_F(SkeletonSpriteTest, TintBlackReachesShadersThatTakeIt)
{
    // The two skeletons differ only in the slot's dark colour and in their file names, so a
    // difference in the uniform comes from that key alone.
    for (const char* name : {"plain", "dark"}) {
        const std::string base = name;
        Write(base + ".png", Raw(2, 2, 4));
        Write(base + ".atlas", base + ".png\nsize: 2, 2\ndot\n  xy: 0, 0\n  size: 2, 2\n");
        Write(base + ".json",
              std::string(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root",)") +
                  (base == "dark" ? R"("dark": "408020",)" : "") +
                  R"("attachment": "dot"}], "skins": {"default": {"s": {"dot": {"width": 2, "height": 2}}}}})");
    }
    const int32_t plain = Sprite_AddFromFile("plain.json", 1, false, false, false, 0, 0);
    const int32_t dark = Sprite_AddFromFile("dark.json", 1, false, false, false, 0, 0);
    ASSERT_GE(plain, 0) << capture.error.Text();
    ASSERT_GE(dark, 0) << capture.error.Text();

    const char pixel[] =
        "#version 330 core\n"
        "#pragma gpu_cbuffer(Tint, 1)\n"
        "#pragma gpu_texture(tx_BaseTexture, 0)\n"
        "layout(std140) uniform Tint {\n"
        "  vec4 tx_SpineTintBlackColour;\n"
        "} t;\n"
        "uniform sampler2D tx_BaseTexture;\n"
        "in vec4 v_colour;\n"
        "in vec2 v_uv;\n"
        "out vec4 SV_Target0;\n"
        "void main() {\n"
        "  vec4 c = texture(tx_BaseTexture, v_uv) * v_colour;\n"
        "  SV_Target0 = vec4(c.rgb + t.tx_SpineTintBlackColour.rgb, c.a);\n"
        "}\n";
    std::vector<uint8_t> vs, ps;
    std::string error;
    // The vertex stage is borrowed from the hit flash shader; the pixel stage's inputs v_colour
    // and v_uv must therefore match its outputs by name.
    ASSERT_TRUE(Pack_ShaderStageBlob(HitFlashShader().vertexSource, true, vs, &error)) << error;
    ASSERT_TRUE(Pack_ShaderStageBlob(pixel, false, ps, &error)) << error;
    CShader record;
    record.name = "sh_tint";
    // The record points into vs and ps without copying here, so both vectors must stay alive and
    // unchanged while it is in use.
    record.vertexBlob = vs.data();
    record.vertexBlobSize = uint32_t(vs.size());
    record.pixelBlob = ps.data();
    record.pixelBlobSize = uint32_t(ps.size());
    ASSERT_TRUE(Shader_Create(&record)) << (record.errorText ? record.errorText : "");
    const int32_t uniform = Shader_GetUniform(&record, "tx_SpineTintBlackColour");
    ASSERT_GE(uniform, 0);
    Shader_MakeCurrent(&record);
    SetPixelProjection();
    // Reads the bytes stored for the uniform, not pixels. The -1 fill appears in no expected
    // value, so a missing or short uniform cannot pass for a correct one.
    auto sent = [&] {
        int32_t size = 0;
        const uint8_t* bytes = GRShader_UniformBytes(record.shaderIndex, uniform, &size);
        std::vector<float> v(4, -1.0f);
        if (bytes && size >= 16) memcpy(v.data(), bytes, 16);
        return v;
    };
    // The dark colour 408020 is red 0x40, green 0x80, blue 0x20. Under the tint 0x00FF00 only
    // green survives, giving (0, 0x80 / 255, 0). The plain slot stays at zero whatever its tint,
    // and alpha is the draw's own.
    struct Case {
        int32_t sprite;
        uint32_t colour;  // 0x00BBGGRR
        float alpha;
        std::vector<float> expected;
    } cases[] = {
        {plain, 0x4080FFu, 0.5f, {0, 0, 0, 0.5f}},
        {dark, 0xFFFFFFu, 1, {0x40 / 255.0f, 0x80 / 255.0f, 0x20 / 255.0f, 1}},
        {dark, 0x00FF00u, 0.25f, {0, 0x80 / 255.0f, 0, 0.25f}},
    };
    for (const Case& c : cases) {
        Sprite_Data(c.sprite)->Draw(0, 16, 16, 1, 1, 0, c.colour, c.alpha);
        GR_Batch_Flush();
        const std::vector<float> v = sent();
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[size_t(i)], c.expected[size_t(i)], 1e-6) << c.sprite << " " << i;
    }
    // The same values are not sent again: a value set in between stays.
    const double mark[4] = {9, 9, 9, 9};
    // The last case already sent these values for the dark sprite. Overwriting the uniform
    // directly makes a repeat visible: the same draw must leave the nines standing.
    ASSERT_TRUE(Shader_SetUniformFArray(uniform, 4, mark));
    Sprite_Data(dark)->Draw(0, 16, 16, 1, 1, 0, 0x00FF00u, 0.25f);
    GR_Batch_Flush();
    EXPECT_EQ(sent(), (std::vector<float>{9, 9, 9, 9}));
    // Same tint and alpha, but without a dark colour green drops from 0x80 / 255 to 0. That one
    // change is enough for the values to be sent, which replaces the nines.
    Sprite_Data(plain)->Draw(0, 16, 16, 1, 1, 0, 0x00FF00u, 0.25f);
    GR_Batch_Flush();
    EXPECT_EQ(sent(), (std::vector<float>{0, 0, 0, 0.25f}));
    // Unset before the record is freed, because the record is a local and the current shader would
    // otherwise refer to it after its end.
    Shader_MakeCurrent(nullptr);
    Shader_FreeRecord(&record);
    GRShader_FreeAll();
}

// draw_skeleton_time poses the animation at a time in seconds: a red 2 x 2
// region its root carries 20 pixels right over one second.
TEST_F(SkeletonSpriteTest, TimedDrawsPoseTheAnimationAtThatTime)
{
    std::string page = Raw(2, 2, 0);
    for (int i = 0; i < 4; ++i) page += std::string("\xff\x00\x00\xff", 4);
    Write("move.png", page);
    Write("move.atlas", "move.png\nsize: 2, 2\ndot\n  xy: 0, 0\n  size: 2, 2\n");
    // The wanted animation is the second one, after "still", so a draw that ignored the name and
    // took the first would leave the region at column 16.
    Write("move.json", R"({"bones": [{"name": "root"}],
        "slots": [{"name": "s", "bone": "root", "attachment": "dot"}],
        "skins": {"default": {"s": {"dot": {"width": 2, "height": 2}}}},
        "animations": {"still": {},
                       "move": {"bones": {"root": {"translate": [{"time": 0, "x": 0}, {"time": 1, "x": 20}]}}}}})");
    const int32_t index = Sprite_AddFromFile("move.json", 1, false, false, false, 0, 0);
    ASSERT_GE(index, 0) << capture.error.Text();
    CSkeletonSprite* skeleton = Sprite_GetSkeleton(Sprite_Data(index));
    ASSERT_NE(skeleton, nullptr);
    // Supplies a rate of 30 frames per second through a global function pointer; the lambda
    // captures nothing, so it converts to one. It is set back to null at the end.
    g_pSkeletonGameFps = [] { return 30.0; };
    SetPixelProjection();
    // The root moves 20 pixels in one second, so 0.25 s gives 16 + 5 = 21 and 0.5 s gives 16 + 10
    // = 26.
    struct Case {
        float time;
        int x;  // the region's centre column
    } cases[] = {{0, 16}, {0.25f, 21}, {0.5f, 26}};
    for (const Case& c : cases) {
        GR_Clear(0xFF000000u, 1.0f, 3);
        SkeletonDraw_Time(skeleton, "move", "default", c.time, 16, 16, 1, 1, 0, 0xFFFFFFu, 1);
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Read(target);
        // Checks all three columns at each time: one must be red and the other two black. They lie
        // 5 apart and the region is 2 wide, so it cannot cover two of them.
        for (int x : {16, 21, 26})
            EXPECT_EQ(p[size_t(16) * W + size_t(x)] & 0xFFFFFFu, x == c.x ? 0x0000FFu : 0u) << c.time << " " << x;
    }
    g_pSkeletonGameFps = nullptr;
}
