// Fuzz target: the media files the game reads beside its data file, each
// through the built-in a script calls (FuzzDataGame.h's game loaded once). The
// first input byte picks the reader, the rest is the file: 0 a font file
// (font_add, then text drawn in it plain and as a distance field); 1 an Ogg
// Vorbis file (audio_create_stream, played for a few audio ticks); 2 the
// audio side file "audiogroup1.dat" (audio_group_load, its sounds decoded
// as the group loads); 3 the page file of the texture group "grp_pages"
// (texturegroup_load, the page decoded); 4 an image for sprite_add; 5 a
// clip for video_open (played for a few frames: drawn, sought, paused).
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FuzzDataGame.h"
#include "audio/Audio_Core.h"
#include "audio/Audio_Ogg.h"
#include "core/RValue.h"
#include "library/Async_Queue.h"
#include "platform/JobManager.h"
#include "render/Texture_LoadManager.h"
#include "runner/Run_Video.h"
#include "services/Function_Gif.h"
#include "text/Font_Class.h"

namespace {

enum : uint8_t {
    MEDIA_FONT,
    MEDIA_OGG,
    MEDIA_AUDIO_GROUP,
    MEDIA_TEXTURE_PAGE,
    MEDIA_SPRITE_IMAGE,
    MEDIA_VIDEO,
    MEDIA_KIND_COUNT
};

// The game stays loaded for the whole run; its file image with it.
void FuzzMedia_Start()
{
    static bool started = false;
    if (started) return;
    started = true;
    fuzzdata::Start();
    static std::vector<uint8_t> file = fuzzdata::File();
    fuzzdata::Load(file);
    // Pages are read and decoded by jobs; the workers stay to the end, as
    // the runner's do.
    g_pJobManager = new JobManager();
    g_pJobManager->Init(2);
    g_pJobManager->StartWorkers();
    OggPlayer_SetMainThreadPolling(true);
    // Before the tables themselves go at exit.
    atexit([] {
        g_TextureLoadManager.Clear();
        fuzzdata::Unload();
    });
}

// Calls a built-in by name through the table, as compiled code does; the
// result is released (a script error it raises is caught and dropped).
RValue FuzzMedia_Call(const char* name, std::vector<RValue> args)
{
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t index = Function_FindBuiltin(name);
    try {
        if (index >= 0) Builtin_Call(nullptr, nullptr, result, static_cast<int32_t>(args.size()), index, pointers.data());
    } catch (const ZBTXSException&) {
    }
    for (RValue& a : args) RValue_Release(&a);
    return result;
}

void FuzzMedia_CallAndDrop(const char* name, std::vector<RValue> args)
{
    RValue r = FuzzMedia_Call(name, std::move(args));
    RValue_Release(&r);
}

// A counted copy of a value (a reference taken for a second call).
RValue FuzzMedia_Copy(const RValue& v)
{
    RValue copy;
    RValue_InitUndefined(&copy);
    RValue_Assign(&copy, &v);
    return copy;
}

RValue FuzzMedia_Number(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue FuzzMedia_Text(const char* text)
{
    RValue v;
    RValue_InitString(&v, text);
    return v;
}

// A TrueType font of the target's own: glyphs for '0' to '2' (a box, a
// triangle, a box with a hole), their metrics, a kerning pair and a Unicode
// character map, in the tables FreeType needs to open the face.
struct FuzzMediaBigEndian {
    std::vector<uint8_t> b;
    void U8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v)
    {
        U8(v >> 8);
        U8(v);
    }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v);
    }
    void Words(std::initializer_list<int32_t> values)
    {
        for (int32_t v : values) U16(static_cast<uint32_t>(v));
    }
};

using FuzzMediaContour = std::vector<std::pair<int16_t, int16_t>>;

// A simple glyph: its box, the last point of each contour, no instructions,
// every point on the curve with 16-bit deltas.
std::vector<uint8_t> FuzzMedia_Glyph(const std::vector<FuzzMediaContour>& contours)
{
    FuzzMediaBigEndian w;
    int16_t x0 = INT16_MAX, y0 = INT16_MAX, x1 = INT16_MIN, y1 = INT16_MIN;
    for (const FuzzMediaContour& c : contours)
        for (auto [x, y] : c) {
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    w.Words({static_cast<int32_t>(contours.size()), x0, y0, x1, y1});
    uint32_t points = 0;
    for (const FuzzMediaContour& c : contours) w.U16((points += static_cast<uint32_t>(c.size())) - 1);
    w.U16(0);
    for (uint32_t i = 0; i < points; ++i) w.U8(1);
    for (int axis = 0; axis < 2; ++axis) {
        int16_t previous = 0;
        for (const FuzzMediaContour& c : contours)
            for (auto [x, y] : c) {
                const int16_t v = axis == 0 ? x : y;
                w.U16(static_cast<uint16_t>(v - previous));
                previous = v;
            }
    }
    while (w.b.size() % 4) w.U8(0);
    return w.b;
}

std::vector<uint8_t> FuzzMedia_TrueTypeFont()
{
    const std::vector<uint8_t> glyphs[] = {
        {},
        FuzzMedia_Glyph({{{100, 0}, {100, 700}, {500, 700}, {500, 0}}}),
        FuzzMedia_Glyph({{{50, 0}, {300, 700}, {550, 0}}}),
        FuzzMedia_Glyph({{{50, 0}, {50, 700}, {550, 700}, {550, 0}}, {{150, 100}, {450, 100}, {450, 600}, {150, 600}}}),
    };
    FuzzMediaBigEndian glyf, loca, head, hhea, maxp, hmtx, cmap, kern, post;
    for (const std::vector<uint8_t>& g : glyphs) {
        loca.U16(static_cast<uint32_t>(glyf.b.size() / 2));
        glyf.b.insert(glyf.b.end(), g.begin(), g.end());
    }
    loca.U16(static_cast<uint32_t>(glyf.b.size() / 2));
    // Version, revision, checksum adjustment, magic; flags, 1000 units an em,
    // two dates, the box, style, smallest size, direction, short offsets.
    head.U32(0x00010000);
    head.U32(0x00010000);
    head.U32(0);
    head.U32(0x5F0F3CF5);
    head.Words({0x000B, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 600, 700, 0, 8, 2, 0, 0});
    hhea.U32(0x00010000);
    hhea.Words({800, -200, 0, 600, 0, 0, 600, 1, 0, 0, 0, 0, 0, 0, 0, 4});
    maxp.U32(0x00010000);
    maxp.Words({4, 8, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 4; ++i) hmtx.Words({600, 50});
    // One Unicode subtable of format 4: '0' to '2' onto glyphs 1 to 3, then the end segment.
    cmap.Words({0, 1, 3, 1});
    cmap.U32(12);
    cmap.Words({4, 32, 0, 4, 4, 1, 0, 0x32, 0xFFFF, 0, 0x30, 0xFFFF, 1 - 0x30, 1, 0, 0});
    // One horizontal pair: '0' then '1' closer by 40 units.
    kern.Words({0, 1, 0, 20, 1, 1, 6, 0, 0, 1, 2, -40});
    post.U32(0x00030000);
    for (int i = 0; i < 7; ++i) post.U32(0);
    std::pair<const char*, std::vector<uint8_t>*> tables[] = {{"cmap", &cmap.b}, {"glyf", &glyf.b}, {"head", &head.b},
                                                              {"hhea", &hhea.b}, {"hmtx", &hmtx.b}, {"kern", &kern.b},
                                                              {"loca", &loca.b}, {"maxp", &maxp.b}, {"post", &post.b}};
    const uint32_t count = static_cast<uint32_t>(std::size(tables));
    FuzzMediaBigEndian font;
    font.U32(0x00010000);
    font.Words({static_cast<int32_t>(count), 128, 3, static_cast<int32_t>(count * 16 - 128)});
    uint32_t at = 12 + 16 * count;
    for (auto& [tag, body] : tables) {
        while (body->size() % 4) body->push_back(0);
        for (const char* c = tag; *c; ++c) font.U8(static_cast<uint8_t>(*c));
        uint32_t sum = 0;
        for (size_t i = 0; i < body->size(); i += 4)
            sum += uint32_t((*body)[i]) << 24 | uint32_t((*body)[i + 1]) << 16 | uint32_t((*body)[i + 2]) << 8 | (*body)[i + 3];
        font.U32(sum);
        font.U32(at);
        font.U32(static_cast<uint32_t>(body->size()));
        at += static_cast<uint32_t>(body->size());
    }
    for (auto& [tag, body] : tables) font.b.insert(font.b.end(), body->begin(), body->end());
    return font.b;
}

// A bitmap font in the BDF text form FreeType also reads: '0' and '1'.
const char kFuzzMediaBdfFont[] =
    "STARTFONT 2.1\nFONT -fuzz-fixed-medium-r-normal--8-80-75-75-c-60-iso10646-1\nSIZE 8 75 75\n"
    "FONTBOUNDINGBOX 6 8 0 -1\nSTARTPROPERTIES 3\nFONT_ASCENT 7\nFONT_DESCENT 1\nCHARSET_REGISTRY \"ISO10646\"\n"
    "ENDPROPERTIES\nCHARS 2\n"
    "STARTCHAR zero\nENCODING 48\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 6 8 0 -1\nBITMAP\n78\n84\n8C\n94\nA4\nC4\n78\n00\nENDCHAR\n"
    "STARTCHAR one\nENCODING 49\nSWIDTH 750 0\nDWIDTH 6 0\nBBX 6 8 0 -1\nBITMAP\n20\n60\n20\n20\n20\n20\n70\n00\nENDCHAR\n"
    "ENDFONT\n";

std::string FuzzMedia_SavePath(const char* name) { return fuzzdata::Folder() + "/save/" + name; }

void FuzzMedia_Font(const uint8_t* data, size_t size)
{
    fuzzdata::WriteFile(FuzzMedia_SavePath("fuzz.ttf"), data, size);
    RValue font = FuzzMedia_Call("font_add", {FuzzMedia_Text("fuzz.ttf"), FuzzMedia_Number(14), FuzzMedia_Number(0),
                                              FuzzMedia_Number(0), FuzzMedia_Number(32), FuzzMedia_Number(127)});
    FuzzMedia_CallAndDrop("draw_set_font", {FuzzMedia_Copy(font)});
    FuzzMedia_CallAndDrop("draw_text", {FuzzMedia_Number(0), FuzzMedia_Number(0), FuzzMedia_Text("0123 AWjg\xC3\xA9")});
    FuzzMedia_CallAndDrop("font_enable_sdf", {FuzzMedia_Copy(font), FuzzMedia_Number(1)});
    FuzzMedia_CallAndDrop("draw_text", {FuzzMedia_Number(0), FuzzMedia_Number(0), FuzzMedia_Text("Aa@")});
    FuzzMedia_CallAndDrop("draw_set_font", {FuzzMedia_Number(-1)});
    FuzzMedia_CallAndDrop("font_delete", {font});
}

void FuzzMedia_Ogg(const uint8_t* data, size_t size)
{
    fuzzdata::WriteFile(FuzzMedia_SavePath("fuzz.ogg"), data, size);
    RValue stream = FuzzMedia_Call("audio_create_stream", {FuzzMedia_Text("fuzz.ogg")});
    FuzzMedia_CallAndDrop("audio_sound_length", {FuzzMedia_Copy(stream)});
    RValue voice = FuzzMedia_Call("audio_play_sound", {FuzzMedia_Copy(stream), FuzzMedia_Number(1), FuzzMedia_Number(1)});
    for (int tick = 0; tick < 4; ++tick) Audio_Tick();
    FuzzMedia_CallAndDrop("audio_stop_sound", {voice});
    Audio_Tick();
    FuzzMedia_CallAndDrop("audio_destroy_stream", {stream});
    Audio_Tick();
    Audio_TakeEndedRecords();  // the frame's audio events, not sent on here
}

void FuzzMedia_AudioGroup(const uint8_t* data, size_t size)
{
    fuzzdata::WriteFile(fuzzdata::Folder() + "/bundle/audiogroup1.dat", data, size);
    FuzzMedia_CallAndDrop("audio_group_load", {FuzzMedia_Number(1)});
    // The group's sounds load on a thread of their own; the audio tick takes
    // the group in once it is done.
    for (int tick = 0; tick < 100000 && !Audio_GroupIsLoaded(1) && Audio_GetGroup(1) &&
                       Audio_GetGroup(1)->state == CAudioGroup::LOADING;
         ++tick) {
        Audio_Tick();
        std::this_thread::yield();
    }
    FuzzMedia_CallAndDrop("audio_group_unload", {FuzzMedia_Number(1)});
    Audio_Tick();
    while (Audio_NextLoadedGroup() >= 0) {
    }
}

// Runs the load manager until no request of the group and no job of it is left.
void FuzzMedia_SettleTextures()
{
    for (int step = 0; step < 100000 && (g_TextureLoadManager.FindGroupRequest(1, 0) >= 0 || g_TextureLoadJobs > 0);
         ++step) {
        g_TextureLoadManager.Update();
        std::this_thread::yield();
    }
}

void FuzzMedia_TexturePage(const uint8_t* data, size_t size)
{
    fuzzdata::WriteFile(fuzzdata::Folder() + "/bundle/pages/grp_pages_0.png", data, size);
    FuzzMedia_CallAndDrop("texturegroup_load", {FuzzMedia_Text("grp_pages"), FuzzMedia_Number(1)});
    FuzzMedia_SettleTextures();
    FuzzMedia_CallAndDrop("texturegroup_unload", {FuzzMedia_Text("grp_pages")});
    FuzzMedia_SettleTextures();
}

// The image as a sprite strip: one frame as it is, then two frames with the
// background colour taken out and smoothed edges.
void FuzzMedia_SpriteImage(const uint8_t* data, size_t size)
{
    fuzzdata::WriteFile(FuzzMedia_SavePath("fuzz_sprite.png"), data, size);
    for (const bool keyed : {false, true}) {
        RValue sprite = FuzzMedia_Call("sprite_add", {FuzzMedia_Text("fuzz_sprite.png"), FuzzMedia_Number(keyed ? 2 : 1),
                                                      FuzzMedia_Number(keyed), FuzzMedia_Number(keyed),
                                                      FuzzMedia_Number(1), FuzzMedia_Number(1)});
        if ((sprite.kind & KIND_MASK) == VALUE_REF) FuzzMedia_CallAndDrop("sprite_delete", {sprite});
        else RValue_Release(&sprite);
    }
}

// The frames a clip is played for at most; each runs the video's work and
// delivers its events.
constexpr int kFuzzMediaVideoFrames = 40;

// The clip played as a game would: drawn every frame, sought back to its
// start, paused and resumed, its volume set; then the player is reset (its
// thread stopped, its surface freed) whether it ended or not.
void FuzzMedia_Video(const uint8_t* data, size_t size)
{
    fuzzdata::WriteFile(FuzzMedia_SavePath("fuzz.video"), data, size);
    FuzzMedia_CallAndDrop("video_open", {FuzzMedia_Text("fuzz.video")});
    for (int frame = 0; frame < kFuzzMediaVideoFrames && Video_State() >= VIDEO_STARTING &&
                        Video_State() != VIDEO_FINISHED;
         ++frame) {
        if (frame == 3) FuzzMedia_CallAndDrop("video_seek_to", {FuzzMedia_Number(0)});
        if (frame == 5) FuzzMedia_CallAndDrop("video_pause", {});
        if (frame == 6) FuzzMedia_CallAndDrop("video_resume", {});
        if (frame == 7) FuzzMedia_CallAndDrop("video_set_volume", {FuzzMedia_Number(0.5)});
        FuzzMedia_CallAndDrop("video_draw", {});
        FuzzMedia_CallAndDrop("video_get_position", {});
        Video_Update();
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Video_Reset();
    Async_ClearRequests();
}

// A YUV4MPEG2 clip of three 4 x 4 pictures (4:2:0) at 1,000 a second: a
// light, a mid and a dark grey with some colour.
std::vector<uint8_t> FuzzMedia_Y4mClip()
{
    const std::string head = "YUV4MPEG2 W4 H4 F1000:1 Ip A1:1 C420jpeg\n";
    std::vector<uint8_t> clip(head.begin(), head.end());
    for (const uint8_t luma : {200, 120, 40}) {
        const std::string frame = "FRAME\n";
        clip.insert(clip.end(), frame.begin(), frame.end());
        clip.insert(clip.end(), 16, luma);
        clip.insert(clip.end(), 4, uint8_t{90});
        clip.insert(clip.end(), 4, uint8_t{170});
    }
    return clip;
}

// A two-frame GIF written by the engine's own encoder (gif_open, its frames,
// gif_save), read back.
std::vector<uint8_t> FuzzMedia_Gif()
{
    RValue gif = FuzzMedia_Call("gif_open", {FuzzMedia_Number(6), FuzzMedia_Number(4)});
    const int32_t index = static_cast<int32_t>(RValue_AsReal(&gif));
    std::vector<uint32_t> pixels(6 * 4);
    for (int32_t frame = 0; frame < 2; ++frame) {
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>((i + frame) * 0x203040);
        bool tooSmall = false;
        Gif_AddPixels(index, pixels.data(), 6, 4, 0, 0, 10, false, &tooSmall);
    }
    FuzzMedia_CallAndDrop("gif_save", {gif, FuzzMedia_Text("seed.gif")});
    std::vector<uint8_t> bytes;
    if (FILE* f = fopen(FuzzMedia_SavePath("seed.gif").c_str(), "rb")) {
        for (int c; (c = fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
        fclose(f);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMedia_Start();
    if (size < 1 || size > (1u << 20)) return 0;
    // An exact copy, so that a read past the end is caught.
    const std::vector<uint8_t> file(data + 1, data + size);
    const uint8_t* bytes = file.empty() ? nullptr : file.data();
    switch (data[0] % MEDIA_KIND_COUNT) {
    case MEDIA_FONT: FuzzMedia_Font(bytes, file.size()); break;
    case MEDIA_OGG: FuzzMedia_Ogg(bytes, file.size()); break;
    case MEDIA_AUDIO_GROUP: FuzzMedia_AudioGroup(bytes, file.size()); break;
    case MEDIA_TEXTURE_PAGE: FuzzMedia_TexturePage(bytes, file.size()); break;
    case MEDIA_VIDEO: FuzzMedia_Video(bytes, file.size()); break;
    default: FuzzMedia_SpriteImage(bytes, file.size()); break;
    }
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    auto add = [&seeds](uint8_t kind, const std::vector<uint8_t>& file) {
        std::vector<uint8_t> seed{kind};
        seed.insert(seed.end(), file.begin(), file.end());
        seeds.push_back(seed);
    };
    add(MEDIA_FONT, FuzzMedia_TrueTypeFont());
    add(MEDIA_FONT, std::vector<uint8_t>(kFuzzMediaBdfFont, kFuzzMediaBdfFont + sizeof kFuzzMediaBdfFont - 1));
    add(MEDIA_OGG, fuzzdata::SoundOgg());
    std::vector<uint8_t> group;
    Pack_WriteAudioGroupFile({fuzzdata::SoundWave(), fuzzdata::SoundOgg()}, group);
    add(MEDIA_AUDIO_GROUP, group);
    // The page in each kind a page file may hold, at the page's size.
    std::vector<uint8_t> pixels(4 * 4 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13);
    const std::vector<uint8_t> fioq = Pack_EncodeFioq(pixels.data(), 4, 4);
    add(MEDIA_TEXTURE_PAGE, fuzzdata::SidePageImage());
    add(MEDIA_TEXTURE_PAGE, fioq);
    add(MEDIA_TEXTURE_PAGE, Pack_Compress2zoq(fioq));
    add(MEDIA_TEXTURE_PAGE, Pack_RawImage(4, 4, 0, pixels));
    FuzzMedia_Start();
    add(MEDIA_SPRITE_IMAGE, MakePNG(4, 3, std::vector<uint32_t>(12, 0xFF20C040u)));
    const uint8_t grey = 90;
    add(MEDIA_SPRITE_IMAGE, MakeJPEG(8, 8, 1, &grey));
    add(MEDIA_SPRITE_IMAGE, FuzzMedia_Gif());
    // Clips: pictures alone, sound alone (wave and Vorbis).
    add(MEDIA_VIDEO, FuzzMedia_Y4mClip());
    add(MEDIA_VIDEO, fuzzdata::SoundWave());
    add(MEDIA_VIDEO, fuzzdata::SoundOgg());
    return seeds;
}
