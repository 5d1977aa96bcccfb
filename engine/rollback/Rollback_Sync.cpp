#include "rollback/Rollback_Sync.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/Console.h"
#include "platform/Paths.h"
#include "platform/Timing.h"
#include "sys/window/SysDialogs.h"

bool GameInput_Init(GameInput* input, const uint8_t* bits, int32_t size)
{
    if (size <= 0 || size > GAMEINPUT_BYTES) {
        ErrorConsole_Output("Rollback: an input of %d bytes is refused (1 to %d bytes).\n", size, GAMEINPUT_BYTES);
        return false;
    }
    input->frame = -1;
    input->unused = -1;
    input->size = size;
    memset(input->bits, 0, sizeof input->bits);
    if (bits) memcpy(input->bits, bits, static_cast<size_t>(size));
    return true;
}

// ---------------------------------------------------------------------------
// The ring.

namespace {

SavedFrame& SlotOf(Sync* sync, int32_t frame)
{
    const int32_t n = frame % SYNC_RING_SLOTS;
    return sync->ring[n < 0 ? n + SYNC_RING_SLOTS : n];
}

const uint8_t* s_verifiedState = nullptr;
const SavedFrame* s_worldState = nullptr;
const uint8_t* s_loadAfterSave = nullptr;
struct ComparedState {
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    uint32_t checksum = 0;
};
ComparedState s_compared;

void FreeSlot(Sync* sync, SavedFrame& slot)
{
    if (slot.state) sync->listener->FreeBuffer(slot.state);
    if (slot.list) sync->listener->FreeBuffer(slot.list);
    slot.state = nullptr;
    slot.list = nullptr;
}

}  // namespace

const uint8_t* Sync_VerifiedState() { return s_verifiedState; }
const uint8_t* Sync_LoadAfterSave() { return s_loadAfterSave; }
const SavedFrame* Sync_WorldState() { return s_worldState; }

void Sync_SetComparedState(const uint8_t* bytes, int32_t length, uint32_t checksum)
{
    s_compared = {bytes, bytes ? length : 0, checksum};
}
bool Sync_Comparing() { return s_compared.bytes != nullptr; }

void Sync_Init(Sync* sync, SessionListener* listener, int32_t predictionWindow, int32_t players, int32_t inputSize)
{
    sync->listener = listener;
    sync->predictionWindow = predictionWindow;
    sync->players = players;
    sync->inputSize = inputSize;
    sync->frameCount = 0;
    sync->checkedState = nullptr;
}

void Sync_Free(Sync* sync)
{
    if (sync->listener == nullptr) return;
    for (SavedFrame& slot : sync->ring) FreeSlot(sync, slot);
}

void Sync_IncrementFrame(Sync* sync)
{
    ++sync->frameCount;
    Sync_SaveCurrentFrame(sync);
}

void Sync_IncrementFrameBeforeLoad(Sync* sync, int32_t loadFrame)
{
    ++sync->frameCount;
    const SavedFrame& load = SlotOf(sync, loadFrame);
    const bool checked = &load != &SlotOf(sync, sync->frameCount) && load.frame == loadFrame && load.state &&
                         load.stateSize > 0 && Rollback_Checksum(load.state, load.stateSize) == load.checksum;
    // A state that fails its check is left to the load, which refuses it.
    s_loadAfterSave = checked ? load.state : nullptr;
    Sync_SaveCurrentFrame(sync);
    s_loadAfterSave = nullptr;
    if (!checked) return;
    sync->checkedState = load.state;
    sync->checkedFrame = loadFrame;
}

void Sync_SaveCurrentFrame(Sync* sync)
{
    sync->checkedState = nullptr;
    SavedFrame& slot = SlotOf(sync, sync->frameCount);
    const ComparedState& c = s_compared;
    if (c.bytes && slot.frame == sync->frameCount && slot.state == nullptr && slot.list &&
        sync->listener->SaveMatches(c.bytes, c.length, slot.list, slot.listSize)) {
        // The state a save would give is the compared one, whose block was
        // taken out of this slot: it goes back with the checksum it had.
        slot.state = const_cast<uint8_t*>(c.bytes);
        slot.stateSize = c.length;
        slot.checksum = c.checksum;
        Rollback_Log("=== Saved frame info %d (size: %d  checksum: %08x).\n", slot.frame, slot.stateSize,
                     slot.checksum);
        sync->lastSavedFrame = sync->frameCount;
        return;
    }
    FreeSlot(sync, slot);
    slot.frame = sync->frameCount;
    slot.reserved = 0;
    slot.stateSize = 0;
    slot.listSize = 0;
    sync->listener->SaveGameState(&slot.state, &slot.stateSize, &slot.list, &slot.listSize);
    if (c.bytes && slot.state && slot.stateSize == c.length &&
        memcmp(slot.state, c.bytes, static_cast<size_t>(c.length)) == 0)
        slot.checksum = c.checksum;
    else slot.checksum = Rollback_Checksum(slot.state, slot.state ? slot.stateSize : 0);
    Rollback_Log("=== Saved frame info %d (size: %d  checksum: %08x).\n", slot.frame, slot.stateSize, slot.checksum);
    sync->lastSavedFrame = sync->frameCount;
}

bool Sync_LoadFrame(Sync* sync, int32_t frame, bool worldIsLastSaved)
{
    SavedFrame& slot = SlotOf(sync, frame);
    if (slot.frame != frame || slot.state == nullptr || slot.stateSize <= 0) {
        ++sync->refusedLoads;
        ErrorConsole_Output("Rollback: frame %d is not in the saved-state ring; nothing loaded.\n", frame);
        return false;
    }
    Rollback_Log("=== Loading frame info %d (size: %d  checksum: %08x).\n", frame, slot.stateSize, slot.checksum);
    // Checked just before the last save, which this load follows.
    const bool checked = worldIsLastSaved && sync->checkedState == slot.state && sync->checkedFrame == frame;
    sync->checkedState = nullptr;
    if (!checked && Rollback_Checksum(slot.state, slot.stateSize) != slot.checksum) {
        ++sync->refusedLoads;
        ErrorConsole_Output("Rollback: the saved state of frame %d no longer matches its checksum; nothing loaded.\n",
                            frame);
        return false;
    }
    s_verifiedState = slot.state;
    // Nothing ran since the last save, its bytes among the rest.
    const SavedFrame& world = Sync_GetLastSavedFrame(sync);
    if (worldIsLastSaved && &world != &slot && world.frame == sync->lastSavedFrame && world.state &&
        world.stateSize > 0)
        s_worldState = &world;
    const bool taken = sync->listener->LoadGameState(slot.state, slot.stateSize, slot.list, slot.listSize);
    s_worldState = nullptr;
    s_verifiedState = nullptr;
    // The game refused the state (it does not read back) and stays in the
    // frame it was in: so does the frame count.
    if (!taken) {
        ++sync->refusedLoads;
        ErrorConsole_Output("Rollback: the game could not take back the saved state of frame %d; nothing loaded.\n",
                            frame);
        return false;
    }
    sync->frameCount = slot.frame;
    sync->lastSavedFrame = slot.frame;
    return true;
}

const SavedFrame& Sync_GetLastSavedFrame(const Sync* sync)
{
    const int32_t n = sync->lastSavedFrame % SYNC_RING_SLOTS;
    return sync->ring[n < 0 ? n + SYNC_RING_SLOTS : n];
}

uint8_t* Sync_TakeState(Sync* sync, int32_t frame, int32_t* length)
{
    SavedFrame& slot = SlotOf(sync, frame);
    *length = 0;
    if (slot.frame != frame || slot.state == nullptr) return nullptr;
    uint8_t* state = slot.state;
    *length = slot.stateSize;
    slot.state = nullptr;
    return state;
}

void Sync_DropState(Sync* sync, int32_t frame)
{
    SavedFrame& slot = SlotOf(sync, frame);
    if (slot.frame != frame || slot.state == nullptr) return;
    sync->listener->FreeBuffer(slot.state);
    slot.state = nullptr;
}

void Sync_PutBackState(Sync* sync, int32_t frame, uint8_t* state, int32_t length)
{
    if (state == nullptr) return;
    SavedFrame& slot = SlotOf(sync, frame);
    if (slot.state == state) return;
    if (slot.frame == frame && slot.state == nullptr) {
        slot.state = state;
        slot.stateSize = length;
        return;
    }
    sync->listener->FreeBuffer(state);
}

// ---------------------------------------------------------------------------
// The checksum. The sums are 32-bit and wrap; the shifts are arithmetic.

namespace {

// The checksum's sums over a run of L words: the plain sum, and the sum with
// weights L, L - 1, .., 1 (the number of additions to sum2 each word takes
// part in when the run ends a block). All modulo 2^32, words signed.
struct RunSums {
    uint32_t plain = 0, weighted = 0;
};

RunSums RunScalar(const uint8_t* p, int32_t length)
{
    RunSums s;
    for (int32_t i = 0; i < length; ++i) {
        int16_t w;
        memcpy(&w, p + 2 * i, 2);
        const uint32_t x = static_cast<uint32_t>(static_cast<int32_t>(w));
        s.plain += x;
        s.weighted += x * static_cast<uint32_t>(length - i);
    }
    return s;
}

// The words between two reductions of the sums.
constexpr int32_t kChecksumBlock = 360;

// The two sums folded as the checksum folds them after each block.
inline void FoldSums(uint32_t* sum1, uint32_t* sum2)
{
    *sum1 = (*sum1 & 0xFFFF) + static_cast<uint32_t>(static_cast<int32_t>(*sum1) >> 16);
    *sum2 = (*sum2 & 0xFFFF) + static_cast<uint32_t>(static_cast<int32_t>(*sum2) >> 16);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ROLLBACK_CHECKSUM_VECTORS 1

// The sum of the four lanes.
inline uint32_t Total128(__m128i x)
{
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(x));
}

// Steps of 8 words (SSE2) or 32 words (AVX2). In step c of v, lane l weighs
// K (v - 1 - c) + (K - l) with K words a step: the lane part is one multiply-
// add per register, the step part the running sum of the steps before.
RunSums RunSteps8(const uint8_t* p, int32_t steps)
{
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i lanes = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i sum = _mm_setzero_si128(), before = _mm_setzero_si128(), lane = _mm_setzero_si128();
    for (int32_t c = 0; c < steps; ++c) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * c));
        before = _mm_add_epi32(before, sum);
        sum = _mm_add_epi32(sum, _mm_madd_epi16(w, ones));
        lane = _mm_add_epi32(lane, _mm_madd_epi16(w, lanes));
    }
    return {Total128(sum), 8 * Total128(before) + Total128(lane)};
}

__attribute__((target("avx2"))) uint32_t Total256(__m256i y)
{
    return Total128(_mm_add_epi32(_mm256_castsi256_si128(y), _mm256_extracti128_si256(y, 1)));
}

// The running sums of 32-word steps: of the words, of the steps before, and
// of the words times their weights within a step (32 down to 1).
struct Steps32 {
    __m256i sum, before, lane;
};

__attribute__((target("avx2"), always_inline)) inline Steps32 NoSteps32()
{
    return {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
}

__attribute__((target("avx2"), always_inline)) inline void Step32(Steps32& s, const uint8_t* p)
{
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i high = _mm256_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m256i low = _mm256_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    s.before = _mm256_add_epi32(s.before, s.sum);
    s.sum = _mm256_add_epi32(s.sum, _mm256_add_epi32(_mm256_madd_epi16(a, ones), _mm256_madd_epi16(b, ones)));
    s.lane = _mm256_add_epi32(s.lane, _mm256_add_epi32(_mm256_madd_epi16(a, high), _mm256_madd_epi16(b, low)));
}

__attribute__((target("avx2"))) RunSums RunSteps32(const uint8_t* p, int32_t steps)
{
    Steps32 s = NoSteps32();
    for (int32_t c = 0; c < steps; ++c) Step32(s, p + 64 * c);
    return {Total256(s.sum), 32 * Total256(s.before) + Total256(s.lane)};
}

// Whole blocks of 360 words (AVX2), each folded in turn, in one call: 11
// steps of 32 words and a last one of 8. The weighted sum of a block is one
// vector total: 32 before + lane (the weights of the 352-word run), plus 8
// sum (the 8 words after it), plus the last 8 words' own weights.
__attribute__((target("avx2"))) void WholeBlocks32(const uint8_t* p, int32_t blocks, uint32_t* sum1, uint32_t* sum2)
{
    static_assert(kChecksumBlock == 11 * 32 + 8, "11 steps of 32 words and one of 8");
    const __m128i ones8 = _mm_set1_epi16(1);
    const __m128i lanes8 = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    uint32_t s1 = *sum1, s2 = *sum2;
    for (int32_t k = 0; k < blocks; ++k, p += 2 * kChecksumBlock) {
        Steps32 s = NoSteps32();
        for (int32_t c = 0; c < 11; ++c) Step32(s, p + 64 * c);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 64 * 11));
        const __m256i lastPlain = _mm256_inserti128_si256(_mm256_setzero_si256(), _mm_madd_epi16(w, ones8), 0);
        const __m256i lastLane = _mm256_inserti128_si256(_mm256_setzero_si256(), _mm_madd_epi16(w, lanes8), 0);
        const __m256i weighted = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(s.before, 5), s.lane),
                                                  _mm256_add_epi32(_mm256_slli_epi32(s.sum, 3), lastLane));
        s2 += static_cast<uint32_t>(kChecksumBlock) * s1 + Total256(weighted);
        s1 += Total256(_mm256_add_epi32(s.sum, lastPlain));
        FoldSums(&s1, &s2);
    }
    *sum1 = s1;
    *sum2 = s2;
}

__attribute__((target("avx512f"))) uint32_t Total512(__m512i z)
{
    // The zero-masked extracts: the plain ones start from an undefined value
    // that the compiler's warnings take for an uninitialised one.
    return Total256(
        _mm256_add_epi32(_mm512_maskz_extracti64x4_epi64(0xF, z, 0), _mm512_maskz_extracti64x4_epi64(0xF, z, 1)));
}

// A whole block of n words (1 to 360) in steps of 32 (AVX-512): the last
// step loads only the words that remain, the others read as 0. The lane
// weights are those of a run of 32 v words, each (32 v - n) above the
// block's own.
__attribute__((target("avx512f,avx512bw"))) RunSums BlockSteps64(const uint8_t* p, int32_t n)
{
    const __m512i ones = _mm512_set1_epi16(1);
    const __m512i lanes = _mm512_set_epi16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                           22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32);
    const int32_t steps = (n + 31) / 32;
    const int32_t rest = n - 32 * (steps - 1);
    const __mmask32 kept = rest == 32 ? ~__mmask32{0} : (__mmask32{1} << rest) - 1;
    __m512i sum = _mm512_setzero_si512(), before = _mm512_setzero_si512(), lane = _mm512_setzero_si512();
    for (int32_t c = 0; c < steps; ++c) {
        const __m512i w = c + 1 < steps ? _mm512_loadu_si512(p + 64 * c) : _mm512_maskz_loadu_epi16(kept, p + 64 * c);
        before = _mm512_add_epi32(before, sum);
        sum = _mm512_add_epi32(sum, _mm512_madd_epi16(w, ones));
        lane = _mm512_add_epi32(lane, _mm512_madd_epi16(w, lanes));
    }
    // The weighted sum is linear in the lanes: one total of 32 before + lane
    // - (32 v - n) sum.
    const __m512i over = _mm512_mullo_epi32(sum, _mm512_set1_epi32(32 * steps - n));
    const __m512i weighted = _mm512_sub_epi32(_mm512_add_epi32(_mm512_maskz_slli_epi32(0xFFFF, before, 5), lane), over);
    return {Total512(sum), Total512(weighted)};
}

// Each word's weight in a whole block, 360 - i for the i-th: 16-bit numbers.
struct BlockWeights {
    alignas(64) int16_t w[kChecksumBlock];
    constexpr BlockWeights() : w{}
    {
        for (int32_t i = 0; i < kChecksumBlock; ++i) w[i] = static_cast<int16_t>(kChecksumBlock - i);
    }
};
constexpr BlockWeights s_blockWeights;

// The two halves added (zero-masked extracts, as in Total512).
__attribute__((target("avx512f"))) __m256i Halves512(__m512i z)
{
    return _mm256_add_epi32(_mm512_maskz_extracti64x4_epi64(0xF, z, 0), _mm512_maskz_extracti64x4_epi64(0xF, z, 1));
}

// Whole blocks of 360 words (AVX-512), each folded in turn, in one call: 11
// steps of 32 words and a last one of 8. The weighted sum takes each word
// times its weight in the block in one multiply-add a step, without the
// running sums of the steps before, and both sums are totalled together.
__attribute__((target("avx512f,avx512bw"))) void WholeBlocks64(const uint8_t* p, int32_t blocks, uint32_t* sum1,
                                                               uint32_t* sum2)
{
    static_assert(kChecksumBlock == 11 * 32 + 8, "11 steps of 32 words and one of 8");
    const int16_t* const weights = s_blockWeights.w;
    const __m512i ones = _mm512_set1_epi16(1);
    const __m128i lastWeights = _mm_load_si128(reinterpret_cast<const __m128i*>(weights + 11 * 32));
    uint32_t s1 = *sum1, s2 = *sum2;
    for (int32_t k = 0; k < blocks; ++k, p += 2 * kChecksumBlock) {
        __m512i plain = _mm512_setzero_si512(), weighted = _mm512_setzero_si512();
        for (int32_t c = 0; c < 11; ++c) {
            const __m512i w = _mm512_loadu_si512(p + 64 * c);
            plain = _mm512_add_epi32(plain, _mm512_madd_epi16(w, ones));
            weighted = _mm512_add_epi32(weighted, _mm512_madd_epi16(w, _mm512_load_si512(weights + 32 * c)));
        }
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 64 * 11));
        plain = _mm512_add_epi32(plain, _mm512_zextsi128_si512(_mm_madd_epi16(w, _mm_set1_epi16(1))));
        weighted = _mm512_add_epi32(weighted, _mm512_zextsi128_si512(_mm_madd_epi16(w, lastWeights)));
        // Both totals at once: the halves added, then pairs side by side.
        const __m256i pairs = _mm256_hadd_epi32(Halves512(plain), Halves512(weighted));
        __m128i t = _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
        t = _mm_hadd_epi32(t, t);
        s2 += static_cast<uint32_t>(kChecksumBlock) * s1 + static_cast<uint32_t>(_mm_extract_epi32(t, 1));
        s1 += static_cast<uint32_t>(_mm_cvtsi128_si32(t));
        FoldSums(&s1, &s2);
    }
    *sum1 = s1;
    *sum2 = s2;
}

#endif

// The widest vector steps the processor has (and the limit set on them).
int32_t s_vectorLimit = 64;
const int32_t s_vectorBytes =
#if defined(ROLLBACK_CHECKSUM_VECTORS)
    __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f") ? 64
    : __builtin_cpu_supports("avx2")                                        ? 32
                                                                            : 16;
#else
    16;
#endif

// One reduction block of n words (n <= 360): its plain sum, and the sum of
// each word times the number of additions to sum2 it takes part in (n - i).
// The block is cut into runs; a run of L words starting at word s adds its
// own weighted sum plus (n - s - L) times its plain sum; width: the vector
// steps to take (Rollback_VectorBytes).
RunSums BlockSums(const uint8_t* p, int32_t n, int32_t width)
{
#if defined(ROLLBACK_CHECKSUM_VECTORS)
    if (width == 64) return BlockSteps64(p, n);
#endif
    RunSums block;
    int32_t at = 0;
    auto add = [&](RunSums run, int32_t length) {
        block.weighted += static_cast<uint32_t>(n - at - length) * run.plain + run.weighted;
        block.plain += run.plain;
        at += length;
    };
#if defined(ROLLBACK_CHECKSUM_VECTORS)
    if (width >= 32 && n >= 32) add(RunSteps32(p, n / 32), n / 32 * 32);
    if (n - at >= 8) add(RunSteps8(p + 2 * at, (n - at) / 8), (n - at) / 8 * 8);
#endif
    if (at < n) add(RunScalar(p + 2 * at, n - at), n - at);
    return block;
}

}  // namespace

int32_t Rollback_VectorBytes() { return s_vectorBytes < s_vectorLimit ? s_vectorBytes : s_vectorLimit; }
void Rollback_LimitVectorBytes(int32_t bytes) { s_vectorLimit = bytes; }

uint32_t Rollback_Checksum(const uint8_t* bytes, int32_t length)
{
    uint32_t sum1 = 0xFFFF, sum2 = 0xFFFF;
    int32_t words = length > 0 ? length / 2 : 0;
    const uint8_t* p = bytes;
    const int32_t width = Rollback_VectorBytes();
#if defined(ROLLBACK_CHECKSUM_VECTORS)
    if (width >= 32 && words >= kChecksumBlock) {
        const int32_t blocks = words / kChecksumBlock;
        if (width == 64) WholeBlocks64(p, blocks, &sum1, &sum2);
        else WholeBlocks32(p, blocks, &sum1, &sum2);
        p += 2 * static_cast<size_t>(blocks) * kChecksumBlock;
        words -= blocks * kChecksumBlock;
    }
#endif
    while (words > 0) {
        const int32_t block = words < kChecksumBlock ? words : kChecksumBlock;
        words -= block;
        const RunSums sums = BlockSums(p, block, width);
        p += 2 * block;
        sum2 += static_cast<uint32_t>(block) * sum1 + sums.weighted;
        sum1 += sums.plain;
        FoldSums(&sum1, &sum2);
    }
    if (length > 0 && (length & 1)) {
        sum1 += *p;
        sum2 += sum1;
    }
    const uint32_t high = (sum2 & 0xFFFF0000u) + (sum2 << 16);
    const uint32_t low = static_cast<uint32_t>(static_cast<int32_t>(sum1) >> 16) + (sum1 & 0xFFFF);
    return high | low;
}

// ---------------------------------------------------------------------------
// The log.

namespace {

struct LogState {
    bool decided = false;
    bool on = false;
    bool fileDecided = false;
    FILE* file = nullptr;
    int64_t base = -1;
};
LogState s_log;

bool SwitchFromEnvironment(const char* name)
{
    const char* value = getenv(name);
    if (value == nullptr) return false;
    char text[1025];
    snprintf(text, sizeof text, "%s", value);
    return Rollback_SwitchOn(text);
}

// "log-<pid>.log" in the save folder, opened without following a link.
FILE* OpenLogFile()
{
    const char* folder = GetSavePrePend();
    if (folder == nullptr || folder[0] == '\0') return nullptr;
    char name[128];
    snprintf(name, sizeof name, "log-%d.log", static_cast<int>(getpid()));
    const std::string path = std::string(folder) + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "w");
    if (f == nullptr) close(fd);
    return f;
}

}  // namespace

bool Rollback_SwitchOn(const char* value)
{
    if (value == nullptr) return false;
    if (strcasecmp(value, "true") == 0) return true;
    return strtol(value, nullptr, 10) != 0;
}

void Rollback_LogReset()
{
    if (s_log.file) fclose(s_log.file);
    s_log = LogState{};
}

void Rollback_Log(const char* format, ...)
{
    if (!s_log.decided) {
        s_log.decided = true;
        s_log.on = SwitchFromEnvironment("rollback_log");
    }
    if (!s_log.on) return;
    if (!s_log.fileDecided) {
        s_log.fileDecided = true;
        if (SwitchFromEnvironment("rollback_log_file")) s_log.file = OpenLogFile();
    }
    const int64_t now = Timing_Time() / 1000;
    if (s_log.base < 0) s_log.base = now;
    const int64_t e = now - s_log.base;
    FILE* out = s_log.file ? s_log.file : stdout;
    fprintf(out, "%d.%03d : ", static_cast<int>(e / 1000), static_cast<int>(e % 1000));
    va_list args;
    va_start(args, format);
    vfprintf(out, format, args);
    va_end(args);
    if (s_log.file) fflush(s_log.file);
}

void Rollback_Assert(const char* expression, const char* file, int32_t line)
{
    char text[1024];
    snprintf(text, sizeof text, "Assertion: %s @ %s:%d (pid:%d)", expression, file, line, static_cast<int>(getpid()));
    Rollback_Log("%s\n\n\n\n", text);
    fprintf(stderr, "%s\n", text);
    // The box waits for the user; without a display the dialog layer writes
    // the text on the error console instead.
    SysDialogRequest box;
    box.kind = SYS_DIALOG_MESSAGE;
    box.caption = "Rollback Assertion Failed";
    box.prompt = text;
    SysDialogAnswer answer;
    SysDialog_Run(box, &answer);
    fflush(stdout);
    exit(1);
}
