// Texts a native library returns that are no valid UTF-8 come back byte for
// byte, and the string built-ins read them without running past their end; a
// package function declared with more arguments than a native call takes is
// refused at binding with its line while the package's other functions work.
// The library is compiled by the test with the C++ compiler on PATH.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

using namespace services_test;

namespace {

const char* const kCk36Source = R"SRC(
extern "C" {
// A stray continuation byte, an invalid lead byte, and a two-byte lead cut
// off by the end of the text.
__attribute__((visibility("default"))) const char* ck36_raw() { return "a\x80\xff" "b\xc3"; }
__attribute__((visibility("default"))) double ck36_sum(double a0, double a1, double a2, double a3, double a4,
                                                       double a5, double a6, double a7, double a8, double a9,
                                                       double a10, double a11, double a12, double a13, double a14,
                                                       double a15)
{
    return a0 + 2 * a1 + 3 * a2 + 4 * a3 + 5 * a4 + 6 * a5 + 7 * a6 + 8 * a7 + 9 * a8 + 10 * a9 + 11 * a10 +
           12 * a11 + 13 * a12 + 14 * a13 + 15 * a14 + 16 * a15;
}
}
)SRC";

struct Ck36ExtTextAndLimits : NativeLibraryGameTest {
    void SetUp() override
    {
        NativeLibraryGameTest::SetUp();
        if (Function_FindBuiltin("string_length") < 0) EnterBuiltinArea(BUILTIN_AREA_MATH);
    }
};

TEST_F(Ck36ExtTextAndLimits, ATextThatIsNoUtf8ComesBackByteForByte)
{
    const std::string library = BuildLibrary("ck36_text", kCk36Source);
    if (library.empty()) GTEST_SKIP() << "no C++ compiler on PATH";
    const V index = Call("external_define", {V(library.c_str()), V("ck36_raw"), V(0), V(1), V(0)});
    ASSERT_GE(index.Num(), 0);
    const V raw = Call("external_call", {index});
    ASSERT_EQ(raw.Kind(), VALUE_STRING);
    EXPECT_EQ(raw.Text(),
              "a\x80\xff"
              "b\xc3");
    EXPECT_DOUBLE_EQ(Call("string_byte_length", {raw}).Num(), 5);
    // Every position, also past the end: the cut sequence at the end is read
    // no further than the text (the sanitizer watches).
    for (int i = -1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        Call("string_char_at", {raw, V(i)});
        Call("string_ord_at", {raw, V(i)});
        Call("string_copy", {raw, V(i), V(3)});
        Call("string_delete", {raw, V(i), V(1)});
    }
    EXPECT_EQ(Call("string_upper", {raw}).Text(),
              "A\x80\xff"
              "B\xc3");
}

TEST_F(Ck36ExtTextAndLimits, APackageFunctionOfSeventeenArgumentsIsRefusedAndTheOthersWork)
{
    const std::string library = BuildLibrary("ck36_limits", kCk36Source);
    if (library.empty()) GTEST_SKIP() << "no C++ compiler on PATH";
    ConsoleSwap errors(g_pErrorConsole);
    ASSERT_TRUE(LoadLibraryPackage("Ck36Limits", library,
                                   {{"sum16", "ck36_sum", 1, 11, 2, std::vector<uint32_t>(16, 2)},
                                    {"sum17", "ck36_sum", 2, 11, 2, std::vector<uint32_t>(17, 2)}}));
    EXPECT_NE(errors.console.All().find(
                  "ERROR :: DLL_Define :: function ck36_sum has too many parameters (limit 16) - has 17\n"),
              std::string::npos)
        << errors.console.All();
    std::vector<RValue> args(17);
    for (int i = 0; i < 17; ++i) RValue_InitReal(&args[static_cast<size_t>(i)], i + 1);
    V sum;
    ASSERT_TRUE(Extension_CallFunction(nullptr, nullptr, Extension_FindFunction("sum16"), 16, args.data(), &sum.v));
    EXPECT_DOUBLE_EQ(sum.Num(), 1496);  // the sum of i * i for 1 to 16
    for (int32_t argc : {16, 17}) {
        SCOPED_TRACE(argc);
        V refused;
        EXPECT_TRUE(
            Extension_CallFunction(nullptr, nullptr, Extension_FindFunction("sum17"), argc, args.data(), &refused.v));
        EXPECT_EQ(refused.Kind(), VALUE_NUMBER);
        EXPECT_DOUBLE_EQ(refused.Num(), 0);
    }
}

}  // namespace
