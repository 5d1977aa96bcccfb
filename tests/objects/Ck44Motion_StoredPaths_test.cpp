// Paths read from the game data file's "PATH" chunk whose stored precision
// lies past the smoothing depths. Such a precision is held at the deepest
// (8); from 2^31 on it was read as a negative number and held at 0, and a
// smooth path kept only its two end points: its middle was cut off and a
// follower went straight from the first point to the last.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "Pack_Game.h"
#include "data/Code_Chunks.h"
#include "objects/Path.h"
#include "runner/Run_DataFile.h"

namespace Ck44Motion {

struct Ck44MotionStoredPaths : testing::Test {
    void SetUp() override { Path_FreeAll(); }
    void TearDown() override
    {
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
        Path_FreeAll();
    }
    // Writes one open smooth path per precision and loads the file.
    static void LoadSmoothPaths(const std::vector<uint32_t>& precisions)
    {
        PackGame g;
        g.header.projectName = "StoredPaths";
        for (uint32_t precision : precisions) {
            PackPath p;
            p.name = "bend" + std::to_string(g.paths.size());
            p.kind = 1;
            p.closed = 0;
            p.precision = precision;
            p.points = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}};
            g.paths.push_back(p);
        }
        static std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        ConsoleCapture capture;
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
        Path_RegisterChunkLoader();
        ASSERT_TRUE(Code_Load(file.data(), static_cast<uint32_t>(file.size())));
        ASSERT_TRUE(LoadGameChunks(file.data(), static_cast<uint32_t>(file.size()))) << capture.error.Text();
    }
};

TEST_F(Ck44MotionStoredPaths, APrecisionPastTheDepthsIsTheDeepest)
{
    const std::vector<uint32_t> stored = {8, 9, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    ASSERT_NO_FATAL_FAILURE(LoadSmoothPaths(stored));
    ASSERT_EQ(Path_GetCount(), static_cast<int32_t>(stored.size()));
    const CPath* deepest = Path_Data(0);
    ASSERT_NE(deepest, nullptr);
    // The smoothed bend passes well inside the corner at (100, 0).
    ASSERT_GT(deepest->GetGeneratedCount(), 3);
    for (int32_t i = 0; i < Path_GetCount(); ++i) {
        SCOPED_TRACE(testing::Message() << "stored precision " << stored[i]);
        const CPath* p = Path_Data(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetPrecision(), 8);
        EXPECT_EQ(p->GetGeneratedCount(), deepest->GetGeneratedCount());
        EXPECT_FLOAT_EQ(p->GetLength(), deepest->GetLength());
        EXPECT_FLOAT_EQ(p->GetXAt(0.5f), deepest->GetXAt(0.5f));
        EXPECT_FLOAT_EQ(p->GetYAt(0.5f), deepest->GetYAt(0.5f));
    }
}

}  // namespace Ck44Motion
