#include "sprites/Sprite_Copy.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/Error.h"
#include "platform/Console.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"

void CSprite::ResetKeepingSlot()
{
    const char* name = m_name;
    const int32_t index = m_index;
    Destroy();
    m_name = name;
    m_index = index;
}

void CSprite::ResetAsRuntime(int32_t w, int32_t h, int32_t xOrigin, int32_t yOrigin, bool transparent, bool smooth,
                             bool preload, int32_t collisionKind)
{
    ResetKeepingSlot();
    // A skeleton the sprite was goes (as its data does for instances still
    // posing it), whichever load or picture refills it.
    Sprite_ForgetSkeleton(this);
    m_fromDataFile = false;
    m_width = w;
    m_height = h;
    m_xOrigin = xOrigin;
    m_yOrigin = yOrigin;
    m_bboxMode = BBOX_MODE_AUTOMATIC;
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_collisionKind = collisionKind;
}

void CSprite::RebuildFromBitmaps()
{
    m_entryOffsets.clear();
    m_entriesResolvedFrom = 0;
    if (!m_ownsPageEntries) m_pageEntries.clear();
    // Masks stored in the data file belong to the frames this sprite had.
    ForgetFileMasks();
    m_frameCount = static_cast<int32_t>(m_bitmaps.size());
    InitTextures();
    InitTPEs();
    UpdateBBox();
    BuildPreciseMasks();
}

std::unique_ptr<SpriteBitmap> CSprite::GetFrameBitmap(int32_t frame) const
{
    if (m_kind != SPRITE_KIND_BITMAP || frame < 0 || frame >= m_frameCount ||
        static_cast<size_t>(frame) >= m_bitmaps.size())
        return nullptr;
    return std::make_unique<SpriteBitmap>(m_bitmaps[static_cast<size_t>(frame)]);
}

std::unique_ptr<SpriteBitmap> CSprite::CopyFrameBitmap(int32_t frame)
{
    if (std::unique_ptr<SpriteBitmap> own = GetFrameBitmap(frame)) return own;
    return GenerateBitmapDataForFrame(frame);
}

void CSprite::Assign(CSprite* source)
{
    if (source == nullptr || source == this || source->m_kind != SPRITE_KIND_BITMAP) return;
    ResetKeepingSlot();
    m_width = source->m_width;
    m_height = source->m_height;
    m_bboxLeft = source->m_bboxLeft;
    m_bboxTop = source->m_bboxTop;
    m_bboxRight = source->m_bboxRight;
    m_bboxBottom = source->m_bboxBottom;
    m_transparent = source->m_transparent;
    m_smooth = source->m_smooth;
    m_preload = source->m_preload;
    m_bboxMode = source->m_bboxMode;
    m_collisionKind = source->m_collisionKind;
    m_xOrigin = source->m_xOrigin;
    m_yOrigin = source->m_yOrigin;
    m_frameCount = source->m_frameCount;
    m_cornerDistance = source->m_cornerDistance;
    // The stored masks go with the size they were made for.
    m_fileMasks = source->m_fileMasks;
    m_fileMaskCount = source->m_fileMaskCount;
    m_maskPerFrame = source->m_maskPerFrame;
    if (source->HasPageEntries() && !source->m_ownsPageEntries) {
        // The data file's page entries are shared, named by their file offsets.
        m_entryOffsets = source->m_entryOffsets;
    } else {
        m_bitmaps.clear();
        for (int32_t i = 0; i < source->m_frameCount; ++i) {
            std::unique_ptr<SpriteBitmap> b = source->CopyFrameBitmap(i);
            if (!b) {
                ErrorConsole_Output("CSprite::Assign() Error duplicating TPE data for sprite %d\n", source->m_index);
                b = std::make_unique<SpriteBitmap>(m_width, m_height);
            }
            m_bitmaps.push_back(std::move(*b));
        }
        ForgetFileMasks();
        InitTextures();
        InitTPEs();
    }
    BuildPreciseMasks();
    if (source->m_nineSlice) {
        auto nine = std::make_unique<CNineSliceData>(*source->m_nineSlice);
        nine->geometryDirty = true;
        SetNineSlice(std::move(nine));
    }
}

void CSprite::AddFromSprite(CSprite* source)
{
    if (source == nullptr) return;
    // Refused before anything changes: a sprite of the data file without
    // frames keeps its own size.
    if (m_fromDataFile) {
        Error_Report(
            "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
        return;
    }
    if (m_frameCount == 0) {
        m_width = source->m_width;
        m_height = source->m_height;
    }
    // A sprite sharing another's pages gets bitmaps of its own first, so the
    // shared page entries are never changed.
    if (m_bitmaps.empty() && m_frameCount > 0) {
        std::vector<SpriteBitmap> own;
        for (int32_t i = 0; i < m_frameCount; ++i) {
            std::unique_ptr<SpriteBitmap> b = GenerateBitmapDataForFrame(i);
            if (!b) {
                ErrorConsole_Output("CSprite::AddFromSprite() Error duplicating TPE data for sprite %d\n", m_index);
                return;
            }
            b->Resize(m_width, m_height);
            own.push_back(std::move(*b));
        }
        m_bitmaps = std::move(own);
    }
    std::vector<SpriteBitmap> added;
    for (int32_t j = 0; j < source->m_frameCount; ++j) {
        std::unique_ptr<SpriteBitmap> b = source->CopyFrameBitmap(j);
        if (!b) {
            ErrorConsole_Output("CSprite::AddFromSprite() Error duplicating TPE data for sprite %d\n", source->m_index);
            b = std::make_unique<SpriteBitmap>(m_width, m_height);
        }
        b->Resize(m_width, m_height);
        added.push_back(std::move(*b));
    }
    for (SpriteBitmap& b : added) m_bitmaps.push_back(std::move(b));
    RebuildFromBitmaps();
}

void CSprite::AddFromSurface(SpriteBitmap bitmap)
{
    if (m_frameCount == 0) {
        m_width = bitmap.width;
        m_height = bitmap.height;
    }
    bitmap.Resize(m_width, m_height);
    m_bitmaps.push_back(std::move(bitmap));
    RebuildFromBitmaps();
}

void CSprite::CreateFromBitmap(SpriteBitmap bitmap, int32_t collisionKind, bool transparent, bool smooth, bool preload,
                               int32_t xOrigin, int32_t yOrigin)
{
    ResetAsRuntime(bitmap.width, bitmap.height, xOrigin, yOrigin, transparent, smooth, preload, collisionKind & 0xFF);
    m_bitmaps.push_back(std::move(bitmap));
    RebuildFromBitmaps();
}

int32_t Sprite_Duplicate(int32_t index)
{
    CSprite* source = Sprite_Data(index);
    if (source == nullptr) return -1;
    auto* copy = new CSprite();
    const int32_t added = Sprite_Add(copy);
    copy->Assign(source);
    if (!copy->m_bitmaps.empty() || copy->m_frameCount <= 0) return added;
    // A copy sharing the data file's pages: frames of its own when they can be
    // read back. They are whole frames in frame pixels, so the page entries
    // made for them draw them at the source's size whatever the page's scale.
    if (!copy->MakeBitmapsFromTextures()) {
        copy->m_bitmaps.clear();
        return added;
    }
    copy->m_entryOffsets.clear();
    copy->m_pageEntries.clear();
    copy->m_entriesResolvedFrom = 0;
    copy->ForgetFileMasks();
    copy->InitTextures();
    copy->InitTPEs();
    copy->BuildPreciseMasks();
    return added;
}

bool Sprite_Assign(int32_t destination, int32_t source)
{
    CSprite* to = Sprite_Data(destination);
    CSprite* from = Sprite_Data(source);
    if (to == nullptr || from == nullptr) return false;
    to->Assign(from);
    return true;
}
