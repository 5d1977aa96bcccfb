// A clip the game keeps as a list (an HLS playlist, a concat list) names
// further files: those are read only from the game's folder or its save area
// (".." parts and links followed), never from elsewhere on the disk, and a
// refused part says why on the console. A DASH manifest, whose parts FFmpeg
// opens past every check, is not played from a file or an address.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "LoopbackListen.h"
#include "VideoClipFiles.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Surface.h"

namespace {

using ds_test::Call;
using ds_test::V;

void Parts_Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string Parts_Playlist(const std::vector<std::string>& parts)
{
    std::string list = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (const std::string& part : parts) list += "#EXTINF:0.4,\n" + part + "\n";
    return list + "#EXT-X-ENDLIST\n";
}

std::string Parts_Manifest(const std::string& segment)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" mediaPresentationDuration=\"PT0.4S\" "
           "minBufferTime=\"PT1S\" profiles=\"urn:mpeg:dash:profile:full:2011\"><Period>"
           "<AdaptationSet mimeType=\"video/mp2t\"><Representation id=\"1\" bandwidth=\"100000\" width=\"32\" "
           "height=\"16\"><SegmentList duration=\"1\"><SegmentURL media=\"" +
           segment + "\"/></SegmentList></Representation></AdaptationSet></Period></MPD>\n";
}

// The parts' lumas and the red they show as on the surface (limited range in,
// full range out).
constexpr uint8_t kInsideLuma = 200, kOutsideLuma = 40;
constexpr int kInsideRed = (kInsideLuma - 16) * 255 / 219;
constexpr int kOutsideRed = (kOutsideLuma - 16) * 255 / 219;

class Check25Vid_LocalListParts : public VideoClipFilesTest {
protected:
    // As the runner sets them for a game of that folder.
    Check25Vid_LocalListParts()
        : VideoClipFilesTest("/tmp/ostrel_videoparts_XXXXXX", {.game = true, .save = true, .working = true})
    {
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(VideoClipFilesTest::SetUp());
        ASSERT_TRUE(VideoClipFiles_EncodeSegment(dir + "/save/inside.ts", kInsideLuma));
        ASSERT_TRUE(VideoClipFiles_EncodeSegment(dir + "/game/own.ts", kInsideLuma));
        ASSERT_TRUE(VideoClipFiles_EncodeSegment(dir + "/outside.ts", kOutsideLuma));
    }

    struct Played {
        bool started = false;
        bool ended = false;
        int pictures = 0;  // draws that showed a picture
        int insideRed = 0, outsideRed = 0;  // of those, the ones of each part
    };
    // Opens the name as a game does and draws it every frame until it has
    // ended or is gone, reading the surface's middle pixel at each draw.
    Played Play(const std::string& name)
    {
        Video_Reset();
        g_videoEvents.clear();
        capture.error.Clear();
        Played played;
        Call("video_open", {V(name.c_str())});
        for (int i = 0; i < 1000 && Video_State() >= 0 && Video_State() != VIDEO_FINISHED; ++i) {
            const V drawn = Call("video_draw");
            const int32_t surface = int32_t(drawn.v.pRefArray->items[1].val);
            if (surface >= 0 && Surface_Exists(surface)) {
                uint8_t* p = Surface_ReadPixels(surface, 16, 8, 1, 1);
                if (p && p[3] == 255) {
                    ++played.pictures;
                    if (std::abs(p[0] - kInsideRed) <= 6) ++played.insideRed;
                    if (std::abs(p[0] - kOutsideRed) <= 6) ++played.outsideRed;
                }
                MEM_FREE(p);
            }
            Video_Update();
            Http_ProcessResponses();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        played.started = Saw("video_start");
        played.ended = Saw("video_end");
        Video_Reset();
        return played;
    }
};

TEST_F(Check25Vid_LocalListParts, APlaylistPlaysItsPartsInsideTheFolders)
{
    const struct { const char* what; std::vector<std::string> parts; } cases[] = {
        {"a part beside it", {"inside.ts"}},
        {"a part of the game's folder by its full path", {dir + "/game/own.ts"}},
        {"a part by a file address in the save area", {"file://" + dir + "/save/inside.ts"}},
        {"a part reached through .. inside the save area", {"../save/inside.ts"}},
    };
    for (const auto& c : cases) {
        Parts_Write(dir + "/save/list.m3u8", Parts_Playlist(c.parts));
        const Played played = Play("list.m3u8");
        EXPECT_TRUE(played.started) << c.what << ": " << Errors();
        EXPECT_TRUE(played.ended) << c.what;
        EXPECT_GT(played.insideRed, 0) << c.what;
        EXPECT_EQ(played.insideRed, played.pictures) << c.what;
        EXPECT_EQ(Errors().find("not opened"), std::string::npos) << c.what << ": " << Errors();
    }
}

TEST_F(Check25Vid_LocalListParts, APlaylistInTheSaveAreaCannotReadAFileOutsideTheFolders)
{
    std::filesystem::create_symlink(dir + "/outside.ts", dir + "/save/link.ts");
    const std::string outside[] = {"../outside.ts", "../../../../../../../.." + dir + "/outside.ts",
                                   "file://" + dir + "/outside.ts", dir + "/outside.ts", "link.ts"};
    for (const std::string& part : outside) {
        // The part inside plays; the one after it is refused and never shown.
        Parts_Write(dir + "/save/list.m3u8", Parts_Playlist({"inside.ts", part}));
        const Played played = Play("list.m3u8");
        EXPECT_TRUE(played.started) << part << ": " << Errors();
        EXPECT_GT(played.insideRed, 0) << part;
        EXPECT_EQ(played.outsideRed, 0) << part;
        EXPECT_NE(Errors().find("outside the game's folder and its save area: not opened"), std::string::npos)
            << part << ": " << Errors();
        // A playlist of that part alone gives no picture at all.
        Parts_Write(dir + "/save/list.m3u8", Parts_Playlist({part}));
        const Played alone = Play("list.m3u8");
        EXPECT_EQ(alone.outsideRed, 0) << part;
        EXPECT_NE(Errors().find("not opened"), std::string::npos) << part << ": " << Errors();
    }
}

// With the sandbox switched off the game reads every path, and so does its
// playlist.
TEST_F(Check25Vid_LocalListParts, WithTheSandboxOffAPartOutsidePlays)
{
    Parts_Write(dir + "/save/list.m3u8", Parts_Playlist({dir + "/outside.ts"}));
    LoadSave_SetSandboxOff(true);
    const Played played = Play("list.m3u8");
    LoadSave_SetSandboxOff(false);
    EXPECT_TRUE(played.started) << Errors();
    EXPECT_GT(played.outsideRed, 0);
}

TEST_F(Check25Vid_LocalListParts, ListsWhosePartsCannotBeCheckedAreNotPlayedFromAFile)
{
    // A concat list naming a playlist of a file outside, and a DASH manifest
    // naming it straight away: FFmpeg would open those parts unchecked.
    Parts_Write(dir + "/save/inner.m3u8", Parts_Playlist({"../outside.ts"}));
    Parts_Write(dir + "/save/joined.txt", "ffconcat version 1.0\nfile inner.m3u8\n");
    Parts_Write(dir + "/save/joined2.txt", "ffconcat version 1.0\nfile inside.ts\n");
    Parts_Write(dir + "/save/stream.mpd", Parts_Manifest("file://" + dir + "/outside.ts"));
    for (const char* name : {"joined.txt", "joined2.txt", "stream.mpd"}) {
        const Played played = Play(name);
        EXPECT_FALSE(played.started) << name;
        EXPECT_EQ(played.pictures, 0) << name;
        EXPECT_NE(Errors().find("is not played from a file"), std::string::npos) << name << ": " << Errors();
        EXPECT_NE(Errors().find("Video player being freed"), std::string::npos) << name;
    }
}

TEST_F(Check25Vid_LocalListParts, AManifestFromAnAddressCannotReadALocalFile)
{
    const std::string manifest = Parts_Manifest("file://" + dir + "/outside.ts");
    LoopbackConnections server(2, [&](int c) {
        VideoClipFiles_ReadRequest(c);
        VideoClipFiles_Answer(c, "application/dash+xml", manifest);
    });
    const Played played = Play("http://127.0.0.1:" + std::to_string(server.Port()) + "/stream.mpd");
    EXPECT_FALSE(played.started);
    EXPECT_EQ(played.pictures, 0);
    EXPECT_NE(Errors().find("a DASH manifest is not played"), std::string::npos) << Errors();
}

}  // namespace
