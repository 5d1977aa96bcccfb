// Native functions defined, freed and defined again through the built-ins,
// as game code that unloads a library and later wants it back does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

using namespace services_test;
namespace fs = std::filesystem;

namespace {

const std::string kCheck19Library = OSTREL_EXT_LIBRARY;

struct Check19DbgNative : NativeGameTest {
    V DefineAdd()
    {
        return Call("external_define", {V(kCheck19Library.c_str()), V("ext_add"), V(0), V(0), V(2), V(0), V(0)});
    }
    V DefineSum4()
    {
        return Call("external_define",
                    {V(kCheck19Library.c_str()), V("ext_sum4"), V(0), V(0), V(4), V(0), V(0), V(0), V(0)});
    }
};

// A library freed with external_free and then defined again: the entry the
// second define returns was left without its library, so every call of it
// gave 0 for the rest of the game. It takes the library loaded again; a
// function of that library not defined again stays freed until it is.
TEST_F(Check19DbgNative, AFunctionDefinedAgainAfterItsLibraryWasFreedCallsIt)
{
    const V add = DefineAdd();
    const V sum = DefineSum4();
    ASSERT_GE(add.Num(), 0);
    ASSERT_GE(sum.Num(), 0);
    EXPECT_DOUBLE_EQ(Call("external_call", {add, V(1), V(2)}).Num(), 3);
    const std::string path = DLL_GetFunction(static_cast<int32_t>(add.Num()))->libraryPath;
    Call("external_free", {V(path.c_str())});
    EXPECT_DOUBLE_EQ(Call("external_call", {add, V(1), V(2)}).Num(), 0) << "freed";

    const V again = DefineAdd();
    EXPECT_EQ(again.Num(), add.Num()) << "the same function keeps its index";
    EXPECT_DOUBLE_EQ(Call("external_call", {again, V(1), V(2)}).Num(), 3);
    EXPECT_DOUBLE_EQ(Call("external_call", {sum, V(1), V(2), V(3), V(4)}).Num(), 0) << "not defined again yet";
    EXPECT_EQ(DefineSum4().Num(), sum.Num());
    EXPECT_DOUBLE_EQ(Call("external_call", {sum, V(1), V(2), V(3), V(4)}).Num(), 10);

    // Freed once more, every entry of the library goes with it.
    Call("external_free", {V(path.c_str())});
    EXPECT_DOUBLE_EQ(Call("external_call", {add, V(1), V(2)}).Num(), 0);
    EXPECT_DOUBLE_EQ(Call("external_call", {sum, V(1), V(2), V(3), V(4)}).Num(), 0);
}

}  // namespace
