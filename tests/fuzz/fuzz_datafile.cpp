// Fuzz target: the game data file, through both chunk passes and the steps of
// start-up that read what they found (FuzzDataGame.h). The first input byte says
// what the rest is: 0, a whole data file; k from 1 to the number of chunks of
// the game's file, the body of its chunk k, put in that chunk's place (its
// length follows the body; the rest of the file and the offsets into it stay
// where they were), so that mutations reach each chunk reader in a file that
// is otherwise whole.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzDataGame.h"

namespace {

struct FuzzDataChunk {
    uint32_t at;  // the tag's offset
    uint32_t length;
};

// The chunks of the game's file, in file order.
const std::vector<FuzzDataChunk>& FuzzData_Chunks()
{
    static const std::vector<FuzzDataChunk> chunks = [] {
        std::vector<FuzzDataChunk> out;
        const std::vector<uint8_t>& f = fuzzdata::File();
        for (uint32_t at = 8; at + 8 <= f.size();) {
            uint32_t length = 0;
            memcpy(&length, f.data() + at + 4, 4);
            out.push_back({at, length});
            at += 8 + length;
        }
        return out;
    }();
    return chunks;
}

// The game's file with chunk k's body replaced by the bytes.
std::vector<uint8_t> FuzzData_Splice(size_t k, const uint8_t* body, size_t size)
{
    const std::vector<uint8_t>& f = fuzzdata::File();
    const FuzzDataChunk& c = FuzzData_Chunks()[k];
    std::vector<uint8_t> out(f.begin(), f.begin() + c.at + 8);
    out.insert(out.end(), body, body + size);
    out.insert(out.end(), f.begin() + c.at + 8 + c.length, f.end());
    const uint32_t length = static_cast<uint32_t>(size), form = static_cast<uint32_t>(out.size() - 8);
    memcpy(out.data() + c.at + 4, &length, 4);
    memcpy(out.data() + 4, &form, 4);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzdata::Start();
    if (size < 1 || size > (1u << 22)) return 0;
    const size_t chunk = data[0] % (FuzzData_Chunks().size() + 1);
    // An exact copy, so that a read past the end is caught.
    std::vector<uint8_t> file =
        chunk == 0 ? std::vector<uint8_t>(data + 1, data + size) : FuzzData_Splice(chunk - 1, data + 1, size - 1);
    fuzzdata::Load(file);
    fuzzdata::Unload();
    return 0;
}

// Seeds: the whole file, and each chunk's body as the file holds it (but for
// the lists of one entry, whose few bytes the whole file's mutations reach).
std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    const std::vector<uint8_t>& f = fuzzdata::File();
    std::vector<std::vector<uint8_t>> seeds;
    std::vector<uint8_t> whole{0};
    whole.insert(whole.end(), f.begin(), f.end());
    seeds.push_back(whole);
    // The same game in the older layouts (bytecode version 13): its header,
    // options, code, function and variable chunks and the translation of its
    // bytecode, which a mutation of the version byte alone would reach with
    // the records of the newer layouts only.
    PackGame older = fuzzdata::Game();
    older.header.bytecodeVersion = 13;
    older.options.oldLayout = true;
    // Each entry owns its bytecode there (a copy of what it shared), and no
    // chunk holds code locals.
    for (PackCodeEntry& e : older.codeEntries) {
        if (!e.sharedWith) continue;
        e.bytecode = older.codeEntries[*e.sharedWith].bytecode;
        e.sharedWith.reset();
        e.startOffset = 0;
    }
    older.codeLocals.clear();
    if (std::vector<uint8_t> bytes; Pack_WriteDataFile(older, bytes)) {
        bytes.insert(bytes.begin(), 0);
        seeds.push_back(bytes);
    }
    for (size_t k = 0; k < FuzzData_Chunks().size(); ++k) {
        const FuzzDataChunk& c = FuzzData_Chunks()[k];
        if (c.length <= 8) continue;
        std::vector<uint8_t> seed{static_cast<uint8_t>(k + 1)};
        seed.insert(seed.end(), f.begin() + c.at + 8, f.begin() + c.at + 8 + c.length);
        seeds.push_back(seed);
    }
    return seeds;
}
