// Native functions of every argument form the calls support, defined and
// called through external_define and external_call as game code does: each
// mix of numbers and texts for up to four arguments and five to sixteen
// numbers, each with a number and a text result. Every function writes what
// it received in its positions, so an argument passed in the wrong register
// or of the wrong kind shows in the result. The library is compiled by the
// test with the C++ compiler on PATH.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "services/Extension_Native.h"

using namespace services_test;

namespace {

std::string Ck34MixName(bool textResult, int count, int mask)
{
    return std::string(textResult ? "ck34_t" : "ck34_n") + std::to_string(count) + "_" + std::to_string(mask);
}

// ck34_t<count>_<mask> gives "s:<text>," or "n:<number>," per argument (bit i
// of the mask: argument i is a text); ck34_n<count>_<mask> gives the length of
// that text plus 1000 times the count.
std::string Ck34MixSource()
{
    std::string s = "#include <cstdio>\n#include <cstring>\nstatic char s_text[1024];\nextern \"C\" {\n";
    const std::string exported = "__attribute__((visibility(\"default\"))) ";
    for (int count = 0; count <= 16; ++count) {
        const int masks = count <= 4 ? 1 << count : 1;
        for (int mask = 0; mask < masks; ++mask) {
            std::string params, body, args;
            for (int i = 0; i < count; ++i) {
                const std::string a = "a" + std::to_string(i);
                params += (i ? ", " : "") + std::string(mask & (1 << i) ? "const char* " : "double ") + a;
                args += (i ? ", " : "") + a;
                body += mask & (1 << i) ? "p += snprintf(s_text + p, sizeof s_text - p, \"s:%s,\", " + a + " ? " + a +
                                              " : \"(null)\");\n"
                                        : "p += snprintf(s_text + p, sizeof s_text - p, \"n:%g,\", " + a + ");\n";
            }
            s += exported + "const char* " + Ck34MixName(true, count, mask) + "(" + params +
                 ")\n{\nint p = 0;\ns_text[0] = 0;\n" + body + "(void)p;\nreturn s_text;\n}\n";
            s += exported + "double " + Ck34MixName(false, count, mask) + "(" + params + ")\n{\nreturn strlen(" +
                 Ck34MixName(true, count, mask) + "(" + args + ")) + 1000.0 * " + std::to_string(count) + ";\n}\n";
        }
    }
    return s + "}\n";
}

struct Ck34ExtArgumentMixes : NativeLibraryGameTest {
    std::string Build() { return BuildLibrary("ck34_mixes", Ck34MixSource()); }
};

TEST_F(Ck34ExtArgumentMixes, EveryMixReachesItsPositionsWithEitherResult)
{
    const std::string library = Build();
    if (library.empty()) GTEST_SKIP() << "no C++ compiler on PATH";
    int defined = 0;
    for (int count = 0; count <= 16; ++count) {
        const int masks = count <= 4 ? 1 << count : 1;
        for (int mask = 0; mask < masks; ++mask)
            for (bool textResult : {false, true}) {
                const std::string name = Ck34MixName(textResult, count, mask);
                SCOPED_TRACE(name);
                std::vector<V> define = {V(library.c_str()), V(name.c_str()), V(0), V(textResult ? 1 : 0), V(count)};
                for (int i = 0; i < count; ++i) define.push_back(V((mask >> i) & 1));
                const V index = Call("external_define", define);
                ASSERT_GE(index.Num(), 0);
                ++defined;
                std::vector<V> call = {index};
                std::string expected;
                for (int i = 0; i < count; ++i) {
                    char piece[64];
                    if (mask & (1 << i)) {
                        snprintf(piece, sizeof piece, "text %d", i);
                        call.push_back(V(piece));
                        expected += std::string("s:") + piece + ",";
                    } else {
                        call.push_back(V(i * 1.5 - 4));
                        snprintf(piece, sizeof piece, "n:%g,", i * 1.5 - 4);
                        expected += piece;
                    }
                }
                const V result = Call("external_call", call);
                if (textResult) {
                    ASSERT_EQ(result.Kind(), VALUE_STRING);
                    EXPECT_EQ(result.Text(), expected);
                } else {
                    EXPECT_DOUBLE_EQ(result.Num(), expected.size() + 1000.0 * count);
                }
            }
    }
    EXPECT_EQ(defined, 2 * (1 + 2 + 4 + 8 + 16 + 12));
    EXPECT_EQ(DLL_Count(), defined);

    // The kinds a value may have in a number place and in a text place: a
    // text in a number place reads 0, a number in a text place a null text.
    const V index =
        Call("external_define", {V(library.c_str()), V(Ck34MixName(true, 2, 2).c_str()), V(0), V(1), V(2), V(0), V(1)});
    ASSERT_GE(index.Num(), 0);
    struct Case {
        V number, text;
        const char* expected;
    };
    const Case table[] = {{V(true), V(7), "n:1,s:(null),"},
                          {V::Int64(int64_t{1} << 40), V(""), "n:1.09951e+12,s:,"},
                          {V::Int32(-3), V(), "n:-3,s:(null),"},
                          {V("12"), V("x"), "n:0,s:x,"},
                          {V(), V("y"), "n:0,s:y,"}};
    for (const Case& c : table) {
        EXPECT_EQ(Call("external_call", {index, c.number, c.text}).Text(), c.expected);
    }
}

}  // namespace
