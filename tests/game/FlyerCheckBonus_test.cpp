// The wave bonus by group code: the label's frame and the amount each class
// pays, in either channel, and that each channel keeps to its own tables.
#include "FlyersTest.h"
#include "flyers/Flyer_Waves.h"

namespace {

class FlyerCheckBonus : public FlyerScene {
protected:
    void SetUp() override
    {
        FlyerScene::SetUp();
        game.SetGlobal("pause", 1);  // the label holds still
        for (const char* list :
             {"group_wave", "group_wave_secondary", "group_wave_last_enemy_x", "group_wave_last_enemy_y",
              "group_wave_secondary_last_enemy_x", "group_wave_secondary_last_enemy_y"})
            As(dying(), [&](GameCtx& c) { Table(c, list) = Call<"array_create">(c, 0); });
    }
    // The instance whose death reports: any instance, placed where it died.
    int32_t dying()
    {
        if (m_dying < 0) m_dying = Enemy(obj_boss_1_destroyed, 300, 150);
        return m_dying;
    }
    static GameVarRef Table(GameCtx& c, const char* name)
    {
        return GameVarRef(g_pGlobalObject, c.self, Code_Variable_Find(name));
    }
    // A one-member group of the code, as record 0 of the channel's table.
    void OneMemberGroup(GameCtx& c, const char* table, double code)
    {
        GameValue record = Call<"@@NewObject@@">(c);
        Of<"enemy">(c, record) = code;
        Of<"max_enemies">(c, record) = 1;
        Of<"enemy_data">(c, record) = Call<"array_create">(c, 0);
        GameValue list = Table(c, table).Get();
        Call<"array_push">(c, list, record);
    }
    double Length(const char* table)
    {
        double out = -1;
        As(dying(), [&](GameCtx& c) { out = Call<"array_length">(c, Table(c, table).Get()).Real(); });
        return out;
    }

private:
    int32_t m_dying = -1;
};

struct FlyerCheckClass {
    bool primary;
    double code;
    double frame;
    double amount;
};

TEST_F(FlyerCheckBonus, EachGroupCodePaysItsClass)
{
    const FlyerCheckClass cases[] = {
        {true, 1, 0, 400},  {true, 2, 0, 400},  {true, 3, 1, 500},  {true, 4, 1, 500},
        {true, 5, 2, 800},  {true, 6, 2, 800},  {true, 7, 2, 800},  {false, 6, 2, 800},
        {false, 7, 2, 800},
    };
    for (const FlyerCheckClass& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.primary ? "primary " : "secondary ") << k.code);
        const char* table = k.primary ? "group_wave" : "group_wave_secondary";
        const double score = Score();
        As(dying(), [&](GameCtx& c) {
            Table(c, table) = Call<"array_create">(c, 0);
            OneMemberGroup(c, table, k.code);
            CallScript(c, k.primary ? &txs_Script_scp_show_wave_bonus : &txs_Script_scp_show_wave_bonus_secondary,
                       GameValue(0));
        });
        EXPECT_EQ(Score() - score, k.amount);
        const std::vector<int32_t> labels = game.Instances("obj_wave_bonus");
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(Get(labels[0], "image_index"), k.frame);
        EXPECT_EQ(Get(labels[0], "x"), 300);
        EXPECT_EQ(Get(labels[0], "y"), 150);
        EXPECT_EQ(Get(labels[0], "image_speed"), 0);
        EXPECT_EQ(Get(dying(), "print_enemy"), k.frame);
        // Each channel writes only its own position tables.
        EXPECT_EQ(Length(k.primary ? "group_wave_last_enemy_x" : "group_wave_secondary_last_enemy_x"), 1);
        EXPECT_EQ(Length(k.primary ? "group_wave_secondary_last_enemy_x" : "group_wave_last_enemy_x"), 0);
        for (const char* list : {"group_wave_last_enemy_x", "group_wave_last_enemy_y",
                                 "group_wave_secondary_last_enemy_x", "group_wave_secondary_last_enemy_y"})
            As(dying(), [&](GameCtx& c) { Table(c, list) = Call<"array_create">(c, 0); });
        DestroyAll(obj_wave_bonus);
    }
}

// A group registered smaller than its members pays at the death that brings
// its count to 0; a further member's death only counts on below 0.
TEST_F(FlyerCheckBonus, AFurtherMemberAfterTheBonusPaysNothing)
{
    As(dying(), [&](GameCtx& c) { OneMemberGroup(c, "group_wave", 3); });
    const double score = Score();
    for (int32_t death = 1; death <= 2; ++death)
        As(dying(), [&](GameCtx& c) { CallScript(c, &txs_Script_scp_show_wave_bonus, GameValue(0)); });
    EXPECT_EQ(Score() - score, 500);
    EXPECT_EQ(game.Count("obj_wave_bonus"), 1);
    double left = 0;
    As(dying(), [&](GameCtx& c) {
        const GameValue record = Call<"array_get">(c, Table(c, "group_wave").Get(), 0);
        left = Of<"max_enemies">(c, record).Get().Real();
    });
    EXPECT_EQ(left, -1);
}

}  // namespace
