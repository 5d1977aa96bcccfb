// Damaged skeleton texts: counts that do not fit the attachment they sit in
// are refused with an error text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SkeletonFixtures.h"
#include "sys/skeleton/Skeleton.h"

// Splices one value at a time into the text of a small, otherwise valid mesh, reads it, and checks
// both whether data comes back and which error is given. The atlas is read once, serves all the
// cases of a test, and is freed after the last data read with it.
TEST(SkelCheckReaders, MeshHullsThatDoNotFitTheVerticesAreRefused)
{
    std::string error;
    SkelAtlas* atlas = SkelAtlas_Read(kSkelFixtureAtlas, strlen(kSkelFixtureAtlas), "", nullptr, &error);
    ASSERT_NE(atlas, nullptr) << error;
    auto text = [](const char* hull) {
        return std::string(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
          "skins": {"default": {"s": {"m": {"type": "mesh", "path": "head", "uvs": [0, 0, 1, 0, 1, 1],
          "triangles": [0, 1, 2], "vertices": [0, 0, 1, 0, 1, 1], "hull": )") +
               hull + "}}}}}";
    };
    // The mesh has three vertices, so a hull of 3 just fits and 4 is one too many. Twice
    // 2000000000 is past the int32 range, so a limit tested on a wrapped product could miss it.
    struct Case {
        const char* hull;
        bool read;
    } cases[] = {
        {"3", true}, {"0", true}, {"4", false}, {"-1", false}, {"2000000000", false}, {"-2000000000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hull);
        const std::string t = text(c.hull);
        // The copy has no terminating zero, so the reader has to stop at the size it is given.
        std::vector<char> copy(t.begin(), t.end());
        // The string is shared by the cases; an old message left in it could satisfy the search
        // below.
        error.clear();
        SkelData* data = SkelData_Read(atlas, copy.data(), copy.size(), &error);
        EXPECT_EQ(data != nullptr, c.read) << error;
        if (!c.read) {
            EXPECT_NE(error.find("hull"), std::string::npos) << error;
        }
        if (data) {
            // The hull is kept as a count of coordinates, two for each vertex: 3 becomes 6.
            EXPECT_EQ(data->skins[0]->entries[0].attachment->hullLength, std::stoi(c.hull) * 2);
        }
        SkelData_Free(data);
    }
    SkelAtlas_Free(atlas);
}

// Weighted mesh vertices whose bone counts or bone indices are no int32
// (past its range, NaN's stand-ins) are refused before they are taken as one.
TEST(SkelCheckReaders, WeightedVerticesPastTheIntRangeAreRefused)
{
    std::string error;
    SkelAtlas* atlas = SkelAtlas_Read(kSkelFixtureAtlas, strlen(kSkelFixtureAtlas), "", nullptr, &error);
    ASSERT_NE(atlas, nullptr) << error;
    auto text = [](const char* vertices) {
        return std::string(R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
          "skins": {"default": {"s": {"m": {"type": "mesh", "path": "head", "uvs": [0, 0, 1, 0, 1, 1],
          "triangles": [0, 1, 2], "vertices": )") +
               vertices + "}}}}}";
    };
    // The 15 numbers are three vertices of five: bone count, bone index, x, y and weight. The
    // first number spoils a count and the second an index, and each has its own error text.
    struct Case {
        const char* vertices;
        const char* error;  // null: read
    } cases[] = {
        {"[1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1]", nullptr},
        {"[1.8e19, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1]", "bad weighted vertex"},
        {"[-1e30, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1]", "bad weighted vertex"},
        {"[1, 1e20, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1]", "bad vertex bone index"},
        {"[1, -3e9, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1]", "bad vertex bone index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        const std::string t = text(c.vertices);
        std::vector<char> copy(t.begin(), t.end());
        error.clear();
        SkelData* data = SkelData_Read(atlas, copy.data(), copy.size(), &error);
        EXPECT_EQ(data != nullptr, c.error == nullptr) << error;
        // Matching the text shows that the intended check refused the mesh, not some other one.
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
        SkelData_Free(data);
    }
    SkelAtlas_Free(atlas);
}
