// A layer that the code of its own drawing moves to another depth: the room
// draw goes on from the layer that came after it when the pass began, so no
// layer is drawn twice or left out, and a layer the code keeps moving does
// not keep the pass from ending.
#include "LayerDrawTest.h"

using namespace drawtest;
using testval::Num;
using testval::Str;

namespace {

// Where the mover's Draw event puts its layer (a depth), and how many Draw
// events the pass may run before it counts as one that never ends.
float s_check20MoveTo = 0;
bool s_check20KeepMoving = false;
constexpr size_t kCheck20RunawayEvents = 64;

void Check20Moved_Log(CInstance* self, CInstance* other)
{
    if (objtest::Log().size() < kCheck20RunawayEvents) objtest::LogEvent(self, other);
}

// Moves its own layer; kept moving, behind every other layer each time.
void Check20Moved_Move(CInstance* self, CInstance* other)
{
    Check20Moved_Log(self, other);
    if (objtest::Log().size() >= kCheck20RunawayEvents) return;
    double to = s_check20MoveTo;
    if (s_check20KeepMoving) to = g_RunRoom->m_layers.last->m_depth + 10;
    RValue r = CallBuiltin("layer_depth", {Num(self->m_layerId), Num(to)});
    RValue_Release(&r);
}

std::vector<std::string> Check20Moved_Objects()
{
    std::vector<std::string> out;
    for (const std::string& line : objtest::Log()) out.push_back(line.substr(0, line.find(':')));
    return out;
}

struct Check20Rooms_LayerMovedWhileDrawn : LayerDrawTest {
    void SetUp() override
    {
        LayerDrawTest::SetUp();
        using objtest::EventDef;
        StartGame({objtest::ObjectDef{"far", -1, {EventDef{8, 0, Check20Moved_Log}}},
                   objtest::ObjectDef{"mover", -1, {EventDef{8, 0, Check20Moved_Move}}},
                   objtest::ObjectDef{"near", -1, {EventDef{8, 0, Check20Moved_Log}}}});
    }
    // Layers far (100), mid (50) and near (0), each holding one instance of
    // the object given; the names of the objects whose Draw events ran.
    std::vector<std::string> Pass(int32_t farObject, int32_t midObject, int32_t nearObject)
    {
        const std::pair<int32_t, int32_t> layers[] = {{100, farObject}, {50, midObject}, {0, nearObject}};
        for (const auto& [depth, object] : layers)
            Command_Create(object, 0, 0, 0, nullptr, nullptr, Layer_Create(room, depth, nullptr)->m_id);
        objtest::Log().clear();
        DrawTheRoom(View(0, 0));
        return Check20Moved_Objects();
    }
};

}  // namespace

TEST_F(Check20Rooms_LayerMovedWhileDrawn, EveryLayerIsDrawnOnce)
{
    const struct {
        float to;
        std::vector<std::string> drawn;
    } cases[] = {
        // Behind the far layer: the far one was drawn already.
        {200, {"far", "mover", "near"}},
        // In front of the near layer: the near one is still to come.
        {-100, {"far", "mover", "near"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        s_check20MoveTo = c.to;
        s_check20KeepMoving = false;
        EXPECT_EQ(Pass(0, 1, 2), c.drawn);
        Room_ReleaseLayerElements(room);
        Room_FreeLayers(room);
        for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) i->m_instanceFlags |= INSTANCE_DESTROYED;
        room->m_destroyedCount = room->m_active.count;
        room->RemoveDestroyedInstances(false);
    }
}

TEST_F(Check20Rooms_LayerMovedWhileDrawn, LayersThatKeepMovingBehindTheRestLetThePassEnd)
{
    s_check20KeepMoving = true;
    const std::vector<std::string> drawn = Pass(1, 1, 2);
    EXPECT_LT(drawn.size(), kCheck20RunawayEvents) << "the pass went on drawing the same layers";
    EXPECT_EQ(drawn, (std::vector<std::string>{"mover", "mover", "near"}));
    Room_ReleaseLayerElements(room);
}
