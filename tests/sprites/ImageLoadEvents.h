// What the runtime image tests share: the image-loaded events of
// sprite_add_ext as a script's async_load sees them, a small GIF writer, and
// decoded pixels taken as packed colours.
#pragma once

#include <gif_lib.h>

#include <cstring>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "platform/MemoryManager.h"

class CRoom;

namespace imageload {

// One image-loaded event as a script's async_load sees it.
struct Event {
    std::string filename;
    double id = 0, httpStatus = 0, status = 0;
    int32_t keys = 0;
};
inline std::vector<Event> g_events;

inline ds_test::V MapValue(int32_t map, const char* key)
{
    ds_test::V out, k(key);
    if (CDS_Map* m = DsMap_Get(map))
        if (DsMapEntry* e = m->Find(&k.v)) RValue_Assign(&out.v, &e->value);
    return out;
}

// The asynchronous event handler that records image-loaded events in g_events.
inline void RecordEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_IMAGE_LOADED) return;
    const int32_t m = g_AsyncLoadMap;
    ds_test::V name = MapValue(m, "filename");
    Event e{name.Kind() == VALUE_STRING ? name.Text() : "<not a string>", MapValue(m, "id").Num(),
            MapValue(m, "http_status").Num(), MapValue(m, "status").Num(), 0};
    if (CDS_Map* map = DsMap_Get(m)) e.keys = map->Size();
    g_events.push_back(e);
}

inline int GifWrite(GifFileType* gif, const GifByteType* data, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

// A w x h GIF of four colours (red, green, blue, white) whose raster is the
// indices given; index `transparent` is see-through (-1: none).
inline std::vector<uint8_t> Gif(int32_t w, int32_t h, int32_t transparent, const std::vector<uint8_t>& indices)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    EGifSetGifVersion(gif, true);
    const GifColorType palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, palette);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    if (transparent >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = transparent;
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
    }
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    for (int32_t y = 0; y < h; ++y) EGifPutLine(gif, const_cast<GifPixelType*>(&indices[size_t(y) * w]), w);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// Pixels decoded by a decoder (MEM_ALLOC), as packed colours; empty on failure.
inline std::vector<uint32_t> Take(uint8_t* pixels, int32_t w, int32_t h)
{
    if (pixels == nullptr) return {};
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    memcpy(out.data(), pixels, out.size() * 4);
    MEM_FREE(pixels);
    return out;
}

}  // namespace imageload
