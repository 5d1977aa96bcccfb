/*
 * Builds a room's layers from three sources: the game data, another room and a saved record. Data
 * and saves take the same two steps: records are first read whole into plain structs (DataLayer,
 * SavedLayer) and checked, and only then are layers and elements allocated and linked, so a
 * refused record leaves the room as it was. A copy walks the source's layers directly and gives
 * the new ones their own cells, blocks and background data. Building from the data raises
 * g_LastDataLayerId, which applying a save later reads to tell data layers from those made at run
 * time.
 */
#include "rooms/Layer_Data.h"

#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/IBuffer.h"
#include "core/SaveValues.h"
#include "core/VM_Trunc.h"
#include "data/Wad.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "rooms/Layer.h"

namespace {

// ---------------------------------------------------------------------------
// Layer records of the game data, read into plain records and checked
// before anything is built.

struct DataEffectEntry {
    // BuildEffectInfo treats 0 as a number, 1 as a colour and 2 as a text, and drops entries of
    // another type.
    int32_t type;
    // Kept beside the resolved name because BuildEffectInfo groups neighbouring entries by
    // comparing this offset, not the text.
    uint32_t nameOffset;
    const char* name;
    const char* value;
};

// The head every asset element record starts with (28 bytes): the name, the
// asset, the position, the scales and the colour (blend and alpha).
struct DataElementHead {
    const char* name;
    int32_t asset, x, y;
    float xscale, yscale;
    uint32_t colour;
};

// A sprite or sequence element record (44 bytes): the head, then how it
// plays: the speed, the speed's unit, where it starts (the image index or the
// head position) and the angle.
struct DataPlayingElement : DataElementHead {
    float speed;
    int32_t speedType;
    float position, angle;
};

// 32 bytes in the file: the 28-byte head, then the angle at offset 28.
struct DataParticles : DataElementHead {
    float angle;
};

// One layer record as read, before any room object exists. Which lists and grid fields are filled
// depends on the type; the others keep these defaults. The cells pointer goes straight into the
// file, not to a copy, so the record must not outlive the loaded data.
struct DataLayer {
    const char* name = nullptr;
    int32_t id = 0, type = 0, depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true, effectEnabled = true;
    const char* effectType = nullptr;
    std::vector<DataEffectEntry> effect;
    // The ten words are kept raw, since they mix flags, integers and two floats; BuildLayer gives
    // each its proper type.
    int32_t background[10] = {};
    std::vector<int32_t> instanceIds;
    std::vector<LegacyTileRecord> tiles;
    std::vector<DataPlayingElement> sprites;
    std::vector<DataPlayingElement> sequences;
    std::vector<DataParticles> particles;
    int32_t tileset = -1, width = 0, height = 0;
    const uint8_t* cells = nullptr;
};

// The largest layer id the data may give: 2^20 ids stay for the layers made
// while the game runs (and the sequence layers the rooms make as they load).
constexpr int32_t kDataLayerIdMax = INT32_MAX - (1 << 20);

// Reports and then returns false in every case, so a reader can fail with a single return
// statement. The attribute makes the compiler check the arguments against the format.
bool LayerDataError(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool LayerDataError(const char* format, ...)
{
    // vsnprintf cuts a longer message at 255 characters and still ends it with a null.
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    ErrorConsole_Output("Bad ROOM chunk: %s\n", text);
    return false;
}

// Reads layer records out of the file span. A method that returns bool has already printed its
// report when it gives false, so callers just pass the failure on. Counts are widened to 64 bits
// before they are multiplied, so a huge one cannot wrap into a small size.
struct LayerDataReader {
    WadSpan file = Wad_FileSpan();

    // Drops the result of the read, so a caller must check the range with Has, either before the
    // read or before it uses the value.
    template <typename T>
    T At(uint64_t at) const
    {
        T v{};
        file.Read(at, v);
        return v;
    }
    bool Text(uint32_t ref, const char*& out, const char* what) const
    {
        // A reference may succeed and still give null, so a caller that needs a text has to test
        // for it.
        if (Wad_String(ref, out)) return true;
        return LayerDataError("a layer's %s is not a string (reference %u)", what, ref);
    }
    // A list: u32 count, then count u32 offsets of records of recordSize bytes.
    // The asset lists of an assets layer read their count signed: one of 0
    // or less holds nothing.
    bool List(uint32_t at, uint32_t recordSize, std::vector<uint32_t>& out, const char* what,
              bool signedCount = false) const
    {
        // An offset of 0 means that the list is absent, which counts as an empty list and not as
        // an error.
        out.clear();
        if (at == 0) return true;
        uint32_t count = 0;
        if (!file.Read(at, count)) return LayerDataError("the %s list at %u leaves the file", what, at);
        // Must come before the range check: a signed count of -1 is 0xFFFFFFFF as unsigned and
        // would ask for 17179869180 bytes of offsets, so the list would be refused instead of
        // being empty.
        if (signedCount && static_cast<int32_t>(count) <= 0) return true;
        if (!file.Has(uint64_t(at) + 4, uint64_t(count) * 4))
            return LayerDataError("the %s list at %u leaves the file", what, at);
        if (static_cast<int32_t>(count) <= 0) return true;
        for (uint32_t i = 0; i < count; ++i) {
            const auto r = At<uint32_t>(uint64_t(at) + 4 + uint64_t(i) * 4);
            // Checking the whole record here lets the callers read fields inside recordSize
            // without further checks.
            if (!file.Has(r, recordSize)) return LayerDataError("a %s record at %u leaves the file", what, r);
            out.push_back(r);
        }
        return true;
    }

    // The asset element records of a list: each one's head, then its own
    // fields read by readOwn(record offset, element).
    template <typename Element, typename ReadOwn>
    bool Elements(uint32_t at, uint32_t recordSize, const char* what, const char* nameWhat, std::vector<Element>& out,
                  ReadOwn readOwn) const
    {
        // One bad record or name fails the whole list. readOwn may read only inside recordSize, as
        // List has checked no further than that.
        std::vector<uint32_t> records;
        if (!List(at, recordSize, records, what, true)) return false;
        for (uint32_t r : records) {
            Element e{};
            e.asset = At<int32_t>(r + 4);
            e.x = At<int32_t>(r + 8);
            e.y = At<int32_t>(r + 12);
            e.xscale = At<float>(r + 16);
            e.yscale = At<float>(r + 20);
            e.colour = At<uint32_t>(r + 24);
            readOwn(r, e);
            if (!Text(At<uint32_t>(r), e.name, nameWhat)) return false;
            out.push_back(e);
        }
        return true;
    }

    // Reads the fixed 48 bytes, the effect entries after them and then the part that depends on
    // the type. On failure l may be half filled and must be dropped, which Room_LoadLayersAt does
    // by returning before it builds anything.
    bool Layer(uint32_t at, DataLayer& l) const
    {
        if (!file.Has(at, 48)) return LayerDataError("the layer record at %u leaves the file", at);
        if (!Text(At<uint32_t>(at), l.name, "name")) return false;
        l.id = At<int32_t>(at + 4);
        // -1 is "no layer" wherever an instance names its layer.
        if (l.id < 0) return LayerDataError("layer id %d is negative", l.id);
        // Layers made while the game runs take the ids above the data's largest.
        if (l.id > kDataLayerIdMax)
            return LayerDataError("layer id %d leaves no ids for the layers made while the game runs", l.id);
        l.type = At<int32_t>(at + 8);
        l.depth = At<int32_t>(at + 12);
        l.x = At<float>(at + 16);
        l.y = At<float>(at + 20);
        l.hspeed = At<float>(at + 24);
        l.vspeed = At<float>(at + 28);
        l.visible = At<int32_t>(at + 32) != 0;
        l.effectEnabled = At<int32_t>(at + 36) != 0;
        const auto effectType = At<uint32_t>(at + 40);
        const auto entries = At<uint32_t>(at + 44);
        // Checked even when there is no effect type, because the part that follows starts after
        // the entries either way. A count of 357913942 needs 4294967304 bytes, which a 32-bit
        // product would wrap to 8.
        if (!file.Has(uint64_t(at) + 48, uint64_t(entries) * 12))
            return LayerDataError("the effect parameters of layer %d leave the file", l.id);
        if (effectType != 0) {
            if (!Text(effectType, l.effectType, "effect type")) return false;
            // An empty text keeps the effect alive: BuildLayer makes the effect info only when
            // this pointer is set.
            if (l.effectType == nullptr) l.effectType = "";
            for (uint32_t e = 0; e < entries; ++e) {
                const uint64_t p = uint64_t(at) + 48 + uint64_t(e) * 12;
                DataEffectEntry entry{At<int32_t>(p), At<uint32_t>(p + 4), nullptr, nullptr};
                if (!Text(entry.nameOffset, entry.name, "effect parameter name")) return false;
                if (!Text(At<uint32_t>(p + 8), entry.value, "effect parameter value")) return false;
                l.effect.push_back(entry);
            }
        }
        // A record at 1000 with 2 effect entries has its type's own part at 1000 + 48 + 24 = 1072.
        const uint64_t data = uint64_t(at) + 48 + uint64_t(entries) * 12;
        std::vector<uint32_t> records;
        switch (l.type) {
        case 1:
            if (!file.Has(data, 40)) return LayerDataError("the background of layer %d leaves the file", l.id);
            for (int32_t k = 0; k < 10; ++k) l.background[k] = At<int32_t>(data + uint64_t(k) * 4);
            break;
        case 2: {
            // The count is read ahead of its range check but not used until the test below has
            // shown that its four bytes lie in the file.
            const auto count = At<int32_t>(data);
            if (!file.Has(data, 4) || count < 0 || !file.Has(data + 4, uint64_t(count) * 4))
                return LayerDataError("the instance list of layer %d leaves the file", l.id);
            for (int32_t k = 0; k < count; ++k) l.instanceIds.push_back(At<int32_t>(data + 4 + uint64_t(k) * 4));
            break;
        }
        case 3: {
            if (!file.Has(data, 16)) return LayerDataError("the asset lists of layer %d leave the file", l.id);
            // The part of an assets layer is four list offsets: legacy tiles, sprites, sequences
            // and particle systems. Each may be 0 for none.
            if (!List(At<uint32_t>(data), 48, records, "legacy tile", true)) return false;
            for (uint32_t r : records) {
                LegacyTileRecord t;
                // Copied with memcpy because nothing here makes sure that the offset suits the
                // struct's alignment.
                memcpy(&t, file.data + r, sizeof t);
                l.tiles.push_back(t);
            }
            // Sprites and sequences share this layout; they differ only in the element that
            // BuildLayer makes of them.
            const auto playing = [this](uint32_t r, DataPlayingElement& s) {
                s.speed = At<float>(r + 28);
                s.speedType = At<int32_t>(r + 32);
                s.position = At<float>(r + 36);
                s.angle = At<float>(r + 40);
            };
            if (!Elements(At<uint32_t>(data + 4), 44, "sprite", "sprite name", l.sprites, playing)) return false;
            if (!Elements(At<uint32_t>(data + 8), 44, "sequence", "sequence name", l.sequences, playing)) return false;
            if (!Elements(At<uint32_t>(data + 12), 32, "particle system", "particle system name", l.particles,
                          [this](uint32_t r, DataParticles& s) { s.angle = At<float>(r + 28); }))
                return false;
            break;
        }
        case 4: {
            if (!file.Has(data, 12)) return LayerDataError("the tilemap of layer %d leaves the file", l.id);
            l.tileset = At<int32_t>(data);
            l.width = At<int32_t>(data + 4);
            l.height = At<int32_t>(data + 8);
            // Without a tileset the size is left unchecked and cells stays null, which is fine
            // only because BuildLayer makes no element in that case.
            if (l.tileset < 0) break;
            // A negative side is refused before it is widened. The largest size left, 2147483647
            // on each side, times 4 is still just below 2^64, so the product cannot wrap.
            if (l.width < 0 || l.height < 0 ||
                !file.Has(data + 12, uint64_t(uint32_t(l.width)) * uint64_t(uint32_t(l.height)) * 4))
                return LayerDataError("the tilemap of layer %d (%d x %d cells) leaves the file", l.id, l.width,
                                      l.height);
            l.cells = file.data + data + 12;
            break;
        }
        default: break;
        }
        return true;
    }
};

// The alpha is the top byte: 0x80FFFFFF gives 128 / 255, about 0.5.
float ColourAlpha(uint32_t colour) { return static_cast<float>(colour >> 24) / 255.0f; }

// A float from a parameter's text, as a string converts to a number (0 when none).
float EffectFloat(const char* text)
{
    while (*text == ' ' || *text == '\t') ++text;
    // from_chars skips no blanks itself, hence the loop above. It leaves v at 0 when the text
    // holds no number or one out of range, and stops at the first character that does not fit, so
    // "1.5px" gives 1.5.
    double v = 0;
    std::from_chars(text, text + strlen(text), v);
    return static_cast<float>(v);
}

// Grows the parameter's array by count values. Calls for one parameter must all use the same
// width, since the size of the old part is worked out as width * p.count; BuildEffectInfo keeps to
// this by leaving out entries of the other kind. A number followed by a colour gives a count of 1
// and then 5.
void AppendValues(CLayerEffectParam& p, const void* values, int32_t count, size_t width)
{
    auto* grown = static_cast<uint8_t*>(MEM_ALLOC(width * static_cast<size_t>(p.count + count)));
    if (p.values) memcpy(grown, p.values, width * static_cast<size_t>(p.count));
    memcpy(grown + width * static_cast<size_t>(p.count), values, width * static_cast<size_t>(count));
    // The old block goes only after its values have been copied into the new one.
    MEM_FREE(p.values);
    p.values = grown;
    p.count += count;
}

// The effect definition of a layer record (entries without a value, with a
// ".png" or ".jpg" texture, of an unknown type or of a kind other than their
// parameter's first entry are left out).
CLayerEffectInfo* BuildEffectInfo(const DataLayer& l)
{
    auto* info = new CLayerEffectInfo();
    info->type = String_Duplicate(l.effectType);
    // The entries that do not count are taken out first, so that one of them standing between two
    // entries of the same name does not split the parameter in two.
    std::vector<const DataEffectEntry*> counting;
    for (const DataEffectEntry& e : l.effect) {
        if (e.value == nullptr || e.type < 0 || e.type > 2) continue;
        if (strstr(e.value, ".png") || strstr(e.value, ".jpg")) continue;
        counting.push_back(&e);
    }
    std::vector<CLayerEffectParam> params;
    for (size_t k = 0; k < counting.size(); ++k) {
        const DataEffectEntry& e = *counting[k];
        // A change of name offset opens a new parameter. Only neighbours are compared, so the
        // offsets A, A, B, A give three parameters, the last one with A's name again.
        if (k == 0 || counting[k - 1]->nameOffset != e.nameOffset) {
            CLayerEffectParam p;
            p.name = String_Duplicate(e.name ? e.name : "");
            // Kind 4 holds char pointers and kind 1 holds floats; the first entry under the name
            // decides which.
            p.kind = e.type == 2 ? 4 : 1;
            params.push_back(p);
        }
        // Valid only until the next push_back, which may move the vector's elements, so it is
        // taken afresh in each round.
        CLayerEffectParam& p = params.back();
        // A parameter holds numbers or texts: an entry of the other kind
        // under the same name is left out.
        if ((e.type == 2) != (p.kind == 4)) continue;
        if (e.type == 0) {
            const float v = EffectFloat(e.value);
            AppendValues(p, &v, 1, 4);
        } else if (e.type == 1) {
            float rgba[4] = {0, 0, 0, 0};
            if (e.value[0] == '#') {
                // "0x" and the digits, cut to the 16-byte buffer the text is formatted into.
                char digits[16];
                // At most 13 characters fit after the "0x", and the cast below keeps the low 32
                // bits. The lowest byte comes out first: "#80FF0040" gives about 0.25, 0, 1 and
                // 0.5. A text without the '#' stays at four zeros.
                snprintf(digits, sizeof digits, "0x%s", e.value + 1);
                const auto v = static_cast<uint32_t>(strtoull(digits, nullptr, 16));
                for (int32_t c = 0; c < 4; ++c) rgba[c] = static_cast<float>((v >> (8 * c)) & 0xFF) / 255.0f;
            }
            AppendValues(p, rgba, 4, 4);
        } else {
            // Only the pointer goes into the array, so the duplicate now belongs to the parameter
            // and must not be freed here.
            char* text = String_Duplicate(e.value);
            AppendValues(p, &text, 1, sizeof(char*));
        }
    }
    info->paramCount = static_cast<int32_t>(params.size());
    // An effect with no usable entries has a count of 0 and a null array.
    info->params = params.empty() ? nullptr : new CLayerEffectParam[params.size()];
    for (size_t k = 0; k < params.size(); ++k) info->params[k] = params[k];
    return info;
}

// Cells inside the data file are used in place when aligned; otherwise copied.
uint32_t* DataCells(const uint8_t* cells, int32_t width, int32_t height)
{
    // Cells used in place are the game data itself, and the cast removes the const, so a write
    // through this pointer would change the loaded data.
    if (reinterpret_cast<uintptr_t>(cells) % alignof(uint32_t) == 0)
        return reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(cells));
    const size_t bytes = size_t(uint32_t(width)) * size_t(uint32_t(height)) * 4;
    // An empty grid still asks for 4 bytes, so that the allocation is never one of size 0.
    auto* copy = static_cast<uint32_t*>(MEM_ALLOC(bytes ? bytes : 4));
    memcpy(copy, cells, bytes);
    return copy;
}

// The fields every placed element takes from its record: the position, the
// scales and the colour split into blend and alpha.
template <typename Element, typename Record>
Element* CopyCommonElementFields(Element* e, const Record& r)
{
    // The element is handed back at the end so that a caller can fill it and link it in one
    // expression.
    e->m_x = static_cast<float>(r.x);
    e->m_y = static_cast<float>(r.y);
    e->m_xscale = r.xscale;
    e->m_yscale = r.yscale;
    e->m_blend = r.colour & 0xFFFFFF;
    e->m_alpha = ColourAlpha(r.colour);
    return e;
}

// Gives a new element the room's next id and links it. The false puts it at the head of the list,
// so records read as 1, 2, 3 end up listed as 3, 2, 1. Room_ApplySavedLayer counts on this when it
// takes a layer's last background to be its oldest.
void LinkNew(CRoom* room, CLayer* layer, CLayerElementBase* e)
{
    e->m_id = Layer_NextElementId(room);
    Room_LinkLayerElement(room, layer, e, false);
}

// Makes the layer and its elements from a record that LayerDataReader has already checked, so no
// range is tested again. The layer takes the record's name pointer as it is, without a duplicate,
// and so must not be marked as owning it.
void BuildLayer(CRoom* room, const DataLayer& l)
{
    CLayer* layer = Layer_AllocLayer();
    layer->m_name = l.name;
    layer->m_id = l.id;
    layer->m_depth = l.depth;
    layer->m_x = l.x;
    layer->m_y = l.y;
    layer->m_hspeed = l.hspeed;
    layer->m_vspeed = l.vspeed;
    layer->m_visible = l.visible;
    layer->m_effectActive = layer->m_effectEnabled = l.effectEnabled;
    if (l.effectType) layer->m_effectInfo = BuildEffectInfo(l);
    switch (l.type) {
    case 1: {
        CLayerBackgroundElement* b = Layer_AllocBackgroundElement();
        b->m_name = l.name;
        auto* d = new CLayerBackgroundData();
        // The record has no scales for a background, so xscale and yscale keep the values that a
        // new CLayerBackgroundData starts with.
        const int32_t* f = l.background;
        d->visible = f[0] != 0;
        d->foreground = f[1] != 0;
        d->sprite = f[2];
        d->htiled = f[3] != 0;
        d->vtiled = f[4] != 0;
        d->stretch = f[5] != 0;
        d->blend = static_cast<uint32_t>(f[6]) & 0xFFFFFF;
        d->alpha = ColourAlpha(static_cast<uint32_t>(f[6]));
        // These two words hold float bits that were read as integers. memcpy keeps the bits, where
        // an assignment would convert the number: 0x3F800000 has to become 1.0, not 1065353216.
        memcpy(&d->imageIndex, &f[7], 4);
        memcpy(&d->imageSpeed, &f[8], 4);
        d->speedType = f[9];
        b->m_data = d;
        LinkNew(room, layer, b);
        break;
    }
    case 2:
        for (int32_t id : l.instanceIds) {
            CLayerInstanceElement* e = Layer_AllocInstanceElement();
            // Only the id is noted; no instance is looked up while the layer is being built.
            e->m_instanceId = id;
            LinkNew(room, layer, e);
        }
        break;
    case 3:
        // The kinds are linked one after another, each element at the head, so the finished list
        // runs from the particle systems through the sequences and sprites to the tiles.
        for (const LegacyTileRecord& t : l.tiles) {
            CLayerTileElement* e = Layer_AllocTileElement();
            e->m_visible = true;
            e->m_sprite = t.background;
            e->m_width = t.width;
            e->m_height = t.height;
            e->m_left = t.left;
            e->m_top = t.top;
            LinkNew(room, layer, CopyCommonElementFields(e, t));
        }
        for (const DataPlayingElement& s : l.sprites) {
            CLayerSpriteElement* e = Layer_AllocSpriteElement();
            e->m_name = s.name;
            e->m_sprite = s.asset;
            e->m_imageSpeed = s.speed;
            e->m_speedType = s.speedType;
            // The record has one start position, which fills both the image index and the sequence
            // position.
            e->m_imageIndex = e->m_sequencePos = s.position;
            e->m_angle = s.angle;
            LinkNew(room, layer, CopyCommonElementFields(e, s));
        }
        for (const DataPlayingElement& s : l.sequences) {
            CLayerSequenceElement* e = Layer_AllocSequenceElement();
            e->m_name = s.name;
            e->m_sequence = s.asset;
            e->m_speed = s.speed;
            e->m_speedType = s.speedType;
            e->m_headPosition = s.position;
            e->m_angle = s.angle;
            LinkNew(room, layer, CopyCommonElementFields(e, s));
        }
        for (const DataParticles& s : l.particles) {
            CLayerParticleElement* e = Layer_AllocParticleElement();
            e->m_name = s.name;
            e->m_particleAsset = s.asset;
            e->m_angle = s.angle;
            LinkNew(room, layer, CopyCommonElementFields(e, s));
        }
        break;
    case 4:
        if (l.tileset >= 0) {
            CLayerTilemapElement* e = Layer_AllocTilemapElement();
            e->m_name = l.name;
            e->m_tileset = l.tileset;
            e->m_width = l.width;
            e->m_height = l.height;
            e->m_cells = DataCells(l.cells, l.width, l.height);
            // Ownership follows from where the cells lie: cells used in place belong to the game
            // data and must not be freed with the element, while a copy made by DataCells must be.
            e->m_ownsCells = !Layer_InGameData(e->m_cells);
            LinkNew(room, layer, e);
        }
        break;
    case 6:
        // A record of this type may come without an effect type, and then there is no info to
        // change.
        if (layer->m_effectInfo) layer->m_effectInfo->affectsSingleLayer = false;
        break;
    default: break;
    }
    Room_InsertLayer(room, layer);
    // Keeps the largest id seen in the data so far. Room_ApplySavedLayer compares a saved id with
    // it to tell the data's layers from later ones.
    if (l.id > g_LastDataLayerId) g_LastDataLayerId = l.id;
}

// Texts read from saves that elements name; kept for the run (elements do
// not own their names).
const char* InternName(const char* text)
{
    // Allocated once and never deleted, so the pointers hold even while static objects are
    // destroyed at exit. The set's strings do not move when it grows, so a pointer handed out
    // earlier stays valid, and equal texts share one.
    static std::unordered_set<std::string>* names = new std::unordered_set<std::string>();
    if (text == nullptr) return nullptr;
    return names->insert(text).first->c_str();
}

}  // namespace

// ---------------------------------------------------------------------------
// Room data and copies

bool Room_LoadLayersAt(CRoom* room, uint32_t listOffset)
{
    // No room or no list means that there is nothing to load, which is not a failure.
    if (room == nullptr || listOffset == 0) return true;
    LayerDataReader reader;
    std::vector<uint32_t> records;
    if (!reader.List(listOffset, 48, records, "layer")) return false;
    // All records are read before the first one is built, so a bad fifth record does not leave
    // four layers behind in the room.
    std::vector<DataLayer> layers(records.size());
    for (size_t k = 0; k < records.size(); ++k)
        if (!reader.Layer(records[k], layers[k])) return false;
    if (layers.empty()) return true;
    // Comes before BuildLayer, which allocates layers and elements; a list without layers does not
    // get this far.
    Layer_InitPools();
    for (const DataLayer& l : layers) BuildLayer(room, l);
    return true;
}

// Replaces the room's layers with copies of the source's. The two must be different rooms, as the
// old layers are destroyed before the source is walked. Layer and element ids are kept, so an id
// found in the source also names its copy. With asDefinition the elements keep their order;
// otherwise they are walked from the head and come out reversed, 3, 2, 1 for 1, 2, 3.
void Room_CopyLayers(CRoom* room, const CRoom* source, bool asDefinition)
{
    if (room == nullptr || source == nullptr) return;
    Room_DestroyAllLayers(room);
    room->m_layers.effectLayerIds = source->m_layers.effectLayerIds;
    for (CLayer* from = source->m_layers.first; from; from = from->m_next) {
        CLayer* to = Layer_AllocLayer();
        to->m_id = from->m_id;
        to->m_depth = from->m_depth;
        to->m_x = from->m_x;
        to->m_y = from->m_y;
        to->m_hspeed = from->m_hspeed;
        to->m_vspeed = from->m_vspeed;
        to->m_visible = from->m_visible;
        to->m_effectActive = from->m_effectActive;
        to->m_effectEnabled = from->m_effectEnabled;
        to->m_shader = from->m_shader;
        to->SetBeginScript(&from->m_beginScript);
        to->SetEndScript(&from->m_endScript);
        Layer_SetEffect(to, &from->m_effect);
        to->m_effectInfo = LayerEffectInfo_Copy(from->m_effectInfo);
        if (to->HasBeginScript() || to->HasEndScript()) Layer_EnsureScriptInstance();
        // An owned name is duplicated so that each layer can free its own; one that is not owned
        // is shared by both.
        to->m_name = from->m_ownsName ? String_Duplicate(from->m_name) : from->m_name;
        to->m_ownsName = from->m_ownsName;
        // Each copy goes to the head (a definition's elements hold no
        // instance): walked from the tail, the copy keeps the source's order.
        for (const CLayerElementBase* e = asDefinition ? from->m_elementsTail : from->m_elementsHead; e;
             e = asDefinition ? e->m_prev : e->m_next) {
            CLayerElementBase* copy = nullptr;
            switch (e->m_type) {
            case eLayerElementType_Background: {
                const auto* b = static_cast<const CLayerBackgroundElement*>(e);
                // The continue leaves the switch and goes on to the next element. Testing before
                // the allocation means that there is no half-made copy to give back.
                if (b->m_data == nullptr) continue;
                CLayerBackgroundElement* c = Layer_AllocBackgroundElement();
                c->m_data = new CLayerBackgroundData(*b->m_data);
                copy = c;
                break;
            }
            case eLayerElementType_Instance: {
                CLayerInstanceElement* c = Layer_AllocInstanceElement();
                c->m_instanceId = static_cast<const CLayerInstanceElement*>(e)->m_instanceId;
                copy = c;
                break;
            }
            case eLayerElementType_OldTilemap: {
                const auto* o = static_cast<const CLayerOldTilemapElement*>(e);
                // An old tilemap with neither tiles nor blocks has nothing to copy and is left out
                // of the new layer.
                if (o->m_tiles == nullptr && o->m_blocksHead == nullptr) continue;
                CLayerOldTilemapElement* c = Layer_AllocOldTilemapElement();
                if (o->m_tiles && o->m_tileCount > 0) {
                    const size_t bytes = sizeof(LegacyTileRecord) * static_cast<size_t>(o->m_tileCount);
                    c->m_tiles = static_cast<LegacyTileRecord*>(MEM_ALLOC(bytes));
                    memcpy(c->m_tiles, o->m_tiles, bytes);
                    c->m_tileCount = o->m_tileCount;
                }
                // Blocks are appended at the tail, so the copy's chain runs in the source's order
                // and its head, tail and count stay in step.
                for (const CLayerOldTileBlock* b = o->m_blocksHead; b; b = b->next) {
                    CLayerOldTileBlock* nb = Layer_AllocOldTileBlock();
                    memcpy(nb->slots, b->slots, sizeof nb->slots);
                    nb->used = b->used;
                    nb->prev = c->m_blocksTail;
                    if (c->m_blocksTail) c->m_blocksTail->next = nb;
                    else c->m_blocksHead = nb;
                    c->m_blocksTail = nb;
                    ++c->m_blockCount;
                    // An old tilemap that has blocks counts as instantiated. The assignment after
                    // the switch keeps this flag for this type and clears it for the others.
                    c->m_instantiated = true;
                }
                copy = c;
                break;
            }
            case eLayerElementType_Sprite: {
                const auto* s = static_cast<const CLayerSpriteElement*>(e);
                CLayerSpriteElement* c = Layer_AllocSpriteElement();
                *c = *s;
                // The whole record was just assigned, so the playing state is reset after it: the
                // copy starts from the source's image index, with direction 1.
                c->m_sequencePos = s->m_imageIndex;
                c->m_sequenceDir = 1;
                copy = c;
                break;
            }
            case eLayerElementType_Tilemap: {
                const auto* t = static_cast<const CLayerTilemapElement*>(e);
                CLayerTilemapElement* c = Layer_AllocTilemapElement();
                c->m_tileset = t->m_tileset;
                c->m_x = t->m_x;
                c->m_y = t->m_y;
                c->m_width = t->m_width;
                c->m_height = t->m_height;
                c->m_frame = t->m_frame;
                // A mask set on a room's map before the room starts holds in it.
                c->m_mask = t->m_mask;
                const size_t n = size_t(uint32_t(t->m_width)) * size_t(uint32_t(t->m_height));
                // The copy gets cells of its own even when the source's lie in the game data, so
                // changing the copy leaves the source as it is. An empty grid gets no block.
                if (t->m_cells && n > 0) {
                    c->m_cells = static_cast<uint32_t*>(MEM_ALLOC(n * 4));
                    memcpy(c->m_cells, t->m_cells, n * 4);
                }
                copy = c;
                break;
            }
            case eLayerElementType_ParticleSystem: {
                CLayerParticleElement* c = Layer_AllocParticleElement();
                *c = *static_cast<const CLayerParticleElement*>(e);
                copy = c;
                break;
            }
            case eLayerElementType_Tile: {
                CLayerTileElement* c = Layer_AllocTileElement();
                *c = *static_cast<const CLayerTileElement*>(e);
                copy = c;
                break;
            }
            case eLayerElementType_Sequence: {
                CLayerSequenceElement* c = Layer_AllocSequenceElement();
                *c = *static_cast<const CLayerSequenceElement*>(e);
                // Cleared after the assignment, which brought the source's dirty state along.
                c->m_dirty = 0;
                copy = c;
                break;
            }
            default: continue;
            }
            // The head fields of a whole-record copy belong to the source.
            copy->m_id = e->m_id;
            copy->m_name = e->m_name;
            // Only an old tilemap with copied blocks stays marked. Without this, a sprite or tile
            // copied whole from an instantiated source would claim to be instantiated already.
            copy->m_instantiated = e->m_type == eLayerElementType_OldTilemap && copy->m_instantiated;
            copy->m_layer = nullptr;
            copy->m_next = copy->m_prev = nullptr;
            Room_LinkLayerElement(room, to, copy, false);
        }
        Room_InsertLayer(room, to);
    }
}

// ---------------------------------------------------------------------------
// The saved layer record

namespace {

// Turns a script value into the int32 that the record can hold, with -1 for no script. A struct
// has no such number. An int64 out of range gives -1 too: cut to its low word, 2^32 + 5 would name
// script 5.
int32_t ScriptNumber(const RValue& v)
{
    const uint32_t k = KindOf(&v);
    if (k == VALUE_STRUCT) return -1;
    if (k == VALUE_INT32) return v.v32;
    if (k == VALUE_INT64) return (v.v64 >= INT32_MIN && v.v64 <= INT32_MAX) ? static_cast<int32_t>(v.v64) : -1;
    if (k == VALUE_NUMBER || k == VALUE_BOOL) return VM_Trunc32(v.val);  // NaN or far out: no script
    return -1;
}

// The fields of the saved element records in their order, walked by the
// writer and the reader alike; a flag is saved as an int32.
struct SavedFieldWriter {
    IBuffer* b;
    void I32(int32_t v) const { SaveI32(b, v); }
    void U32(uint32_t v) const { SaveU32(b, v); }
    void F32(float v) const { SaveF32(b, v); }
    void Flag(bool v) const { SaveI32(b, v ? 1 : 0); }
};

// Mirrors SavedFieldWriter method for method, so that the templates below compile with either. The
// reference matters: all calls move one SaveReader forward and share its ok flag.
struct SavedFieldReader {
    SaveReader& r;
    void I32(int32_t& v) const { v = r.S32(); }
    void U32(uint32_t& v) const { v = r.U32(); }
    void F32(float& v) const { v = r.F32(); }
    void Flag(bool& v) const { v = r.S32() != 0; }
};

// The order of these calls is the saved format, for writing and reading together. Writing passes
// const data and reading passes data to fill, which is why Data is a template parameter. A field
// added here adds its bytes to the record and must be counted in kSavedBackgroundLeast.
template <typename Io, typename Data>
void SavedBackgroundFields(const Io& io, Data& d)
{
    io.Flag(d.visible);
    io.Flag(d.foreground);
    io.I32(d.sprite);
    io.Flag(d.htiled);
    io.Flag(d.vtiled);
    io.F32(d.xscale);
    io.F32(d.yscale);
    io.Flag(d.stretch);
    io.U32(d.blend);
    io.F32(d.alpha);
    io.F32(d.imageIndex);
    io.F32(d.imageSpeed);
    io.I32(d.speedType);
}

// The image index and the name are not among the fields, so a restored sprite has those of a
// freshly constructed element.
template <typename Io, typename Element>
void SavedSpriteFields(const Io& io, Element& e)
{
    io.I32(e.m_sprite);
    io.F32(e.m_imageSpeed);
    io.I32(e.m_speedType);
    io.F32(e.m_xscale);
    io.F32(e.m_yscale);
    io.F32(e.m_angle);
    io.U32(e.m_blend);
    io.F32(e.m_alpha);
    io.F32(e.m_x);
    io.F32(e.m_y);
}

// The calls must stay thirteen, at four bytes each with the flag included, for as long as
// kSavedTileLeast says so.
template <typename Io, typename Element>
void SavedTileFields(const Io& io, Element& e)
{
    io.Flag(e.m_visible);
    io.I32(e.m_sprite);
    io.F32(e.m_x);
    io.F32(e.m_y);
    io.I32(e.m_width);
    io.I32(e.m_height);
    io.F32(e.m_xscale);
    io.F32(e.m_yscale);
    io.F32(e.m_extra);
    io.U32(e.m_blend);
    io.F32(e.m_alpha);
    io.I32(e.m_left);
    io.I32(e.m_top);
}

// The least sizes of the saved element records: a background's 13 fields, a
// sprite's 10 and a tile's 13, four bytes each; a tilemap's 7 four-byte
// fields and a one-byte (empty) name, when it has no cells.
constexpr int32_t kSavedBackgroundLeast = 13 * 4;
// Tileset, x, y, width, height, frame and mask make 28 bytes, and the empty name adds one. Set too
// high, this would refuse valid records; set too low, it would only bound the count less tightly.
constexpr int32_t kSavedTilemapLeast = 7 * 4 + 1;
// With 100 bytes left, for example, no more than 2 sprites of 40 bytes can follow.
constexpr int32_t kSavedSpriteLeast = 10 * 4;
constexpr int32_t kSavedTileLeast = 13 * 4;

}  // namespace

// A tilemap between reading and applying. The number fields have no initial values, so the reader
// has to set each of them before it stores the struct.
struct SavedTilemap {
    int32_t tileset;
    std::string name;
    float x, y;
    int32_t width, height;
    float frame;
    std::vector<uint32_t> cells;
    uint32_t mask;
};

// Holds a whole saved record with its own copies of the texts and cells, so it can outlive the
// buffer it was read from. Its sprites and tiles are plain values in no layer's list;
// Room_ApplySavedLayer copies them into allocated elements.
struct SavedLayer {
    int32_t id = -1;
    std::string name;
    int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true, dynamic = false;
    int32_t beginScript = -1, endScript = -1, effect = -1, shader = -1;
    std::vector<CLayerBackgroundData> backgrounds;
    std::vector<SavedTilemap> tilemaps;
    std::vector<CLayerSpriteElement> sprites;
    std::vector<CLayerTileElement> tiles;
};

// Writes the layer's own fields and then four groups, each a count followed by its elements in
// list order: backgrounds, tilemaps, sprites and tiles. Instances, sequences, particle systems and
// old tilemaps are not written. Room_ReadSavedLayer reads in the same order, so a change here
// needs the same change there.
void Room_SerialiseLayer(const CLayer* l, IBuffer* b)
{
    const SavedFieldWriter write{b};
    SaveI32(b, l->m_id);
    SaveText(b, l->m_name ? l->m_name : "");
    SaveI32(b, l->m_depth);
    SaveF32(b, l->m_x);
    SaveF32(b, l->m_y);
    SaveF32(b, l->m_hspeed);
    SaveF32(b, l->m_vspeed);
    SaveI32(b, l->m_visible ? 1 : 0);
    SaveI32(b, l->m_dynamic ? 1 : 0);
    SaveI32(b, ScriptNumber(l->m_beginScript));
    SaveI32(b, ScriptNumber(l->m_endScript));
    SaveI32(b, ScriptNumber(l->m_effect));
    SaveI32(b, l->m_shader);
    // Must count just what the loops below write, which is why a background without data is left
    // out in both places. A count one too high would make the reader take the next group's bytes
    // for an element.
    auto count = [&](uint32_t type) {
        int32_t n = 0;
        for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next)
            if (e->m_type == type && (type != eLayerElementType_Background ||
                                      static_cast<const CLayerBackgroundElement*>(e)->m_data))
                ++n;
        return n;
    };
    SaveI32(b, count(eLayerElementType_Background));
    for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
        if (e->m_type != eLayerElementType_Background) continue;
        const CLayerBackgroundData* d = static_cast<const CLayerBackgroundElement*>(e)->m_data;
        if (d) SavedBackgroundFields(write, *d);
    }
    SaveI32(b, count(eLayerElementType_Tilemap));
    for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
        if (e->m_type != eLayerElementType_Tilemap) continue;
        const auto* t = static_cast<const CLayerTilemapElement*>(e);
        SaveI32(b, t->m_tileset);
        SaveText(b, t->m_name ? t->m_name : "");
        SaveF32(b, t->m_x);
        SaveF32(b, t->m_y);
        // A grid of no cells (made 0 cells high, say) keeps its size: it
        // holds no words, and a later resize grows it from that size. Only
        // a grid whose cells are missing is written as 0 x 0.
        const int64_t area = int64_t(t->m_width) * t->m_height;
        const bool sized = t->m_cells != nullptr || area == 0;
        SaveI32(b, sized ? t->m_width : 0);
        SaveI32(b, sized ? t->m_height : 0);
        SaveF32(b, t->m_frame);
        // The number of words has to agree with the width and height written above, as the reader
        // works out from those two how many to take.
        const int64_t n = t->m_cells != nullptr ? area : 0;
        for (int64_t c = 0; c < n; ++c) SaveU32(b, t->m_cells[c]);
        SaveU32(b, t->m_mask);
    }
    SaveI32(b, count(eLayerElementType_Sprite));
    for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
        if (e->m_type != eLayerElementType_Sprite) continue;
        SavedSpriteFields(write, *static_cast<const CLayerSpriteElement*>(e));
    }
    SaveI32(b, count(eLayerElementType_Tile));
    for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
        if (e->m_type != eLayerElementType_Tile) continue;
        SavedTileFields(write, *static_cast<const CLayerTileElement*>(e));
    }
}

// Reads one record into a new SavedLayer and touches no room. A refused record is reported and
// gives null, and the unique_ptr frees what was read so far. Otherwise the caller owns the result
// and passes it on to Room_ApplySavedLayer or Room_FreeSavedLayer.
SavedLayer* Room_ReadSavedLayer(IBuffer* buffer)
{
    auto saved = std::make_unique<SavedLayer>();
    SaveReader r{buffer};
    SavedFieldReader read{r};
    SavedLayer& s = *saved;
    // The id is judged before anything else is read, but only when its own read worked; a
    // truncated record is left to the report at the end.
    s.id = r.S32();
    // As in the game data: -1 is "no layer", and the layers made later take
    // the ids above this one.
    if (r.ok && (s.id < 0 || s.id > kDataLayerIdMax)) {
        ErrorConsole_Output("Saved layer record refused: layer id %d is out of range (byte %d)\n", s.id,
                            buffer->Position());
        return nullptr;
    }
    s.name = r.Text();
    s.depth = r.S32();
    s.x = r.F32();
    s.y = r.F32();
    s.hspeed = r.F32();
    s.vspeed = r.F32();
    s.visible = r.S32() != 0;
    s.dynamic = r.S32() != 0;
    s.beginScript = r.S32();
    s.endScript = r.S32();
    s.effect = r.S32();
    s.shader = r.S32();
    // Each record's least size bounds its count by the bytes left.
    const int32_t backgrounds = r.Count(kSavedBackgroundLeast);
    // Testing r.ok in each round ends the loop at the first failure, instead of going on to store
    // records that were never read.
    for (int32_t k = 0; k < backgrounds && r.ok; ++k) {
        CLayerBackgroundData d;
        SavedBackgroundFields(read, d);
        s.backgrounds.push_back(d);
    }
    const int32_t tilemaps = r.Count(kSavedTilemapLeast);
    for (int32_t k = 0; k < tilemaps && r.ok; ++k) {
        SavedTilemap t;
        t.tileset = r.S32();
        t.name = r.Text();
        t.x = r.F32();
        t.y = r.F32();
        t.width = r.S32();
        t.height = r.S32();
        t.frame = r.F32();
        if (r.ok && (t.width < 0 || t.height < 0 || int64_t(t.width) * t.height * 4 > r.Left())) r.ok = false;
        if (r.ok) t.cells.resize(size_t(t.width) * size_t(t.height));
        for (uint32_t& c : t.cells) c = r.U32();
        t.mask = r.U32();
        s.tilemaps.push_back(std::move(t));
    }
    const int32_t sprites = r.Count(kSavedSpriteLeast);
    for (int32_t k = 0; k < sprites && r.ok; ++k) {
        CLayerSpriteElement e;
        SavedSpriteFields(read, e);
        s.sprites.push_back(e);
    }
    const int32_t tiles = r.Count(kSavedTileLeast);
    for (int32_t k = 0; k < tiles && r.ok; ++k) {
        CLayerTileElement e;
        SavedTileFields(read, e);
        s.tiles.push_back(e);
    }
    // One test settles the whole record, since failures along the way are gathered in r.ok.
    // Nothing that was read before the failure is kept.
    if (!r.ok) {
        ErrorConsole_Output("Saved layer record refused: it is truncated or its counts exceed the data (byte %d)\n",
                            buffer->Position());
        return nullptr;
    }
    return saved.release();
}

// For a record that was read but is not going to be applied; one given to Room_ApplySavedLayer is
// freed there.
void Room_FreeSavedLayer(SavedLayer* saved) { delete saved; }

// This and the next function read straight through the pointer, so the null of a refused record
// must be caught before they are called.
int32_t Room_SavedLayerShader(const SavedLayer* saved) { return saved->shader; }
int32_t Room_SavedLayerId(const SavedLayer* saved) { return saved->id; }

// Builds a layer from a record that was read, and uses the record up. With a null room the layer
// is returned unplaced, its elements linked but without new ids, and running has no effect. With a
// room, running also instantiates each element as soon as it is linked.
CLayer* Room_ApplySavedLayer(CRoom* room, SavedLayer* saved, bool running)
{
    // Takes ownership at once, so the record is freed on every way out and the caller must not use
    // the pointer afterwards.
    std::unique_ptr<SavedLayer> s(saved);
    CLayer* layer = Layer_AllocLayer();
    layer->m_id = s->id;
    // A later run may load this record before its counter has come this far:
    // the next layer made at run time must not take a restored layer's id.
    if (layer->m_id > g_LayerIdCounter) g_LayerIdCounter = layer->m_id;
    // The writer saves a missing name as an empty text, so an empty one comes back as null. Any
    // other is duplicated, because the record's string goes when this function ends.
    layer->m_name = s->name.empty() ? nullptr : String_Duplicate(s->name.c_str());
    layer->m_ownsName = layer->m_name != nullptr;
    layer->m_depth = s->depth;
    layer->m_x = s->x;
    layer->m_y = s->y;
    layer->m_hspeed = s->hspeed;
    layer->m_vspeed = s->vspeed;
    layer->m_visible = s->visible;
    layer->m_dynamic = s->dynamic;
    RValue v;
    // The two script numbers go back as reals and the effect as an int32. ScriptNumber accepts
    // both kinds, so the restored layer can be saved again.
    RValue_InitReal(&v, s->beginScript);
    layer->SetBeginScript(&v);
    RValue_InitReal(&v, s->endScript);
    layer->SetEndScript(&v);
    RValue_InitInt32(&v, s->effect);
    Layer_SetEffect(layer, &v);
    if (layer->HasBeginScript() || layer->HasEndScript()) Layer_EnsureScriptInstance();
    layer->m_shader = s->shader;
    // The layer goes in before its elements, so that one instantiated below already has its layer
    // in the room.
    if (room) Room_InsertLayer(room, layer);
    // Each element joins the end of the list: the record holds each kind's
    // elements in their drawing order, and so they draw again.
    auto place = [&](CLayerElementBase* e) {
        if (room == nullptr) {
            // An unplaced layer still holds its elements.
            e->m_layer = layer;
            // Appended by hand at the tail, which gives the same order as linking in a room does
            // below.
            e->m_prev = layer->m_elementsTail;
            if (layer->m_elementsTail) layer->m_elementsTail->m_next = e;
            else layer->m_elementsHead = e;
            layer->m_elementsTail = e;
            ++layer->m_elementCount;
            return;
        }
        // The record holds no element ids, so each element takes a new one from the room; ids
        // noted before the save do not carry over.
        e->m_id = Layer_NextElementId(room);
        Room_LinkLayerElement(room, layer, e, true);
        // Comes last, when the element has its id and its place in the layer.
        if (running) Layer_InstantiateElement(room, layer, e);
    };
    // The record keeps no element names. The background a room's data gave
    // a layer carries the layer's name (layer_background_get_id finds it by
    // it) and is the layer's oldest, so the last in its list and in the
    // record: it takes the name back, kept for the run as the layer may go
    // before it (layer_element_move). Only a layer of the room's data has
    // one: a layer made while the game ran (its id above the data's) holds
    // only backgrounds that layer_background_get_id does not find.
    const bool fromData = !s->dynamic && s->id <= g_LastDataLayerId;
    // The index of the background that gets the name. A named data layer with 3 backgrounds gives
    // 2, the last one; without a name, or for a layer not from the data, it is 3, which k never
    // reaches. With no backgrounds the subtraction wraps to the largest size_t, but then the loop
    // does not run.
    const size_t named = s->name.empty() || !fromData ? s->backgrounds.size() : s->backgrounds.size() - 1;
    for (size_t k = 0; k < s->backgrounds.size(); ++k) {
        CLayerBackgroundElement* e = Layer_AllocBackgroundElement();
        e->m_data = new CLayerBackgroundData(s->backgrounds[k]);
        if (k == named) e->m_name = InternName(s->name.c_str());
        place(e);
    }
    for (SavedTilemap& t : s->tilemaps) {
        CLayerTilemapElement* e = Layer_AllocTilemapElement();
        e->m_tileset = t.tileset;
        // The element keeps only a pointer, and t.name goes with the record, so the text is
        // interned.
        e->m_name = InternName(t.name.c_str());
        e->m_x = t.x;
        e->m_y = t.y;
        e->m_width = t.width;
        e->m_height = t.height;
        e->m_frame = t.frame;
        // A grid without cells, such as one of 20 x 0, keeps its size but gets no block.
        if (!t.cells.empty()) {
            e->m_cells = static_cast<uint32_t*>(MEM_ALLOC(t.cells.size() * 4));
            memcpy(e->m_cells, t.cells.data(), t.cells.size() * 4);
        }
        e->m_mask = t.mask;
        place(e);
    }
    for (const CLayerSpriteElement& from : s->sprites) {
        // The order matters: the assignment overwrites the new element's id, layer and links along
        // with the rest, so place has to come after it.
        CLayerSpriteElement* e = Layer_AllocSpriteElement();
        *e = from;
        place(e);
    }
    for (const CLayerTileElement& from : s->tiles) {
        // Assigned whole and then placed, as with the sprites; the other way round, the assignment
        // would cut the links just made.
        CLayerTileElement* e = Layer_AllocTileElement();
        *e = from;
        place(e);
    }
    return layer;
}

// Reads and applies a record in one go. It is read to its end before the room is touched, so a
// refused one gives null and leaves the room unchanged. A caller that has to look at the id or
// shader in between calls the two steps itself.
CLayer* Room_DeserialiseLayer(CRoom* room, IBuffer* buffer, bool running)
{
    SavedLayer* saved = Room_ReadSavedLayer(buffer);
    return saved ? Room_ApplySavedLayer(room, saved, running) : nullptr;
}
