// Sequence playback: 100 playing instances of a sequence with 10 graphic
// tracks, each keyed in position, rotation and colour, advanced and
// evaluated per frame, beside the same 1,000 sprites moved by plain code (a
// position, angle and colour written per sprite per frame). And the game
// step's sequence hooks in a room without sequences, installed and empty.
// The drawn pair does the same and draws every sprite into an off-screen
// target (the sequences through their elements, track by track).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchGL.h"
#include "animation/Sequence_Draw.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "objects/Event_Kinds.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

// Adds one keyframe with a key for each channel. Value, colour and sprite are all filled in
// whatever the track type, so the same helper serves graphic, real and colour tracks.
void BenchKey(CKeyFrameStore& store, float frame, float length, int32_t channels, float base)
{
    SequenceChannelMap m;
    for (int32_t c = 0; c < channels; ++c) {
        auto k = std::make_unique<CTrackKey>(store.keyClass);
        k->channel = c;
        k->realValue = base + static_cast<float>(c);
        // The base must not be negative, and must stay below 0x1000000 to leave the top byte
        // alone. The largest one used here is 39, giving 0xFF000027.
        k->colour = 0xFF000000u | static_cast<uint32_t>(base);
        k->spriteIndex = 0;
        m[c] = std::move(k);
    }
    store.AddKeyframe(frame, length, false, false, m);
}

// Builds the sequence that both sequence benchmarks play. The caller does not delete the result
// but clears it with Sequence_FreeAll.
CSequence* BenchSequence()
{
    CSequence* s = Sequence_Create();
    s->length = 120;
    s->loopMode = 1;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    for (int t = 0; t < 10; ++t) {
        s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_GRAPHIC));
        CSequenceTrack& g = *s->tracks.back();
        // A single key spans all 120 frames, so the graphic track has its sprite at every head
        // position.
        BenchKey(*g.store, 0, 120, 1, 0);
        const struct {
            int32_t type, param, channels;
        } params[] = {{SEQTRACK_REAL, 14, 2}, {SEQTRACK_REAL, 8, 1}, {SEQTRACK_COLOUR, 10, 1}};
        for (const auto& p : params) {
            g.tracks.push_back(std::make_unique<CSequenceTrack>(p.type));
            CSequenceTrack& sub = *g.tracks.back();
            sub.subType = p.param;
            sub.interpolation = 1;
            // Keys start at frames 0, 30, 60 and 90 and last 30 each, filling the length of 120
            // without gaps. The base differs by key and track: track 3 at k = 2 gets 23, and a
            // second channel gets 24.
            for (int k = 0; k < 4; ++k) BenchKey(*sub.store, k * 30.0f, 30, p.channels, k * 10.0f + t);
        }
    }
    return s;
}

void BM_SequenceElements(benchmark::State& state)
{
    // Sequences and instances live in shared tables, so both are emptied before the benchmark
    // fills them.
    Sequence_FreeAll();
    SequenceInstance_FreeAll();
    CSequence* s = BenchSequence();
    std::vector<CSequenceInstance*> instances;
    for (int i = 0; i < 100; ++i) {
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        // Heads start at frames 0 to 99, so the instances are spread over different keys instead
        // of all evaluating the same frame.
        inst->headPosition = static_cast<float>(i);
        instances.push_back(inst);
    }
    SequenceElementView view;
    for (auto _ : state) {
        // The key lists are cleared before any instance updates and delivered only after all have,
        // so one delivery serves the whole frame.
        Sequence_ClearKeyLists();
        for (CSequenceInstance* inst : instances) SequenceInstance_Update(inst, view, false, 60);
        Sequence_DeliverKeys();
        // Reads a matrix after the update so that a result of the evaluation counts as used.
        benchmark::DoNotOptimize(instances[0]->tree[0]->matrix[12]);
    }
    SequenceInstance_FreeAll();
    Sequence_FreeAll();
}
BENCHMARK(BM_SequenceElements);

// The values written per frame, with t as the sprite's own frame counter, from which the others
// are computed.
struct PlainSprite {
    float x, y, angle;
    uint32_t colour;
    float t;
};

void BM_PlainSprites(benchmark::State& state)
{
    std::vector<PlainSprite> sprites(1000);
    // Starting frames repeat every 120 sprites, so sprites 0 and 120 move together.
    for (size_t i = 0; i < sprites.size(); ++i) sprites[i] = {0, 0, 0, 0xFFFFFFFFu, static_cast<float>(i % 120)};
    for (auto _ : state) {
        for (PlainSprite& p : sprites) {
            // Wraps at the sequence's length: 119 goes back to 0. That keeps the angle below 360
            // and the colour byte below 120.
            p.t = std::fmod(p.t + 1.0f, 120.0f);
            p.x = 100.0f + 40.0f * std::sin(p.t * 0.05f);
            p.y = 80.0f + 30.0f * std::cos(p.t * 0.05f);
            p.angle = p.t * 3.0f;
            // The multiplication copies the whole frame number into three bytes: t = 60 is 0x3C
            // and gives 0xFF3C3C3C. No byte carries into the next, as t stays under 256.
            p.colour = 0xFF000000u | static_cast<uint32_t>(p.t) * 0x010101u;
        }
        // Exposes the array to the optimizer as used, since nothing else reads the values written.
        benchmark::DoNotOptimize(sprites.data());
    }
}
BENCHMARK(BM_PlainSprites);

// A 16 x 16 sprite (index 0, the sequence keys' sprite) in the GL scene.
struct SequenceScene : BenchScene {
    // Succeeds only if the new sprite lands at index 0, because the keys and Sprite_Data(0) both
    // refer to it by that number. The table is emptied first for that reason.
    bool Open()
    {
        if (!BenchScene::Open()) return false;
        Sprite_FreeAll();
        Sprite_InstallHooks();
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(16, 16, 0xFF4080C0u);
        auto* sprite = new CSprite();
        sprite->SetBitmapFrames(std::move(frames), 8, 8);
        return Sprite_Add(sprite) == 0;
    }
    // Flushes the batch and then the context, so that the drawing calls of an iteration are
    // submitted within its own timing.
    void EndFrame()
    {
        GR_Batch_Flush();
        GR_Batch_EndFrame();
        context->Flush();
    }
    // Undoes Open in reverse, dropping the sprites before the base scene goes. It is also called
    // after a failed Open, which may have stopped at any step.
    void Close()
    {
        Sprite_FreeAll();
        BenchScene::Close();
    }
};

void BM_SequenceElementsDrawn(benchmark::State& state)
{
    SequenceScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL context");
        scene.Close();
        return;
    }
    Sequence_FreeAll();
    SequenceInstance_FreeAll();
    CSequence* s = BenchSequence();
    std::vector<CLayerSequenceElement> elements(100);
    for (size_t i = 0; i < elements.size(); ++i) {
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        inst->headPosition = static_cast<float>(i);
        elements[i].m_sequence = s->index;
        // The element holds the instance's id, not a pointer; the loop looks the instance up again
        // each frame.
        elements[i].m_instanceId = inst->index;
        // The multipliers scatter the elements over a 256 x 256 area: element 10 sits at x 114, y
        // 18.
        elements[i].m_x = static_cast<float>((i * 37) % 256);
        elements[i].m_y = static_cast<float>((i * 53) % 256);
    }
    SequenceElementView view;
    for (auto _ : state) {
        Sequence_ClearKeyLists();
        for (const CLayerSequenceElement& e : elements)
            SequenceInstance_Update(SequenceInstance_Get(e.m_instanceId), view, false, 60);
        // Drawing starts once every instance has been updated and the keys delivered, so it shows
        // this frame's values.
        Sequence_DeliverKeys();
        for (CLayerSequenceElement& e : elements) Sequence_DrawElement(nullptr, &e);
        scene.EndFrame();
    }
    // Instances refer to the sequence by index, so they go first, and the scene closes last.
    SequenceInstance_FreeAll();
    Sequence_FreeAll();
    scene.Close();
}
BENCHMARK(BM_SequenceElementsDrawn)->Unit(benchmark::kMicrosecond);

void BM_PlainSpritesDrawn(benchmark::State& state)
{
    SequenceScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no OpenGL context");
        scene.Close();
        return;
    }
    // This pointer is good only until scene.Close frees the sprites, so it must not be used after
    // that.
    CSprite* sprite = Sprite_Data(0);
    std::vector<PlainSprite> sprites(1000);
    for (size_t i = 0; i < sprites.size(); ++i) sprites[i] = {0, 0, 0, 0xFFFFFFFFu, static_cast<float>(i % 120)};
    for (auto _ : state) {
        for (PlainSprite& p : sprites) {
            p.t = std::fmod(p.t + 1.0f, 120.0f);
            p.x = 100.0f + 40.0f * std::sin(p.t * 0.05f);
            p.y = 80.0f + 30.0f * std::cos(p.t * 0.05f);
            p.angle = p.t * 3.0f;
            p.colour = 0xFF000000u | static_cast<uint32_t>(p.t) * 0x010101u;
            // The mask removes the top byte, as Draw takes the alpha as its own last argument:
            // 0xFF3C3C3C is passed as 0x3C3C3C and 1.
            sprite->Draw(0, p.x, p.y, 1, 1, p.angle, p.colour & 0xFFFFFFu, 1);
        }
        scene.EndFrame();
    }
    scene.Close();
}
BENCHMARK(BM_PlainSpritesDrawn)->Unit(benchmark::kMicrosecond);

// One frame's sequence calls of the game step in a room without sequences:
// the frame makes them whether or not a room has sequences.
void BM_EmptyRoomSequenceCalls(benchmark::State& state)
{
    CRoom room;
    for (auto _ : state) {
        // The three step events are sent in order for each frame, followed by the update and then
        // the messages.
        for (int32_t sub : {STEP_BEGIN, STEP_NORMAL, STEP_END}) SequenceRoom_DispatchObjectEvent(&room, EVENT_STEP, sub);
        SequenceRoom_Update(&room, 60);
        SequenceRoom_DispatchMessages();
        // These calls return nothing the loop uses, so this makes the compiler treat memory as
        // read and written.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EmptyRoomSequenceCalls);

}  // namespace
