// The game the data-file and side-file targets read: a small data file with a
// record of every kind the chunk readers know (written by the packer's
// writers), the engine brought up once per process without a window, and the
// load and unload of a file image as start-up and shut-down do them.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../skeleton/SkeletonFixtures.h"
#include "Gen_Vorbis.h"
#include "ImageFixtures.h"
#include "Pack_Game.h"
#include "VMAsm.h"
#include "animation/AnimCurve.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Sprite.h"
#include "animation/TimeLine.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_Interface.h"
#include "audio/Audio_Sound.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/Code_Patch.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Script.h"
#include "data/Code_Chunks.h"
#include "data/Header.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "particles/Function_Particle.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "render/Graphics_FreeTextures.h"
#include "render/Graphics_TextureTable.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "runner/Run_Extensions.h"
#include "runner/Run_Startup.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace fuzzdata {

struct QuietConsole : tagIConsole {
    void Output(const char*, ...) override {}
};

// The folder the game's side files are read from (its bundle) and written to
// (its save area): a fresh temporary folder of this process.
inline const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/ostrel_fuzz_XXXXXX";
        if (!mkdtemp(pattern)) {
            perror("fuzz target: no temporary folder");
            exit(1);
        }
        return std::string(pattern);
    }();
    return folder;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    if (FILE* f = fopen(path.c_str(), "wb")) {
        if (size) fwrite(data, 1, size, f);
        fclose(f);
    }
}

inline void WriteSideFiles();

// The engine as start-up leaves it before the data file is read, without a
// window or a GPU device, with the consoles quiet; once per process.
inline void Start()
{
    static bool started = false;
    if (started) return;
    started = true;
    static QuietConsole quiet;
    g_pErrorConsole = &quiet;
    g_pReleaseConsole = &quiet;
    g_pDebugConsole = &quiet;
    // Nothing the engine writes reaches the user's own data folder.
    setenv("XDG_DATA_HOME", Folder().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    LaunchSettings_Reset();
    g_RunState.launch.headless = true;
    g_RunState.launch.saveFolder = Folder() + "/save";
    Run_PreInit();
    mkdir((Folder() + "/bundle").c_str(), 0755);
    mkdir((Folder() + "/save").c_str(), 0755);
    LoadSave_SetBundleFolder((Folder() + "/bundle").c_str());
    LoadSave_SetSaveFolder((Folder() + "/save").c_str());
    Audio_SetOff(false);
    Run_StartModules();
    Audio_Startup();
    WriteSideFiles();
    atexit([] {
        Audio_Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
    });
}

// A code entry's bytecode: a call of the function reference and a read of the
// variable reference (each the first and only use of its name), then exit.
constexpr uint32_t kCallOperandAt = 12, kVariableUseAt = 20;
inline std::vector<uint8_t> EntryBytecode()
{
    VMAsm a;
    a.PushI(3);
    a.Call(0, 1);  // the id at kCallOperandAt
    a.PopZ(VMAsmTypes::V);
    a.PushVar(-1, 0);  // at kVariableUseAt
    a.PopZ(VMAsmTypes::V);
    a.Exit();
    return a.Bytes();
}

inline PackCurve Curve(const char* name)
{
    PackCurve c;
    if (name) c.name = name;
    PackCurveChannel linear;
    linear.name = "x";
    linear.points = {{0, 0}, {1, 4}};
    PackCurveChannel bezier;
    bezier.name = "y";
    bezier.type = 2;
    bezier.iterations = 4;
    bezier.points = {{0, 1, -0.1f, 0, 0.1f, 0}, {1, 2, -0.1f, 0, 0.1f, 0}};
    c.channels = {linear, bezier};
    return c;
}

inline PackSeqKeyframe Key(float frame, std::vector<PackSeqChannel> channels)
{
    PackSeqKeyframe k;
    k.frame = frame;
    k.channels = std::move(channels);
    return k;
}

inline PackSequence Sequence()
{
    PackSequence s;
    s.name = "seq_intro";
    s.loopMode = 1;
    s.length = 20;
    s.messages = {Key(2, {{0, {1, std::optional<std::string>("go")}, std::nullopt}})};
    s.moments = {Key(4, {{0, {3, std::optional<std::string>("on_four")}, std::nullopt}})};
    s.events = {{3, "no_such_function"}};
    PackSeqTrack real;
    real.model = "TXRealTrack";
    real.name = "x";
    real.interpolation = 1;
    real.curves = {Curve(nullptr), std::nullopt};
    real.keyframes = {Key(0, {{0, {2.5f, 0, -1}, std::nullopt}, {1, {1.0f, 1, -1}, Curve(nullptr)}})};
    PackSeqTrack text;
    text.model = "TXTextTrack";
    text.name = "t";
    text.keyframes = {Key(0, {{0, {std::optional<std::string>("hi"), 2, 0x0102, 3}, std::nullopt}})};
    PackSeqTrack flag;
    flag.model = "TXBoolTrack";
    flag.name = "b";
    flag.tags = {{0, "x"}, {1, ""}};
    flag.keyframes = {Key(0, {{0, {1}, std::nullopt}})};
    PackSeqTrack graphic;
    graphic.model = "TXGraphicTrack";
    graphic.name = "g";
    graphic.keyframes = {Key(0, {{0, {0}, std::nullopt}})};
    PackSeqTrack group;
    group.model = "TXGroupTrack";
    group.name = "grp";
    group.tracks = {real, text};
    s.tracks = {group, flag, graphic};
    return s;
}

inline std::vector<uint8_t> SoundOgg()
{
    std::vector<int16_t> pcm(600);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i % 40) * 800 - 16000);
    size_t size = 0;
    uint8_t* ogg = GenVorbis_Encode(pcm.data(), pcm.size(), 1, 8000, 0.1f, 1, &size);
    std::vector<uint8_t> out(ogg, ogg + (ogg ? size : 0));
    if (ogg) GenVorbis_Free(ogg);
    return out;
}

inline std::vector<uint8_t> SoundWave()
{
    std::vector<uint8_t> samples(64);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
    return Pack_WaveImage(1, 16, 8000, samples);
}

// Page 2's image: a small PNG in a file beside the game (group "grp_pages").
inline std::vector<uint8_t> SidePageImage() { return MakePNG(4, 4, std::vector<uint32_t>(16, 0xFF00FF00u)); }

inline PackGame Game()
{
    PackGame g;
    PackHeader& h = g.header;
    h.configName = "Fuzz";
    h.projectName = "FuzzData";
    h.displayName = "Fuzz Game";
    h.roomOrder = {0, 1};
    h.featureFlags = 4;
    g.options.constants = {{"@@SleepMargin", "2"}, {"@@DrawColour", "0xFF00FF"}, {"@@VersionMajor", "1"}, {"k", "v"}};

    // Code: every entry runs bytecode of its own (no compiled rows).
    const char* const entries[] = {"txs_Script_s", "txs_Object_obj_a_Create_0", "txs_Object_obj_a_Step_0",
                                   "txs_Timeline_tl_0", "txs_GlobalScript_g", "txs_Room_room_a_Create"};
    for (const char* name : entries) g.codeEntries.push_back({name, EntryBytecode(), 1, 0, 0, std::nullopt, 0});
    g.codeEntries.push_back({"txs_Script_s2", {}, 0, 1, 0, 0u, 8});  // inside entry 0's bytecode
    g.functions = {{"draw_sprite", 1, PackCodeAddress{0, kCallOperandAt}}, {"txs_Script_s", 0, std::nullopt}};
    g.codeLocals = {{"txs_Script_s", {"i", "j"}}};
    g.variables.globalCount = 1;
    g.variables.instanceCount = 1;
    g.variables.maxLocals = 2;
    g.variables.variables = {{"x", -1, 0, 1, PackCodeAddress{1, kVariableUseAt}},
                             {"score_g", -5, 100000, 0, std::nullopt}};
    g.scripts = {PackScript{"s", 0, false}, std::nullopt, PackScript{"s2", 6, true}};
    g.globalInitialisers = {4};
    g.gameEndCode = {0};
    g.features = {"gamepad"};
    g.stringConstants = {"hello"};

    // Pages: 0 a raw image, 1 a PNG, both in the file; 2 in a file beside it.
    PackTexturePage raw;
    raw.kind = PackImageKind::Raw;
    raw.image = Pack_RawImage(8, 8, 0, std::vector<uint8_t>(8 * 8 * 4, 0xC0));
    PackTexturePage png;
    png.kind = PackImageKind::Png;
    png.image = MakePNG(8, 8, std::vector<uint32_t>(64, 0xFF0000FFu));
    PackTexturePage side;
    side.external = true;
    side.width = side.height = 4;
    side.image = SidePageImage();
    g.texturePages = {raw, png, side};
    auto entry = [](int16_t x, int16_t y, int16_t w, int16_t hh, int16_t page) {
        return PackTPageEntry{x, y, w, hh, 0, 0, w, hh, w, hh, page};
    };
    g.texturePageEntries = {entry(0, 0, 4, 4, 0), entry(4, 0, 4, 4, 0), entry(0, 4, 8, 4, 0), entry(0, 0, 8, 8, 1),
                            entry(0, 0, 4, 4, 2)};
    g.textureGroups = {{"Default", {}, {}, 0, {0, 1}, {0, 1}, {0}, {0}},
                       {"grp_pages", std::string("pages"), std::string(".png"), 2, {2}, {}, {}, {}}};
    g.embeddedImages = {{"fallbacktexture", 3}};

    // Sprites: two bitmap frames with masks, a nine-slice and a sequence; a
    // skeleton over pages 0 and 1; a vector triangle.
    PackSprite bitmap;
    bitmap.name = "spr_ship";
    bitmap.width = bitmap.height = 4;
    bitmap.bboxRight = bitmap.bboxBottom = 3;
    bitmap.frames = {0u, 1u};
    bitmap.masks = {std::vector<uint8_t>(Pack_MaskSize(4, 4), 0xF0), std::vector<uint8_t>(Pack_MaskSize(4, 4), 0x60)};
    bitmap.nineSlice = PackNineSlice{1, 1, 1, 1, true, {0, 1, 2, 3, 4}};
    PackSequence own;
    own.length = 2;
    PackSeqTrack frames;
    frames.model = "TXSpriteFramesTrack";
    frames.name = "frames";
    frames.keyframes = {Key(0, {{0, {0}, std::nullopt}}), Key(1, {{0, {1}, std::nullopt}})};
    own.tracks = {frames};
    bitmap.sequence = own;
    PackSprite skeleton;
    skeleton.name = "spr_skeleton";
    skeleton.width = 16;
    skeleton.height = 8;
    skeleton.kind = 2;
    skeleton.frames = {2u};
    skeleton.skeleton = PackSkeleton{3, kSkelFixtureJson, kSkelFixtureAtlas, {{64, 32}}};
    PackSprite vector;
    vector.name = "spr_vector";
    vector.width = vector.height = 8;
    vector.kind = 1;
    PackVector v;
    PackVectorItem shape;
    shape.id = 1;
    shape.bounds[1] = 160;
    shape.bounds[3] = 160;
    PackVectorGroup fill;
    PackVectorFill solid;
    solid.colour = 0xFF0000FFu;
    fill.fills = {solid};
    PackVectorSubShape triangle;
    triangle.fillStyle = 0;
    triangle.fillPoints = {0, 0, 160, 0, 0, 160};
    triangle.fillTriangles = {0, 1, 2};
    fill.subShapes = {triangle};
    shape.groups = {fill};
    v.items = {shape};
    v.bounds[1] = v.bounds[3] = 160;
    PackVectorFrame frame;
    frame.objects = {PackVectorObject{}};
    v.frames = {frame};
    vector.vector = v;
    g.sprites = {bitmap, std::nullopt, skeleton, vector};

    PackTileSet tiles;
    tiles.tileWidth = tiles.tileHeight = 4;
    tiles.columns = 2;
    tiles.framesPerTile = 2;
    tiles.tileCount = 2;
    tiles.frameLength = 100000;
    tiles.frameTable = {0, 1, 1, 0};
    PackBackground background;
    background.name = "bg_tiles";
    background.pageEntry = 2u;
    background.tileSet = tiles;
    g.backgrounds = {background};

    PackFont font;
    font.name = "fnt_score";
    font.face = "Arcade";
    font.first = 48;
    font.last = 50;
    font.pageEntry = 3u;
    font.lineHeight = 4;
    font.glyphs = {{48, 0, 0, 2, 4, 3, 0, {{49, -1}}}, {49, 2, 0, 2, 4, 3, 0, {}}, {50, 4, 0, 2, 4, 3, 0, {}}};
    g.fonts = {font, std::nullopt};

    // Objects: a parent with events and a physics child with a polygon.
    PackObjectType a;
    a.name = "obj_a";
    a.sprite = 0;
    a.events = {{0, 0, 1}, {3, 0, 2}, {7, 4, 2}};
    PackObjectType b;
    b.name = "obj_b";
    b.parent = 0;
    b.mask = 0;
    b.usesPhysics = true;
    b.shape = 2;
    b.vertices = {{0, 0}, {4, 0}, {4, 4}};
    g.objects = {a, b, std::nullopt};

    PackTimeline timeline;
    timeline.name = "tl_wave";
    timeline.moments = {{0, 3}, {30, 3}};
    g.timelines = {timeline};
    g.curves = {Curve("curve_ease")};
    g.sequences = {Sequence(), std::nullopt};

    // Rooms: one of layers of every kind with views and instances, one of the
    // legacy form.
    PackRoom stage;
    stage.name = "room_a";
    stage.caption = "Stage";
    stage.width = 64;
    stage.height = 48;
    stage.creationCode = 5;
    stage.flags = 1;
    stage.version = 3;
    stage.instances = {{8, 8, 0, 100001, 1}, {16, 8, 1, 100002}};
    stage.views = {PackRoomView{}};
    stage.sequences = {0};
    PackLayer back;
    back.name = "Background";
    back.id = 1;
    back.type = 1;
    back.depth = 300;
    back.bgSprite = 0;
    back.bgHtiled = true;
    PackLayer instances;
    instances.name = "Instances";
    instances.id = 2;
    instances.type = 2;
    instances.instanceIds = {100001, 100002};
    PackLayer assets;
    assets.name = "Assets";
    assets.id = 3;
    assets.type = 3;
    assets.tiles = {{0, 0, 0, 0, 0, 4, 4, 0, 10000001}};
    assets.sprites = {{"spr_1", 0, 4, 4}};
    assets.sequences = {{"seq_1", 0, 8, 8}};
    assets.particles = {{"ps_1", 0, 12, 12}};
    PackLayer tilemap;
    tilemap.name = "Tiles";
    tilemap.id = 4;
    tilemap.type = 4;
    tilemap.tileset = 0;
    tilemap.tilemapWidth = 2;
    tilemap.tilemapHeight = 2;
    tilemap.cells = {1, 2, 0x80000001u, 0};
    PackLayer effect;
    effect.name = "Effect";
    effect.id = 5;
    effect.type = 6;
    effect.effectType = "_filter_tintfilter";
    effect.effectParams = {{0, "g_Amount", "0.5"}, {1, "g_Colour", "#FF0000FF"}, {2, "g_Texture", "spr_ship"}};
    stage.layers = {back, instances, assets, tilemap, effect};
    PackRoom legacy;
    legacy.name = "room_b";
    legacy.instances = {{0, 0, 0, 100003}};
    legacy.views = {PackRoomView{}, PackRoomView{}};
    g.rooms = {stage, legacy};

    PackPath path;
    path.name = "path_loop";
    path.kind = 1;
    path.closed = 1;
    path.points = {{0, 0, 100}, {10, 0, 50}, {10, 10, 100}};
    g.paths = {path, std::nullopt};

    // Sounds: a WAV and two Oggs in the file (one decoded as it loads), a WAV
    // and an Ogg in group 1's side file, one streamed from a file.
    PackSound wave{"snd_shot", "snd_shot", ".wav", PACK_SOUND_UNCOMPRESSED, 0.8f, 1.0f, 0, 0};
    PackSound ogg{"snd_boom", "snd_boom", ".ogg", PACK_SOUND_COMPRESSED, 1.0f, 1.0f, 0, 1};
    PackSound decoded{"snd_hit", "snd_hit", ".ogg", PACK_SOUND_DECODE_ON_LOAD, 1.0f, 1.0f, 0, 1};
    PackSound grouped{"snd_music", "snd_music", ".wav", PACK_SOUND_UNCOMPRESSED, 1.0f, 1.0f, 1, 0};
    PackSound groupedOgg{"snd_jingle", "snd_jingle", ".ogg", PACK_SOUND_DECODE_ON_LOAD, 1.0f, 1.0f, 1, 1};
    PackSound streamed{"snd_stream", "snd_stream.ogg", ".ogg", PACK_SOUND_STREAMED, 1.0f, 1.0f, 0, 0};
    g.sounds = {wave, ogg, decoded, grouped, groupedOgg, streamed, std::nullopt};
    g.audioGroups = {std::string("audiogroup_default"), std::string("grp_music")};
    g.audio = {SoundWave(), SoundOgg()};

    PackLanguages& languages = g.languages;
    languages.entries = {"title", "start"};
    languages.languages = {{"English", "GB", {"Ostrel", "Start"}}, {"Deutsch", "DE", {"Ostrel", "Los"}}};
    PackExtensionFile file{"helpers.zaz", "", "", 2, {{"ext_add", "ext_add", 1, 2, 2, {2, 2}}}};
    g.extensions = {{"ext", "Helpers", "1.0", "", {file}, {{"level", "MQ==", 1}}}};
    g.tags.names = {"enemy", "boss"};
    g.tags.assets = {{0, 0, {"enemy"}}, {1, 0, {"boss", "enemy"}}};

    PackParticleEmitter emitter;
    emitter.name = "emitter_stars";
    emitter.regionWidth = emitter.regionHeight = 8;
    emitter.sprite = 0;
    g.particleEmitters = {emitter};
    g.particleSystems = {{"ps_stars", 1, 2, 0, 0, {0}}};
    g.shaders = {{"sh_tint", 1,
                  "in vec3 in_Position;\nvoid main() { gl_Position = vec4(in_Position, 1.0); }\n",
                  "#pragma gpu_cbuffer(B, 0)\nlayout(std140) uniform B {\n  vec4 tint;\n} b;\nout vec4 c;\n"
                  "void main() { c = b.tint; }\n",
                  Pack_SpriteShaderAttributes()}};
    g.effects = {{"_filter_tintfilter",
                  R"({"name": "_filter_tintfilter", "type": "filter", "parameters": [)"
                  R"({"name": "g_Amount", "type": "float", "elements": 1, "default": 1},)"
                  R"({"name": "g_Colour", "type": "float", "elements": 4, "defaults": [1, 1, 1, 1]},)"
                  R"({"name": "g_Texture", "type": "sampler", "elements": 1, "options": "repeat"}]})"}};
    return g;
}

// The game's data file, written once.
inline const std::vector<uint8_t>& File()
{
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> bytes;
        Pack_WriteDataFile(Game(), bytes);
        return bytes;
    }();
    return file;
}

// The side files of the game: group 1's audio and page 2's image, in the bundle.
inline void WriteSideFiles()
{
    const PackGame g = Game();
    std::vector<uint8_t> group;
    Pack_WriteAudioGroupFile({SoundWave(), SoundOgg()}, group);
    WriteFile(Folder() + "/bundle/audiogroup1.dat", group.data(), group.size());
    Pack_WriteGroupPageFiles(Folder() + "/bundle", g.textureGroups, g.texturePages);
    const std::vector<uint8_t> stream = SoundOgg();
    WriteFile(Folder() + "/bundle/snd_stream.ogg", stream.data(), stream.size());
}

// Both passes over the file image and what start-up does with their tables
// before the game starts: the code entries checked against the link, the
// variables numbered and patched into the bytecode, the functions patched and
// bound, the sounds' data read. The image must stay until Unload.
inline bool LoadPasses(std::vector<uint8_t>& file)
{
    Form_ResetChunkLoaders();
    Run_RegisterChunkReaders();
    GR_Texture_RegisterChunkReaders();
    const uint8_t* data = file.empty() ? nullptr : file.data();
    const uint32_t size = static_cast<uint32_t>(file.size());
    g_WadFile = {data, size};
    if (!Code_Load(data, size) || !Code_LinkCheckCodeEntries(g_CodeEntries)) return false;
    std::vector<int32_t> ids;
    Code_Variable_SetBytecodeVersion(g_GameHeader.bytecodeVersion);
    Code_Variable_NumberChunk(g_Variables, g_GameHeader.newLayout, ids);
    if (!Code_PatchVariableRefs(g_Variables, ids, g_GameHeader.newLayout)) return false;
    if (!LoadGameData()) return false;
    Object_RebuildEventLists();
    Audio_PrepareSounds();
    return true;
}

// A load error that stops start-up is a script exception (the runner reports
// it as unhandled and ends): caught here, and the next input goes on.
inline bool Load(std::vector<uint8_t>& file)
{
    try {
        return LoadPasses(file);
    } catch (const ZBTXSException&) {
        return false;
    }
}

// Everything a load made, freed as shut-down frees it.
inline void Unload()
{
    Audio_FreeGroups();
    Audio_FreeSounds();
    Particle_FreeAll();
    Object_FreeEventLists();
    Object_FreeTable();
    Script_Free();
    Code_FreeEntries();
    Code_LinkFree();
    Code_Variable_Free();
    Sequence_FreeAll();
    SpriteSequence_FreeAll();
    AnimCurve_FreeAll();
    Text_Shutdown();
    GR_Texture_FreeAll();
    Run_ExtensionsShutdown();
    Function_Free();
    RunnerUnloadGame();
    GC_Collect();
}

}  // namespace fuzzdata
