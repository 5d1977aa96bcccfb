// Mesh triangles whose indices are no int32 (past its range either way) are
// refused as out of range before they are taken as one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SkeletonFixtures.h"
#include "sys/skeleton/Skeleton.h"

// Reads one small mesh skeleton seven times, each with another triangles array put into the JSON,
// and expects only the array naming the mesh's three vertices, 0 to 2, to load. One atlas serves
// all the cases and is freed after the last skeleton.
TEST(CastCheck15Readers, TriangleIndicesPastTheIntRangeAreRefused)
{
    std::string error;
    SkelAtlas* atlas = SkelAtlas_Read(kSkelFixtureAtlas, strlen(kSkelFixtureAtlas), "", nullptr, &error);
    ASSERT_NE(atlas, nullptr) << error;
    auto text = [](const char* triangles) {
        return std::string(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
          "skins": {"default": {"s": {"m": {"type": "mesh", "path": "head", "uvs": [0, 0, 1, 0, 1, 1],
          "vertices": [0, 0, 1, 0, 1, 1], "triangles": )") +
               triangles + "}}}}}";
    };
    // 3 is the first index past the vertices and 1.5 is no whole number; 3e9 and -3e9 lie just
    // outside int32, the rest far outside.
    struct Case {
        const char* triangles;
        bool read;
    } cases[] = {
        {"[0, 1, 2]", true},         {"[0, 1, 3]", false},    {"[0, 1, 1.5]", false}, {"[0, 1, 3e9]", false},
        {"[0, 1, -3e9]", false},     {"[0, 1e20, 2]", false}, {"[-1e30, 1, 2]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.triangles);
        const std::string t = text(c.triangles);
        // The copy has no terminating zero, so the length passed is the reader's only end mark.
        std::vector<char> copy(t.begin(), t.end());
        error.clear();
        SkelData* data = SkelData_Read(atlas, copy.data(), copy.size(), &error);
        EXPECT_EQ(data != nullptr, c.read) << error;
        if (!c.read) {
            // Checks the reason too, so a refusal over some other part of the JSON does not pass.
            EXPECT_NE(error.find("triangle index out of range"), std::string::npos) << error;
        }
        SkelData_Free(data);
    }
    SkelAtlas_Free(atlas);
}
