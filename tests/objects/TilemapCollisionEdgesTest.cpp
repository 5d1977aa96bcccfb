// Tilemap targets at places no float holds: a layer moved to an infinite
// offset, an instance whose box runs past the float range, positions that
// are no number. The cell range of an instance's box was then no number or
// infinite and, made an integer, addressed cells far outside the map.
#include "TilemapTargetsTest.h"

namespace {

struct Check23Mot_TilemapEdges : TilemapTargets {};

}  // namespace

TEST_F(Check23Mot_TilemapEdges, AnInstanceBoxPastTheFloatRangeMissesAMapAtAnInfinitePlace)
{
    CInstance* self = Make(TILE_PLAYER, 5, 5);
    struct Case {
        const char* what;
        bool vertical;  // the layer and the box are far along y, else along x
    } cases[] = {{"layer x infinite", false}, {"layer y infinite", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Scaled so that the box starts inside the float range and ends past it.
        float& scale = k.vertical ? self->m_imageYScale : self->m_imageXScale;
        float& offset = k.vertical ? tiles.layer->m_y : tiles.layer->m_x;
        scale = 1e37f;
        offset = INFINITY;
        const double far = 3.4e38, px = k.vertical ? 5 : far, py = k.vertical ? far : 5;
        self->SetPosition(static_cast<float>(px), static_cast<float>(py));
        self->EnsureBoundingBox(false);
        ASSERT_TRUE(std::isinf(k.vertical ? self->m_bboxBottom : self->m_bboxRight));
        const float box[4] = {self->m_bboxLeft, self->m_bboxTop, self->m_bboxRight, self->m_bboxBottom};
        EXPECT_EQ(Real("place_meeting", {Num(px), Num(py), Map(mapA)}, self), 0.0);
        EXPECT_EQ(Payload(Call("instance_place", {Num(px), Num(py), Map(mapA)}, self)), kNoone);
        RValue r = Call("move_and_collide", {Num(1), Num(1), Map(mapA)}, self);
        EXPECT_EQ(Array_Length(r.pRefArray), 0);
        RValue_Release(&r);
        self->SetPosition(static_cast<float>(px), static_cast<float>(py));
        self->EnsureBoundingBox(false);
        EXPECT_EQ(self->m_bboxLeft, box[0]);
        EXPECT_EQ(self->m_bboxRight, box[2]);
        // Back at its place the map is met again.
        offset = 0;
        scale = 1;
        self->SetPosition(5, 5);
        EXPECT_EQ(Real("place_meeting", {Num(5), Num(5), Map(mapA)}, self), 1.0);
    }
}

TEST_F(Check23Mot_TilemapEdges, NonFinitePlacesMeetNothing)
{
    const float inf = INFINITY, nan = NAN;
    CInstance* self = Make(TILE_PLAYER, 5, 5);
    // A map at no finite place is met by nothing, wherever it is asked.
    for (float layerAt : {inf, -inf, nan}) {
        tiles.layer->m_x = layerAt;
        tiles.layer->m_y = layerAt;
        for (float at : {5.0f, inf, -inf, nan}) {
            SCOPED_TRACE(testing::Message() << "layer at " << layerAt << ", query at " << at);
            EXPECT_EQ(Real("place_meeting", {Num(at), Num(at), Map(mapA)}, self), 0.0);
            EXPECT_EQ(Real("place_meeting", {Num(at), Num(5), Map(mapA)}, self), 0.0);
            EXPECT_EQ(Payload(Call("collision_point", {Num(at), Num(at), Map(mapA), Num(0), Num(0)})), kNoone);
            EXPECT_EQ(Payload(Call("collision_rectangle", {Num(at), Num(at), Num(5), Num(5), Map(mapA), Num(1), Num(0)})),
                      kNoone);
            EXPECT_EQ(Payload(Call("collision_line", {Num(at), Num(at), Num(5), Num(5), Map(mapA), Num(1), Num(0)})),
                      kNoone);
            EXPECT_EQ(Payload(Call("collision_ellipse", {Num(at), Num(at), Num(5), Num(5), Map(mapA), Num(1), Num(0)})),
                      kNoone);
            self->m_imageXScale = at;
            self->m_imageYScale = at;
            self->SetPosition(5, 5);
            EXPECT_EQ(Real("place_meeting", {Num(5), Num(5), Map(mapA)}, self), 0.0);
            self->m_imageXScale = 1;
            self->m_imageYScale = 1;
            self->SetPosition(5, 5);
        }
    }
}
