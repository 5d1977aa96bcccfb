/*
 * Wraps raw 32-bit pixels in a block with a bitmap header, keeps that block as the single frame,
 * and hands out a separate copy of it for each request.
 */
#include "render/Graphics_BitmapLoader.h"

#include <cstring>

#include "platform/MemoryManager.h"

bool BitmapLoader_SizeFits(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && int64_t(width) * height * 4 + TBitmap::kHeaderSize <= INT32_MAX;
}

BitmapLoader* BitmapLoader_Create(const void* pixels, int32_t width, int32_t height)
{
    if (!BitmapLoader_SizeFits(width, height))
        return nullptr;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    auto* block = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(bytes + TBitmap::kHeaderSize));
    if (!block)
        return nullptr;
    BitmapLoader* loader = new BitmapLoader();
    loader->m_blockSize = int32_t(bytes) + TBitmap::kHeaderSize;
    loader->m_block = block;
    TBitmap_WriteHeader(loader->m_block, width, height, 7);
    // Null pixels are allowed and leave the frame as the cleared block.
    if (pixels)
        memcpy(loader->m_block + TBitmap::kHeaderSize, pixels, bytes);
    loader->m_frameCount = 1;
    return loader;
}

BitmapLoader::~BitmapLoader()
{
    if (m_block)
        MEM_FREE(m_block);
}

TBitmap* BitmapLoader::GetFrame(int32_t index) const
{
    if (index < 0 || index >= m_frameCount || !m_block)
        return nullptr;
    uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC(size_t(m_blockSize)));
    if (!copy)
        return nullptr;
    // The copy is needed because Attach takes ownership: the frame frees its block itself, so
    // sharing m_block would free it twice. Frames therefore outlive the loader.
    memcpy(copy, m_block, size_t(m_blockSize));
    TBitmap* frame = TBitmap_Create();
    frame->Attach(copy, m_blockSize);
    return frame;
}
