/*
 * Turns the game's sources into a PackGame, drawing the sprites and making the sounds on the way.
 * PackGameData_Build starts from an empty game, fills in header, link rows, objects, scripts and
 * shaders itself, then runs the sprite, sound, room and particle steps. Sources refer to each
 * other by name and the result by index, so name maps are built before the records that need them.
 * Sprite and sound problems go to one error list, and the build succeeds when that list has not
 * grown. PackGameData_AddTestRoom extends a game that is already built.
 */
#include "Pack_GameData.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "Gen_Assets.h"
#include "Pack_Game.h"
#include "Pack_ImageEncode.h"
#include "Pack_Sources.h"
#include "Pack_TexturePlacement.h"

namespace {

// The pages the sprites share.
constexpr int32_t kGameDataPageSize = 2048;
// A sprite this wide or tall (the backgrounds, 640 wide) gets pages of its
// own: a page goes to the GPU whole once any frame on it is drawn, and a
// stage draws one background of the dozen. One marked shared (the playfield's
// frame, drawn between the sprites and the text every stage frame) goes on
// the shared pages all the same, so that a frame's draws change texture less.
constexpr int32_t kGameDataOwnPageSide = 512;
// Instances without a fixed id are numbered from here, room by room.
constexpr int32_t kGameDataFirstFreeId = 100100;

// Reads the same value on any host; four bytes must be there from at on. The top byte is cast
// before its shift because it would otherwise be shifted as a signed int.
uint32_t GameData_Le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Asset indices by name, for the tables that refer to objects and sprites.
struct GameDataIndices {
    std::map<std::string, int32_t> objects, sprites;
    explicit GameDataIndices(const PackSources& s)
    {
        for (const SourceObject& o : s.objects) objects[o.name] = o.index;
        for (const SourceSprite& sp : s.sprites) sprites[sp.name] = sp.index;
    }
    // An empty name means no reference and gives -1. Any other name has to be in the map already,
    // since [] adds a missing one with index 0.
    int32_t Sprite(const std::string& name) { return name.empty() ? -1 : sprites[name]; }
    int32_t Object(const std::string& name) { return name.empty() ? -1 : objects[name]; }
};

// 0xRRGGBB as written to the engine's 0xBBGGRR.
uint32_t GameData_Bgr(uint32_t rgb)
{
    // Red and blue change places and green stays: 0x112233 becomes 0x332211.
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

// Works in phases: draw and check all frames, place them on pages, encode the new pages, then make
// the sprite records. The frames of all sprites lie in one list, and firstFrame[i] tells where
// those of sprite i begin.
void GameData_Sprites(const PackSources& s, PackGame& g, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    std::vector<PackFrameImage> all;
    std::vector<size_t> firstFrame;
    for (const SourceSprite& sp : s.sprites) {
        std::vector<GenImage> images;
        std::string error;
        // Noted before anything can fail, so there is one start per sprite. Sprites of 3, 1 and 4
        // frames start at 0, 3 and 4.
        firstFrame.push_back(all.size());
        if (!Gen_DrawSprite(s.dir, sp.name, sp.width, sp.height, sp.frames, images, error)) {
            errors.push_back(PackSources_Message(sp.at, sp.name, error.empty() ? "its art cannot be drawn" : error));
            continue;
        }
        // The slices taken further down count on exactly sp.frames images for each sprite.
        if (static_cast<int32_t>(images.size()) != sp.frames) {
            errors.push_back(PackSources_Message(sp.at, sp.name, "drawn with " + std::to_string(images.size()) +
                                                                     " frames, not " + std::to_string(sp.frames)));
            continue;
        }
        for (GenImage& im : images) {
            if (im.width != sp.width || im.height != sp.height ||
                im.pixels.size() != static_cast<size_t>(im.width) * static_cast<size_t>(im.height)) {
                errors.push_back(PackSources_Message(sp.at, sp.name, "a frame was drawn at the wrong size"));
                break;
            }
            all.push_back({im.width, im.height, std::move(im.pixels)});
        }
    }
    // Checked only after every sprite has been tried, so one run reports all the bad art. Past
    // this point the list of frames has no gaps.
    if (errors.size() != before) return;
    std::string error;
    // Pages already in the game are left alone; only those from here on are encoded below.
    const size_t firstPage = g.texturePages.size();
    // The shared pages first, then each large sprite's own.
    std::vector<size_t> shared;
    std::vector<std::vector<size_t>> own;
    for (size_t i = 0; i < s.sprites.size(); ++i) {
        const SourceSprite& sp = s.sprites[i];
        const bool large = !sp.sharedPage && (sp.width >= kGameDataOwnPageSide || sp.height >= kGameDataOwnPageSide);
        // The reference is used within this pass only, as a later emplace_back may move the
        // vectors in own. A 640 wide sprite not marked shared opens a new group, a 64 by 64 one
        // joins the shared group.
        std::vector<size_t>& group = large ? own.emplace_back() : shared;
        for (int32_t f = 0; f < sp.frames; ++f) group.push_back(firstFrame[i] + static_cast<size_t>(f));
    }
    std::vector<uint32_t> entries(all.size(), 0);
    // Places one group and files each result under its frame's number: group {5, 6} placed as {10,
    // 11} sets entries[5] = 10 and entries[6] = 11. The frames are copied because the sprite
    // records need them again. Fewer results than frames mean failure.
    auto place = [&](const std::vector<size_t>& group) {
        std::vector<PackFrameImage> frames;
        for (size_t k : group) frames.push_back(all[k]);
        const std::vector<uint32_t> placed = Pack_PlaceFrames(g, frames, kGameDataPageSize, &error);
        for (size_t k = 0; k < placed.size(); ++k) entries[group[k]] = placed[k];
        return placed.size() == group.size();
    };
    bool placed = place(shared);
    // After a failure no further group is tried, so error keeps the reason of the first.
    for (const std::vector<size_t>& group : own) placed = placed && place(group);
    if (!placed) {
        errors.push_back(s.dir + "/sprites/sprites.txt: frames cannot be placed: " + error);
        return;
    }
    // The pages in the engine's compact image coding instead of raw pixels.
    for (size_t p = firstPage; p < g.texturePages.size(); ++p) {
        PackTexturePage& page = g.texturePages[p];
        // A placed page holds its width at byte 4, its height at byte 8 and its pixels from byte
        // 16. Both sizes are read before the encoded image replaces the raw one.
        const uint32_t w = GameData_Le32(page.image, 4), h = GameData_Le32(page.image, 8);
        std::vector<uint8_t> fioq = Pack_EncodeFioq(page.image.data() + 16, static_cast<uint16_t>(w),
                                                    static_cast<uint16_t>(h));
        page.kind = PackImageKind::Qoi;
        page.image = std::move(fioq);
    }
    g.sprites.clear();
    for (size_t i = 0; i < s.sprites.size(); ++i) {
        const SourceSprite& sp = s.sprites[i];
        const std::vector<PackFrameImage> frames(all.begin() + static_cast<ptrdiff_t>(firstFrame[i]),
                                                 all.begin() + static_cast<ptrdiff_t>(firstFrame[i] + sp.frames));
        const std::vector<uint32_t> mine(entries.begin() + static_cast<ptrdiff_t>(firstFrame[i]),
                                         entries.begin() + static_cast<ptrdiff_t>(firstFrame[i] + sp.frames));
        PackSprite out = Pack_SpriteFromPlacedFrames(sp.name, frames, mine, sp.originX, sp.originY,
                                                     sp.mask == SOURCE_MASK_PRECISE ? 1 : 0);
        out.playbackSpeed = sp.speed;
        out.playbackSpeedType = 0;
        // The box is centred and its right and bottom edges are inclusive: a box 10 wide in a
        // sprite 32 wide runs from 11 to 20. With an odd remainder the spare column falls on the
        // right. A width of 0 leaves the box as the call above set it.
        if (sp.boxWidth > 0) {
            out.bboxMode = 2;
            out.bboxLeft = (sp.width - sp.boxWidth) / 2;
            out.bboxRight = out.bboxLeft + sp.boxWidth - 1;
            out.bboxTop = (sp.height - sp.boxHeight) / 2;
            out.bboxBottom = out.bboxTop + sp.boxHeight - 1;
        }
        g.sprites.push_back(std::move(out));
    }
}

void GameData_Sounds(const PackSources& s, PackGame& g, std::vector<std::string>& errors,
                     std::vector<std::string>* warnings)
{
    g.audioGroups = {std::string("audiogroup_default")};
    for (const SourceSound& so : s.sounds) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!Gen_MakeSound(s.dir, so.name, so.kind, bytes, error)) {
            errors.push_back(PackSources_Message(so.at, so.name, error.empty() ? "cannot be made" : error));
            continue;
        }
        // Negative means the bytes are not a readable WAV image, 0 a WAV without one whole frame,
        // and anything above 0 its length.
        const double seconds = PackGameData_WaveSeconds(bytes);
        const bool wave = seconds >= 0;
        // Data that is not WAV passes with -1 as long as it has bytes; its length is unknown, so
        // the limits below do not apply to it.
        if (bytes.empty() || seconds == 0) {
            errors.push_back(PackSources_Message(so.at, so.name, "the sound is empty"));
            continue;
        }
        // The small tolerance lets a sound of just the permitted length pass despite rounding. Too
        // long fails the build, while too short is only a warning, given when the caller passed a
        // list for it.
        if (wave && so.maxSeconds > 0 && seconds > so.maxSeconds + 1e-9)
            errors.push_back(PackSources_Message(so.at, so.name, "too long: " + std::to_string(seconds) + " s, at most " +
                                                                     std::to_string(so.maxSeconds) + " s"));
        if (wave && so.minSeconds > 0 && seconds < so.minSeconds - 1e-9 && warnings)
            warnings->push_back(PackSources_Message(so.at, so.name, "too short: " + std::to_string(seconds) +
                                                                     " s, at least " + std::to_string(so.minSeconds) + " s"));
        PackSound out;
        out.name = so.name;
        // What was made decides the storage: a WAV image is kept whole.
        out.kind = wave ? PACK_SOUND_UNCOMPRESSED : PACK_SOUND_COMPRESSED;
        out.type = wave ? ".wav" : ".ogg";
        out.fileName = so.name + out.type;
        out.volume = so.gain;
        out.group = static_cast<uint32_t>(so.group);
        // Taken before the push, so it is the position the bytes are about to get. Sounds that
        // failed take no index.
        out.audioIndex = static_cast<uint32_t>(g.audio.size());
        g.audio.push_back(std::move(bytes));
        g.sounds.push_back(std::move(out));
    }
}

void GameData_Rooms(const PackSources& s, PackGame& g)
{
    int32_t nextId = kGameDataFirstFreeId, layerId = 0;
    // Starts at the first free number, so the header gets at least that even when no room has an
    // instance.
    uint32_t lastId = static_cast<uint32_t>(nextId);
    GameDataIndices index(s);
    // The numbering passes over every id a room fixes: two instances of one
    // id would be one instance to the runner.
    std::set<int32_t> fixedIds;
    // All rooms are read before any number is given out, because a later room may fix an id that
    // an earlier one would otherwise take. A fixedId of 0 means none.
    for (const SourceRoom& r : s.rooms)
        for (const SourceInstance& in : r.instances)
            if (in.fixedId != 0) fixedIds.insert(in.fixedId);
    for (const SourceRoom& r : s.rooms) {
        PackRoom room;
        room.name = r.name;
        room.width = r.width;
        room.height = r.height;
        room.speed = r.speed;
        room.colour = r.colour;
        room.flags = 1;  // views enabled
        room.version = 2;
        PackRoomView view;
        view.x = r.viewX, view.y = r.viewY, view.width = r.viewWidth, view.height = r.viewHeight;
        view.portX = r.portX, view.portY = r.portY, view.portWidth = r.portWidth, view.portHeight = r.portHeight;
        room.views = {view};
        for (const SourceLayer& l : r.layers) {
            PackLayer layer;
            layer.name = l.name;
            // The counter runs on from room to room, so no two layers of these rooms share an id.
            layer.id = ++layerId;
            layer.type = l.instances ? 2 : 1;
            layer.depth = l.depth;
            layer.vspeed = l.vspeed;
            if (!l.instances) {
                layer.bgSprite = index.Sprite(l.sprite);
                layer.bgHtiled = l.htiled;
                layer.bgVtiled = l.vtiled;
                layer.bgColour = 0xFFFFFFFFu;
            }
            room.layers.push_back(std::move(layer));
        }
        for (const SourceInstance& in : r.instances) {
            PackRoomInstance out;
            out.x = in.x;
            out.y = in.y;
            out.objectIndex = index.Object(in.object);
            // With 100100 and 100101 fixed somewhere, the first instance without an id gets 100102
            // and the next 100103.
            if (in.fixedId == 0)
                while (fixedIds.count(nextId)) ++nextId;
            out.id = in.fixedId != 0 ? in.fixedId : nextId++;
            // A fixed id may lie above the running number, so the highest is tracked apart from
            // nextId.
            lastId = std::max(lastId, static_cast<uint32_t>(out.id));
            // An instance names its layer, and the layer lists the instance's id; background
            // layers are passed over even if the name matches.
            for (PackLayer& l : room.layers)
                if (l.type == 2 && l.name == in.layer) l.instanceIds.push_back(out.id);
            room.instances.push_back(out);
        }
        g.rooms.push_back(std::move(room));
        g.header.roomOrder.push_back(static_cast<uint32_t>(r.index));
    }
    g.header.lastInstanceId = lastId;
}

void GameData_Particles(const PackSources& s, PackGame& g)
{
    for (const SourceParticleSystem& ps : s.particleSystems) {
        PackParticleSystem sys;
        sys.name = ps.name;
        sys.originX = ps.originX;
        sys.originY = ps.originY;
        sys.drawOrder = ps.newestFirst ? 1 : 0;
        sys.globalSpace = ps.globalSpace ? 1 : 0;
        for (const SourceEmitter& e : ps.emitters) {
            PackParticleEmitter out;
            out.name = e.name;
            out.mode = e.burst ? 1 : 0;
            out.number = e.number;
            out.regionX = e.regionX, out.regionY = e.regionY;
            out.regionWidth = e.regionWidth, out.regionHeight = e.regionHeight;
            out.shape = e.shape;
            out.sizeXMin = out.sizeYMin = e.sizeMin;
            out.sizeXMax = out.sizeYMax = e.sizeMax;
            // Clamped first so that the result fits 8 bits, then rounded by adding a half: 0.5
            // gives 128.
            const uint32_t alpha = static_cast<uint32_t>(std::clamp(e.alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
            // Every colour slot gets the same value, so a particle keeps its colour and alpha for
            // life.
            for (uint32_t& c : out.colours) c = alpha << 24 | GameData_Bgr(e.colour);
            out.speedMin = e.speedMin, out.speedMax = e.speedMax;
            out.dirMin = out.dirMax = e.direction;
            out.lifeMin = e.lifeMin, out.lifeMax = e.lifeMax;
            // Systems refer to emitters by their position in one list for the whole game: if
            // earlier systems added 3, this one's first emitter is number 3. The number must be
            // taken before the push.
            sys.emitters.push_back(static_cast<int32_t>(g.particleEmitters.size()));
            g.particleEmitters.push_back(out);
        }
        g.particleSystems.push_back(std::move(sys));
    }
}

}  // namespace

void PackGameData_AddTestRoom(PackGame& g)
{
    PackRoom room;
    room.name = "room_test_stage";
    room.width = 640;
    room.height = 360;
    room.flags = 1;
    room.version = 2;
    PackRoomView view;
    view.width = view.portWidth = 640;
    view.height = view.portHeight = 360;
    room.views = {view};
    // Layer ids go on from the highest in use: if that is 7, the five layers below get 8 to 12.
    int32_t layerId = 0;
    for (const std::optional<PackRoom>& r : g.rooms)
        if (r)
            for (const PackLayer& l : r->layers) layerId = std::max(layerId, l.id);
    const std::pair<const char*, int32_t> layers[] = {
        {"battlefield", 0}, {"enemiesover", 100}, {"enemies", 200}, {"shadow", 300}, {"enemiesunder", 450}};
    for (const auto& [name, depth] : layers) {
        PackLayer layer;
        layer.name = name;
        layer.id = ++layerId;
        layer.type = 2;
        layer.depth = depth;
        room.layers.push_back(std::move(layer));
    }
    // The size before the push is the new room's index. It goes to the end of the order, so the
    // game still starts in the room it started in before, if it had one.
    g.header.roomOrder.push_back(static_cast<uint32_t>(g.rooms.size()));
    g.rooms.push_back(std::move(room));
}

// Walks the RIFF chunks and divides the whole frames of the data by the rate. Gives -1 when the
// header, a chunk length or the format is unusable or there is no data chunk.
double PackGameData_WaveSeconds(const std::vector<uint8_t>& b)
{
    if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) != 0 || memcmp(b.data() + 8, "WAVE", 4) != 0) return -1;
    uint32_t rate = 0, frameBytes = 0, dataBytes = 0;
    bool data = false;
    // Goes on only while a full 8-byte chunk header is left; fewer bytes at the end are ignored.
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t length = GameData_Le32(b, at + 4);
        // The loop condition keeps this subtraction from going below zero. A chunk that claims
        // more than is left marks the image as cut off.
        if (length > b.size() - at - 8) return -1;
        // The 16 bytes asked for reach up to at + 23, the last byte read here.
        if (memcmp(b.data() + at, "fmt ", 4) == 0 && length >= 16) {
            const uint32_t channels = b[at + 10] | b[at + 11] << 8;
            const uint32_t bits = b[at + 22] | b[at + 23] << 8;
            rate = GameData_Le32(b, at + 12);
            // Bits are rounded up to whole bytes: 12-bit stereo takes 2 * 2 = 4 bytes a frame.
            frameBytes = channels * ((bits + 7) / 8);
        } else if (memcmp(b.data() + at, "data", 4) == 0) {
            dataBytes = length;
            data = true;
        }
        // Chunks start at even positions, so an odd length has a pad byte: length 5 moves on by 8
        // + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    if (!data || rate == 0 || frameBytes == 0) return -1;
    // The integer division drops a cut last frame: 176403 bytes at 4 a frame and 44100 Hz are
    // 44100 frames, exactly 1 second.
    return static_cast<double>(dataBytes / frameBytes) / rate;
}

bool PackGameData_Build(const PackSources& s, PackGame& g, std::vector<std::string>& errors,
                        std::vector<std::string>* warnings)
{
    // The caller's list may already hold errors, so success is judged by growth and not by
    // emptiness.
    const size_t before = errors.size();
    // Drops whatever the caller had in g, so additions such as the test room must come after the
    // build.
    g = PackGame{};
    const SourceOptions& o = s.options;
    g.header.projectName = o.name;
    g.header.displayName = o.name;
    g.header.gameSpeed = static_cast<float>(o.steps);
    g.header.windowWidth = static_cast<uint32_t>(o.windowWidth);
    g.header.windowHeight = static_cast<uint32_t>(o.windowHeight);
    g.header.windowFlags = 0x20 | (o.interpolate ? 0x8 : 0) | (o.keepAspect ? 0x10 : 0);  // cursor shown
    g.options.windowColour = o.windowColour;
    g.header.featureFlags |= 1ull << 2;                        // standard gamepads read
    if (o.pauseUnfocused) g.options.flags |= PackOption_FreezeWhenUnfocused;

    // Code entry i runs link row i; events, scripts and global scripts name their rows.
    std::map<std::string, int32_t> rowOf;
    for (const SourceLinkRow& row : s.link) {
        // The row's index is the size before the push. It becomes the code entry number, so rows
        // must not be reordered afterwards.
        rowOf[row.name] = static_cast<int32_t>(g.link.size());
        g.link.push_back({row.name});
    }
    GameDataIndices index(s);
    for (const SourceObject& ob : s.objects) {
        PackObjectType t;
        t.name = ob.name;
        t.sprite = index.Sprite(ob.sprite);
        t.mask = index.Sprite(ob.mask);
        t.parent = index.Object(ob.parent);
        t.visible = ob.visible;
        t.solid = ob.solid;
        t.persistent = ob.persistent;
        // The row's name is put together from object and event: object "Ball" with event "Step"
        // looks up "txs_Object_Ball_Step", which the link has to contain.
        for (const SourceEvent& e : ob.events)
            t.events.push_back({e.type, e.sub, rowOf["txs_Object_" + ob.name + "_" + e.name]});
        // Orders by type, then by sub: {3, 1}, {0, 0}, {3, 0} become {0, 0}, {3, 0}, {3, 1}.
        // Events equal in both keep their source order.
        std::stable_sort(t.events.begin(), t.events.end(), [](const PackObjectEvent& a, const PackObjectEvent& b) {
            return a.type != b.type ? a.type < b.type : a.sub < b.sub;
        });
        g.objects.push_back(std::move(t));
    }
    // Sized first because scripts are stored by slot and not in reading order; each slot must be
    // below the number of scripts.
    g.scripts.resize(s.scripts.size());
    for (const SourceScript& sc : s.scripts)
        g.scripts[static_cast<size_t>(sc.slot)] = PackScript{sc.name, static_cast<uint32_t>(rowOf["txs_Script_" + sc.name])};
    for (const SourceScript& sc : s.globals)
        g.globalInitialisers.push_back(static_cast<uint32_t>(rowOf["txs_GlobalScript_" + sc.name]));

    for (const SourceShader& sh : s.shaders)
        g.shaders.push_back({sh.name, 1, sh.vertex, sh.fragment, Pack_SpriteShaderAttributes()});

    // Sounds are made even when sprites failed, so one run reports the errors of both.
    GameData_Sprites(s, g, errors);
    GameData_Sounds(s, g, errors, warnings);
    GameData_Rooms(s, g);
    GameData_Particles(s, g);
    return errors.size() == before;
}
