// Fuzz target: the skeleton layer's two readers. The input is an atlas text,
// a zero byte and a skeleton JSON text; the JSON is read over the atlas when
// that is accepted, else over the fixture atlas. An accepted skeleton is
// posed, animated and bounded once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../skeleton/SkeletonFixtures.h"
#include "sys/skeleton/Skeleton.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* zero = static_cast<const uint8_t*>(memchr(data, 0, size));
    size_t atlasLength = zero ? size_t(zero - data) : size;
    // Exact copies, so that a read past either text's end is caught.
    std::vector<char> atlasText(data, data + atlasLength);
    std::vector<char> jsonText(zero ? reinterpret_cast<const char*>(zero) + 1 : nullptr,
                               zero ? reinterpret_cast<const char*>(data) + size : nullptr);
    std::string error;
    SkelAtlas* atlas = SkelAtlas_Read(atlasText.data(), atlasText.size(), "", nullptr, &error);
    if (!atlas) atlas = SkelAtlas_Read(kSkelFixtureAtlas, strlen(kSkelFixtureAtlas), "", nullptr, &error);
    SkelData* skeleton = SkelData_Read(atlas, jsonText.data(), jsonText.size(), &error);
    if (skeleton) {
        Skel* s = Skel_Create(skeleton);
        SkelStateData* sd = SkelStateData_Create(skeleton);
        SkelState* st = SkelState_Create(sd);
        for (size_t i = 0; i < skeleton->animations.size() && i < 4; ++i)
            SkelState_SetAnimation(st, int32_t(i), &skeleton->animations[i], i % 2 == 0);
        SkelState_Update(st, 0.7f);
        SkelState_Apply(st, s);
        Skel_UpdateWorldTransform(s);
        SkelBounds bounds;
        SkelBounds_Update(&bounds, s);
        SkelBounds_ContainsPoint(&bounds, 1, 1);
        for (const SkelSlot& slot : s->slots) {
            if (!slot.attachment) continue;
            std::vector<float> v(size_t(slot.attachment->worldVerticesLength) + 8);
            Skel_ComputeWorldVertices(s, slot, slot.attachment, v.data(), 0, 2);
        }
        SkelState_Free(st);
        SkelStateData_Free(sd);
        Skel_Free(s);
    }
    SkelData_Free(skeleton);
    SkelAtlas_Free(atlas);
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    std::vector<uint8_t> seed(kSkelFixtureAtlas, kSkelFixtureAtlas + strlen(kSkelFixtureAtlas));
    seed.push_back(0);
    seed.insert(seed.end(), kSkelFixtureJson, kSkelFixtureJson + strlen(kSkelFixtureJson));
    return {seed};
}
