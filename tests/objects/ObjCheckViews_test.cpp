// Outside View and Boundary View events of a turned view of older data: the
// view's own corners decide, inside its bounds as well as beyond them.
#include "Event_TestGame.h"
#include "ObjCheck.h"
#include "data/Header.h"

using namespace objtest;

namespace {

struct TurnedView : GameTest {
    std::unique_ptr<objcheck::SpriteHooks> sprites;
    uint32_t majorWas = 0;

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{
            "watcher",
            -1,
            {{EVENT_OTHER, OTHER_OUTSIDE_VIEW0, LogEvent}, {EVENT_OTHER, OTHER_BOUNDARY_VIEW0, LogEvent}}}}));
        sprites = std::make_unique<objcheck::SpriteHooks>();
        majorWas = g_GameHeader.majorVersion;
        g_GameHeader.majorVersion = 1;
    }
    void TearDown() override
    {
        g_GameHeader.majorVersion = majorWas;
        sprites.reset();
        GameTest::TearDown();
    }
};

}  // namespace

TEST_F(TurnedView, EventsFollowTheTurnedCorners)
{
    // A 200x200 view centred on (200, 200), turned by 45 degrees: a diamond
    // with its corners at (200, 59), (341, 200), (200, 341) and (59, 200).
    room->m_viewsEnabled = true;
    RoomView& v = room->m_views[0];
    v.visible = true;
    v.x = 100;
    v.y = 100;
    v.width = 200;
    v.height = 200;
    v.angle = 45;
    CInstance* w = Create(0);
    w->SetSpriteIndex(objcheck::SPRITE_BOX);
    const std::string outside = "watcher:7:40:" + std::to_string(w->m_id);
    const std::string boundary = "watcher:7:50:" + std::to_string(w->m_id);
    struct Case {
        float x, y;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {200, 200, {}},          // at the centre
        {200, 80, {}},           // inside, near the top corner
        {80, 80, {outside}},     // within the bounds, wholly beyond the upper left edge
        {330, 330, {outside}},   // likewise beyond the lower right edge
        {270, 130, {boundary}},  // across the upper right edge
        {500, 200, {outside}},   // beyond the bounds
    };
    for (const Case& c : cases) {
        w->SetPosition(c.x, c.y);
        Log().clear();
        HandleOther();
        EXPECT_EQ(Log(), c.events) << c.x << "," << c.y;
    }
}
