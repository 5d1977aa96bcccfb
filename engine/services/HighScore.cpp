// The high-score table and its file "hiscore.dat":
//   "HISC", u32 total length, then 10 rows, place 1 first; a row with a name is
//   u32 n, n bytes, 0xF0 padding to a multiple of 4, i32 score; a row without
//   one is u32 0 and its i32 score. Little-endian.
#include "services/HighScore.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "text/Graphics_Text.h"

namespace {

struct HighScoreRow {
    std::string name;
    bool hasName = false;
    int32_t score = 0;
};

HighScoreRow s_highScores[HIGHSCORE_PLACES];
bool s_highScoreChanged = false;
const char kHighScoreFile[] = "hiscore.dat";
const char kHighScoreDefaultName[] = "<nobody>";

void HighScore_PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t HighScore_GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void HighScore_Clear()
{
    for (HighScoreRow& row : s_highScores) {
        row.name = kHighScoreDefaultName;
        row.hasName = true;
        row.score = 0;
    }
}

bool HighScore_Add(const char* name, int32_t score)
{
    for (int32_t place = 0; place < HIGHSCORE_PLACES; ++place) {
        if (s_highScores[place].score >= score) continue;
        for (int32_t i = HIGHSCORE_PLACES - 1; i > place; --i) s_highScores[i] = s_highScores[i - 1];
        s_highScores[place].name = name ? name : "";
        s_highScores[place].hasName = name != nullptr;
        s_highScores[place].score = score;
        s_highScoreChanged = true;
        return true;
    }
    return false;
}

const char* HighScore_GetName(int32_t place)
{
    if (place < 1 || place > HIGHSCORE_PLACES) return nullptr;
    const HighScoreRow& row = s_highScores[place - 1];
    return row.hasName ? row.name.c_str() : nullptr;
}

int32_t HighScore_GetValue(int32_t place)
{
    return place < 1 || place > HIGHSCORE_PLACES ? 0 : s_highScores[place - 1].score;
}

void HighScore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // In 64 bits: a table spread over the whole integer range must not wrap.
    const int64_t step = (static_cast<int64_t>(y2) - y1) / 10;
    int64_t y = y1;
    for (int32_t place = 1; place <= HIGHSCORE_PLACES; ++place, y += step) {
        GR_Text_Draw(static_cast<float>(x1), static_cast<float>(y), HighScore_GetName(place), -1, -1);
        char score[256];
        snprintf(score, sizeof score, "%d", HighScore_GetValue(place));
        const int64_t right = static_cast<int64_t>(x2) - GR_Text_Width(score, -1);
        GR_Text_Draw(static_cast<float>(right), static_cast<float>(y), score, -1, -1);
    }
}

bool HighScore_Changed() { return s_highScoreChanged; }

void HighScore_Serialise(uint8_t** bytes, int32_t* size)
{
    std::vector<uint8_t> out = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    // A row without a name is written as a name of length 0 followed by its
    // score, as the reader takes it: writing 0 in place of the score would
    // lose the score of every such row, and of an empty name, at the next load.
    for (const HighScoreRow& row : s_highScores) {
        const uint32_t n = row.hasName ? static_cast<uint32_t>(row.name.size()) : 0;
        HighScore_PutU32(out, n);
        if (n > 0) out.insert(out.end(), row.name.begin(), row.name.end());
        for (uint32_t pad = ((n + 3) & ~3u) - n; pad > 0; --pad) out.push_back(0xF0);
        HighScore_PutU32(out, static_cast<uint32_t>(row.score));
    }
    const uint32_t total = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(total >> (8 * i));
    *size = static_cast<int32_t>(out.size());
    *bytes = static_cast<uint8_t*>(MemoryManager::Alloc(out.size(), __FILE__, __LINE__, false));
    memcpy(*bytes, out.data(), out.size());
}

bool HighScore_Deserialise(const uint8_t* bytes, int32_t size)
{
    if (bytes == nullptr || size < 8 || memcmp(bytes, "HISC", 4) != 0) return false;
    const uint32_t total = HighScore_GetU32(bytes + 4);
    if (static_cast<uint32_t>(size) < total) return false;
    // Rows are read only from bytes the file holds; a row that runs past the
    // end stops the reading and leaves its place and the later ones as they are.
    const uint64_t end = static_cast<uint64_t>(size);
    uint64_t pos = 8;
    for (HighScoreRow& row : s_highScores) {
        if (pos + 4 > end) break;
        const uint32_t n = HighScore_GetU32(bytes + pos);
        const uint64_t padded = (static_cast<uint64_t>(n) + 3) & ~uint64_t(3);
        if (pos + 4 + padded + 4 > end) break;
        pos += 4;
        row.hasName = n != 0;
        row.name.assign(reinterpret_cast<const char*>(bytes + pos), n);
        pos += padded;
        row.score = static_cast<int32_t>(HighScore_GetU32(bytes + pos));
        pos += 4;
    }
    return true;
}

void HighScore_Load()
{
    s_highScoreChanged = false;
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(kHighScoreFile, &size);
    if (bytes == nullptr) return;
    HighScore_Deserialise(bytes, size);
    MemoryManager::Free(bytes);
}

void HighScore_Save()
{
    if (!s_highScoreChanged) return;
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    HighScore_Serialise(&bytes, &size);
    // Written whole beside the file and moved over it: a write that fails (a
    // full disk) leaves the scores saved before, and the table is written
    // again at the next save.
    if (LoadSave_WriteFileAtomic(kHighScoreFile, bytes, size)) s_highScoreChanged = false;
    MemoryManager::Free(bytes);
}
