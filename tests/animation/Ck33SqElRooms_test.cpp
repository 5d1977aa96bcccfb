// Instance tracks of a persistent room's sequence across room changes: the
// room's end must still reach the game instances of the tracks (by then out
// of the id lookup). Left alone, a made one stayed in the room, invisible for
// good (marked as drawn by a sequence that no longer was there), and the
// next visit made another beside it; an adopted one stayed marked the same way.
#include "Builtins.h"
#include "InstanceTrackRooms.h"
#include "RunRoomDrawTest.h"
#include "SeqParticleGame.h"
#include "TestValues.h"
#include "animation/Sequence_Data.h"
#include "animation/Sequence_Draw.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Script.h"
#include "objects/Command_Instance.h"
#include "runner/Run_SequenceHooks.h"

using namespace drawtest;

namespace {

// Counting and drawing go through g_RunRoom and not a stored room, because the test changes rooms
// between calls.
class Ck33SqElRooms : public RunRoomDrawTest {
protected:
    static int32_t Count(int32_t object)
    {
        int32_t n = 0;
        // Both lists are searched, so a leftover that was merely deactivated is counted too.
        // Instances destroyed or waiting to be are left out, as they can stay linked in a list for
        // a while.
        for (RoomInstanceList* list : {&g_RunRoom->m_active, &g_RunRoom->m_inactive})
            for (CInstance* i = list->first; i; i = i->m_roomNext)
                if (i->m_objectIndex == object &&
                    !(i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)))
                    ++n;
        return n;
    }
    void Frame()
    {
        SequenceRoom_Update(g_RunRoom, 60);
        ClearTo(RGBA(0, 0, 0));
        Room_DrawLayers(View(0, 0));
        GR_Batch_Flush();
    }
};

}  // namespace

// Object 0 is the ghost that the track makes, object 1 the guest that the game makes. Each visit
// leaves the persistent room, spends a frame in the second one and comes back; the counts
// afterwards show whether the room's end released what the track had been playing.
TEST_F(Ck33SqElRooms, APersistentRoomsEndReleasesTheGameInstancesOfItsSequences)
{
    StartGame({objtest::ObjectDef("ghost"), objtest::ObjectDef("guest")});
    Sprite_InstallHooks();
    const int32_t red = MakeSprite(4, 4, {0xFF0000FF});
    if (Function_FindBuiltin("sequence_create") < 0) Function_AddArea(BUILTIN_AREA_RESOURCE);
    Run_InstallSequenceHooks();
    SequenceRoom_WireHooks();
    g_LayerRuntimeHooks.drawSequence = Sequence_DrawElement;
    ASSERT_NO_FATAL_FAILURE(InstanceTrackRooms_Load(true));

    Run_StartRoom(0, true);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Count(0), 1);
    // The second visit: a game instance of the room is adopted by the track.
    auto visit = [&](bool adopt) {
        Run_EndRoom(false);
        Run_StartRoom(1, false);
        Frame();
        // Neither object is persistent here, so the ghost must not follow into the second room.
        EXPECT_EQ(Count(0), 0);
        Run_EndRoom(false);
        Run_StartRoom(0, false);
        if (adopt) {
            CLayer* layer = Room_FindLayerByName(g_RunRoom, "Sequence");
            // In a lambda an ASSERT leaves only the visit; the test itself goes on with the checks
            // after it.
            ASSERT_NE(layer, nullptr);
            // The guest is adopted before the first frame of the visit, so the track has it to
            // play from its first update and makes no ghost.
            CInstance* guest = Command_Create(1, 10, 10, 0, nullptr, nullptr, layer->m_id);
            ASSERT_NE(guest, nullptr);
            guest->SetSpriteIndex(red);
            RValue inst;
            RValue_InitUndefined(&inst);
            // The cast relies on the sequence element being the head of this layer's list, even
            // with the guest now placed on the same layer.
            SequenceScript_SetValue(
                &inst, SequenceInstance_Get(static_cast<CLayerSequenceElement*>(layer->m_elementsHead)->m_instanceId));
            RValue r =
                CallBuiltin("sequence_instance_override_object", {inst, testval::Num(0), testval::Num(guest->m_id)});
            RValue_Release(&r);
            RValue_Release(&inst);
        }
        for (int i = 0; i < 3; ++i) Frame();
        // Exactly one: the instance from the earlier visit ended with the room, and the return
        // made a single new one.
        EXPECT_EQ(SequenceInstance_Count(), 1);
    };
    visit(false);
    EXPECT_EQ(Count(0), 1) << "the first visit's instance is still in the room";
    visit(true);
    EXPECT_EQ(Count(0), 0) << "the track plays the adopted guest";
    // The adoption ended with the sequence instance it was made on. On this visit the track plays
    // a ghost again, and the guest stays in the room as an ordinary instance.
    visit(false);
    EXPECT_EQ(Count(0), 1);
    ASSERT_EQ(Count(1), 1);
    CInstance* guest = nullptr;
    // The count of 1 above makes the match unique. That count includes the inactive list and this
    // loop does not, hence the null check after it.
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (i->m_objectIndex == 1) guest = i;
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(guest->m_instanceFlags & (INSTANCE_SEQUENCE_B | INSTANCE_IN_SEQUENCE), 0u);
    // Drawn without an update, so the picture shows the state just checked. The guest's sprite at
    // (10, 10) covers (11, 11).
    ClearTo(RGBA(0, 0, 0));
    Room_DrawLayers(View(0, 0));
    GR_Batch_Flush();
    const auto p = LayerDrawTest::Frame("ck33sqel_guest_back");
    EXPECT_EQ(At(p, 11, 11), RGBA(255, 0, 0)) << "its layer draws the guest again";
}

namespace {
// Builds a key with a single channel, number 0, holding the given words.
PackSeqKeyframe Ck33SqElKey(float frame, float length, std::vector<PackSeqWord> words)
{
    PackSeqKeyframe k;
    k.frame = frame;
    k.length = length;
    k.channels = {{0, std::move(words), std::nullopt}};
    return k;
}
}  // namespace

// An element of an assets layer's records: its position, head, speed and the
// alpha of its colour reach the instance and the drawing.
TEST_F(Ck33SqElRooms, AnAssetsLayersSequenceRecordPlaysWithItsHeadSpeedAndColour)
{
    StartGame({});
    Sprite_InstallHooks();
    Run_InstallSequenceHooks();
    SequenceRoom_WireHooks();
    g_LayerRuntimeHooks.drawSequence = Sequence_DrawElement;
    const int32_t red = MakeSprite(4, 4, {0xFF0000FF}), green = MakeSprite(4, 4, {0xFF00FF00});
    PackSequence q;
    q.name = "show";
    q.playbackSpeed = 1;
    q.playbackSpeedType = 1;
    q.length = 100;
    PackSeqTrack graphic;
    graphic.model = "TXGraphicTrack";
    graphic.name = "sprite";
    // Red covers [0, 2) and green [2, 100), so the colour drawn tells on which side of frame 2 the
    // head is.
    graphic.keyframes = {Ck33SqElKey(0, 2, {red}), Ck33SqElKey(2, 98, {green})};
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
    PackLayer l;
    l.name = "Assets";
    l.id = 5;
    l.type = 3;
    PackLayerAsset a;
    a.name = "el";
    a.index = 0;
    a.x = 4;
    a.y = 2;
    // The top byte is the alpha, 0x80 or 128 of 255; the white below it leaves the sprite's own
    // colour unchanged.
    a.colour = 0x80FFFFFFu;
    a.speed = 2;
    a.position = 1;
    a.xscale = 1;
    a.yscale = 1;
    l.sequences = {a};
    PackRoom r;
    r.name = "stage";
    r.width = r.height = 32;
    r.version = 3;
    r.layers = {l};
    PackGame g;
    g.header.roomOrder = {0};
    g.rooms = {r};
    g.sequences = {q};
    // g_WadFile keeps a bare pointer into this buffer, so it is static to outlive the test body,
    // and its address is taken only after the writer has filled it.
    static std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
    // Only the two chunks below are read from the file, so the room order in its header has to be
    // set by hand.
    g_GameHeader.roomOrder = {0};
    ASSERT_TRUE(roomtest::ReadChunk(file, "SEQN", Sequence_LoadChunk));
    ASSERT_TRUE(roomtest::ReadChunk(file, "ROOM", Room_LoadChunk));
    Run_StartRoom(0, true);
    CLayer* layer = Room_FindLayerByName(g_RunRoom, "Assets");
    ASSERT_NE(layer, nullptr);
    auto* e = static_cast<CLayerSequenceElement*>(layer->m_elementsHead);
    ASSERT_NE(e, nullptr);
    const double id = e->m_id;
    auto num = [&](const char* n) {
        RValue v = CallBuiltin(n, {testval::Num(id)});
        const double d = RValue_AsReal(&v);
        RValue_Release(&v);
        return d;
    };
    // Read before any frame, so this is the record's own start position.
    EXPECT_EQ(num("layer_sequence_get_headpos"), 1);
    EXPECT_EQ(num("layer_sequence_get_speedscale"), 2);
    // One frame moves the head by playback speed 1 times the record's speed 2, from 1 to 3.
    Frame();
    EXPECT_EQ(num("layer_sequence_get_headpos"), 3);
    const auto p = LayerDrawTest::Frame("ck33sqel_roomdata");
    // Green (the key at head 3) at (8, 8) + (4, 2), half covering black.
    const uint32_t c = At(p, 13, 11);
    // The sprite covers x 12 to 15 and y 10 to 13. No red or blue means the green key was drawn,
    // and 255 * 128 / 255 gives about 128 for green, with 2 allowed for rounding.
    EXPECT_EQ(c & 0xFF00FFu, 0u);
    EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 128, 2);
    // Just outside the sprite on either side: without the element's offset it would cover (11,
    // 11), and at twice the width it would reach (17, 11).
    EXPECT_EQ(At(p, 11, 11), RGBA(0, 0, 0));
    EXPECT_EQ(At(p, 17, 11), RGBA(0, 0, 0));
}
