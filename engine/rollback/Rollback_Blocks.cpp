#include "rollback/Rollback_Blocks.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A block carries its capacity in front of it.
constexpr size_t kBlockHeader = 16;
constexpr size_t kBlocksKept = 48;

struct FreeBlocks {
    std::vector<unsigned char*> blocks;
    ~FreeBlocks()
    {
        for (unsigned char* b : blocks) ::free(b);
    }
};
FreeBlocks s_freeBlocks;

size_t HeaderCapacity(const unsigned char* base)
{
    size_t capacity = 0;
    memcpy(&capacity, base, sizeof capacity);
    return capacity;
}

}  // namespace

void* RollbackBlock_Take(size_t size)
{
    std::vector<unsigned char*>& pool = s_freeBlocks.blocks;
    for (size_t k = pool.size(); k-- > 0;) {
        unsigned char* base = pool[k];
        if (HeaderCapacity(base) < size) continue;
        pool[k] = pool.back();
        pool.pop_back();
        return base + kBlockHeader;
    }
    const size_t capacity = size + size / 8 + 64;
    unsigned char* base = static_cast<unsigned char*>(malloc(capacity + kBlockHeader));
    if (base == nullptr) return nullptr;
    memcpy(base, &capacity, sizeof capacity);
    return base + kBlockHeader;
}

void RollbackBlock_Give(void* block)
{
    if (block == nullptr) return;
    unsigned char* base = static_cast<unsigned char*>(block) - kBlockHeader;
    if (s_freeBlocks.blocks.size() < kBlocksKept) s_freeBlocks.blocks.push_back(base);
    else free(base);
}

size_t RollbackBlock_Capacity(const void* block)
{
    return block ? HeaderCapacity(static_cast<const unsigned char*>(block) - kBlockHeader) : 0;
}
