// Shared entry point of every test binary.
#include <gtest/gtest.h>

#include "GLDriver.h"

// Mesa's GL driver keeps allocations for the life of the process; tests that
// make GL contexts keep the driver loaded (GLDriver.h) so that these lines can
// name it, and leaks of our own code are still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libEGL_mesa.so\n"
           "leak:libglapi.so\n";
}

namespace {

// Fails a test that loaded the GL driver without pinning it first: the leak
// report at exit would otherwise blame frames that can no longer be named.
class GLDriverCheck : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        if (!GLDriver_Pinned() && GLDriver_Loaded()) {
            GLDriver_Pin();  // report it once
            ADD_FAILURE() << "this test loaded the GL driver without GLDriver_Pin() first: derive its fixture "
                             "from GLTest or call GLDriver_Pin() before the first GL context (tests/support/GLDriver.h)";
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new GLDriverCheck);
    return RUN_ALL_TESTS();
}
