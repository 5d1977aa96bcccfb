// The direct max and min forms that compiled scripts call against the max and
// min built-ins called through the table, on texts that are numbers to one
// conversion and not to another ("-5", " 5", "1,5"), texts that are no number,
// structs whose valueOf gives the number, undefined and arrays: the same
// value is picked, and the same line is reported with the built-in's name.
#include <string>
#include <vector>

#include "MathBuiltinFixture.h"
#include "NativeMember.h"

namespace Ck38ArrCb {

using Ck38ArrCbDirectPicks = LibraryTest;

// valueOf of a struct standing for the number -7.
void Ck38ArrCbPicks_MinusSeven(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&r, -7); }

// What one call gave: the picked value's kind and payload, and the report
// (thrown in game mode) or "" when there was none.
struct Ck38ArrCbPick {
    uint32_t kind = 0;
    int64_t payload = 0;
    std::string report;
};

Ck38ArrCbPick Ck38ArrCbPicks_Run(bool viaTable, const char* fn, std::vector<RValue*> args)
{
    Ck38ArrCbPick out;
    RValue r;
    RValue_InitUndefined(&r);
    out.report = ReportOf([&] {
        if (viaTable) {
            int32_t id = -1;
            EXPECT_TRUE(Function_Find(fn, &id));
            Builtin_Call(nullptr, nullptr, r, (int32_t)args.size(), id, args.data());
        } else if (fn[1] == 'a') {
            Math_Max(&r, (int32_t)args.size(), args.data());
        } else {
            Math_Min(&r, (int32_t)args.size(), args.data());
        }
    });
    out.kind = r.kind;
    out.payload = r.v64;
    RValue_Release(&r);
    return out;
}

TEST_F(Ck38ArrCbDirectPicks, TextsAndStructsPickAndReportAsTheBuiltins)
{
    RValue* minusSeven = Own();
    TestStruct_PutNative(RValue_SetNewStruct(minusSeven), "valueOf", Ck38ArrCbPicks_MinusSeven);
    std::vector<RValue*> odd;
    for (const char* t : {"-5", " 5", "+5", ".5", "-0.5", "inf", "NaN", "abc", "", "5abc", "1,5", "1e3", "0x10", "7"})
        odd.push_back(S(t));
    odd.push_back(minusSeven);
    odd.push_back(U());
    odd.push_back(Nums({1}));
    for (RValue* v : odd) {
        for (double other : {-100.0, 0.0, 100.0}) {
            for (bool first : {true, false}) {
                const std::vector<RValue*> args =
                    first ? std::vector<RValue*>{v, N(other)} : std::vector<RValue*>{N(other), v};
                for (const char* fn : {"max", "min"}) {
                    SCOPED_TRACE(std::string(fn) + " of " + Show(*v) + " and " + std::to_string(other) +
                                 (first ? " (first)" : " (second)"));
                    for (bool suppressed : {false, true}) {
                        g_ErrorSuppress = suppressed;
                        const Ck38ArrCbPick table = Ck38ArrCbPicks_Run(true, fn, args);
                        const Ck38ArrCbPick direct = Ck38ArrCbPicks_Run(false, fn, args);
                        EXPECT_EQ(direct.report, table.report);
                        if (suppressed || table.report.empty()) {
                            EXPECT_EQ(direct.kind, table.kind);
                            EXPECT_EQ(direct.payload, table.payload);  // the same argument: number bits or pointer
                        }
                    }
                    g_ErrorSuppress = false;
                }
            }
        }
    }
}

// The compiled game's cases where the general conversion and the getter
// disagree: "-5" counts as 0 to max and min, so max("-5", -3) is the text.
TEST_F(Ck38ArrCbDirectPicks, ANegativeTextCountsAsZeroInBoth)
{
    g_ErrorSuppress = true;
    RValue* text = S("-5");
    for (bool viaTable : {true, false}) {
        SCOPED_TRACE(viaTable ? "table" : "direct");
        EXPECT_EQ(Ck38ArrCbPicks_Run(viaTable, "max", {text, N(-3)}).payload, text->v64);
        EXPECT_EQ(Ck38ArrCbPicks_Run(viaTable, "min", {N(-3), text}).kind, (uint32_t)VALUE_NUMBER);
    }
    g_ErrorSuppress = false;
    EXPECT_EQ(Ck38ArrCbPicks_Run(false, "max", {text, N(-3)}).report,
              "max argument 1 incorrect type (string) expecting a Number (ZBGR)");
    EXPECT_EQ(Ck38ArrCbPicks_Run(false, "min", {N(1), N(2), text}).report,
              "min argument 3 incorrect type (string) expecting a Number (ZBGR)");
}

}  // namespace Ck38ArrCb
