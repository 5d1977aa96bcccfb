// A packed game whose room (record version 3) lists a sequence: the runner
// starts the room, the element is instantiated, the game step plays it, the
// room's layer drawing shows the key under the head (pixels read back), and
// the layer_sequence_* built-ins read the element.
#include "RunRoomDrawTest.h"
#include "Builtins.h"
#include "TestValues.h"
#include "animation/Sequence_Data.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"

using namespace drawtest;

namespace {

constexpr uint32_t kGameBlack = RGBA(0, 0, 0);
constexpr uint32_t kGameRed = RGBA(255, 0, 0), kGameGreen = RGBA(0, 255, 0);

PackSeqKeyframe GameKey(float frame, float length, std::vector<PackSeqWord> words)
{
    PackSeqKeyframe k;
    k.frame = frame;
    k.length = length;
    k.channels = {{0, std::move(words), std::nullopt}};
    return k;
}

class SequenceRoomGameTest : public RunRoomDrawTest {};

}  // namespace

TEST_F(SequenceRoomGameTest, APackedRoomsSequencePlaysAndDrawsTheKeyUnderItsHead)
{
    StartGame({});
    Sprite_InstallHooks();
    const int32_t red = MakeSprite(4, 4, {0xFF0000FF}), green = MakeSprite(4, 4, {0xFF00FF00});

    // Red over [0, 2), then green; the track places it at (8, 8); one unit
    // per game frame.
    PackSequence q;
    q.name = "show";
    q.playbackSpeed = 1;
    q.playbackSpeedType = 1;
    q.length = 100;
    PackSeqTrack graphic;
    graphic.model = "TXGraphicTrack";
    graphic.name = "sprite";
    graphic.keyframes = {GameKey(0, 2, {red}), GameKey(2, 98, {green})};
    PackSeqTrack position;
    position.model = "TXRealTrack";
    position.name = "position";
    position.subType = 14;
    PackSeqKeyframe at;
    at.length = 100;
    at.channels = {{0, {8.0f, 0, -1}, std::nullopt}, {1, {8.0f, 0, -1}, std::nullopt}};
    position.keyframes = {at};
    graphic.tracks = {position};
    q.tracks = {graphic};
    PackRoom r;
    r.name = "stage";
    r.width = r.height = 32;
    r.version = 3;
    r.sequences = {0};
    PackGame g;
    g.header.roomOrder = {0};
    g.rooms = {r};
    g.sequences = {q};
    static std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
    g_GameHeader.roomOrder = {0};
    ASSERT_TRUE(roomtest::ReadChunk(file, "SEQN", Sequence_LoadChunk));
    ASSERT_TRUE(roomtest::ReadChunk(file, "ROOM", Room_LoadChunk));

    Run_StartRoom(0, true);
    CLayer* layer = Room_FindLayerByName(g_RunRoom, "Sequence");
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_elementsHead, nullptr);
    auto* e = static_cast<CLayerSequenceElement*>(layer->m_elementsHead);
    ASSERT_EQ(e->m_type, uint32_t(eLayerElementType_Sequence));
    EXPECT_GE(e->m_instanceId, 0);

    auto frame = [&](const char* name) {
        ClearTo(kGameBlack);
        Room_DrawLayers(View(0, 0));
        GR_Batch_Flush();
        return Frame(name);
    };
    // Each frame steps the sequences before it draws: the first shows head 1.
    SequenceRoom_Update(g_RunRoom, 60);
    auto p = frame("sequence_room_start");
    EXPECT_EQ(At(p, 9, 9), kGameRed);
    EXPECT_EQ(At(p, 12, 12), kGameBlack);
    for (int i = 0; i < 2; ++i) SequenceRoom_Update(g_RunRoom, 60);
    p = frame("sequence_room_played");
    EXPECT_EQ(At(p, 8, 8), kGameGreen);
    EXPECT_EQ(At(p, 11, 11), kGameGreen);
    EXPECT_EQ(At(p, 7, 7), kGameBlack);

    const double id = e->m_id;
    auto number = [&](const char* name) {
        RValue v = CallBuiltin(name, {testval::Num(id)});
        const double d = RValue_AsReal(&v);
        RValue_Release(&v);
        return d;
    };
    EXPECT_EQ(number("layer_sequence_get_headpos"), 3);
    EXPECT_EQ(number("layer_sequence_get_x"), 0);
    EXPECT_EQ(number("layer_sequence_get_speedscale"), 1);
}
