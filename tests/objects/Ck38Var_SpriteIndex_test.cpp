// sprite_index and mask_index written with numbers past the int32 range:
// each is held at the range's nearest end, which names no sprite, instead of
// wrapping round onto a sprite of the game (2^32 + 2 was sprite 2). Numbers
// in range, sprite references and digit-led strings are read as before.
#include <climits>

#include "BuiltinVar_Support.h"
#include "objects/Instance.h"

using namespace objtest;

namespace Ck38Var {

struct Ck38VarSpriteIndex : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"ship"}}));
    }
    // The index of the sprite reference a row reads (INT64_MIN when it is not one).
    static int64_t SpriteOf(const char* row, CInstance* i)
    {
        RValue r = Value(row, i);
        int64_t index = INT64_MIN;
        if (KindOf(&r) == VALUE_REF && static_cast<uint32_t>(static_cast<uint64_t>(r.v64) >> 32) == REFTYPE_SPRITE)
            index = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(r.v64)));
        RValue_Release(&r);
        return index;
    }
};

enum class Ck38VarKind { Real, Int64, Ref, Text };

TEST_F(Ck38VarSpriteIndex, NumbersPastTheRangeNameNoSprite)
{
    struct Case {
        Ck38VarKind kind;
        double real;
        int64_t whole;
        const char* text;
        int64_t sprite;
    } cases[] = {
        {Ck38VarKind::Real, 4294967298.0, 0, nullptr, INT32_MAX},
        {Ck38VarKind::Real, -4294967295.0, 0, nullptr, INT32_MIN},
        {Ck38VarKind::Real, 2147483648.0, 0, nullptr, INT32_MAX},
        {Ck38VarKind::Real, 1e300, 0, nullptr, INT32_MAX},
        {Ck38VarKind::Int64, 0, (1LL << 32) + 2, nullptr, INT32_MAX},
        {Ck38VarKind::Int64, 0, INT64_MIN, nullptr, INT32_MIN},
        // In range: as before.
        {Ck38VarKind::Real, 2.9, 0, nullptr, 2},
        {Ck38VarKind::Real, -1, 0, nullptr, -1},
        {Ck38VarKind::Int64, 0, 7, nullptr, 7},
        {Ck38VarKind::Ref, 0, 3, nullptr, 3},
        {Ck38VarKind::Ref, 0, -1, nullptr, -1},  // a reference of another type: no sprite
        {Ck38VarKind::Text, 0, 0, "4", 4},
    };
    for (const char* row : {"sprite_index", "mask_index"}) {
        CInstance* i = Create(0);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << row << " " << c.real << " " << c.whole);
            RValue v;
            switch (c.kind) {
            case Ck38VarKind::Real: RValue_InitReal(&v, c.real); break;
            case Ck38VarKind::Int64: RValue_InitInt64(&v, c.whole); break;
            case Ck38VarKind::Ref:
                RValue_InitRef(&v, c.whole >= 0 ? REFTYPE_SPRITE : REFTYPE_OBJECT, c.whole >= 0 ? c.whole : 2);
                break;
            case Ck38VarKind::Text: RValue_InitString(&v, c.text); break;
            }
            EXPECT_TRUE(SetValue(row, i, &v));
            RValue_Release(&v);
            EXPECT_EQ(SpriteOf(row, i), c.sprite);
        }
    }
}

}  // namespace Ck38Var
