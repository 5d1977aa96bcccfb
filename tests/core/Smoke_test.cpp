/*
 * Shows that RValue compiles and links; a real has kind 0.
 */
#include <gtest/gtest.h>
#include "core/RValue.h"
TEST(Smoke, Builds) { RValue v; RValue_InitReal(&v, 1); EXPECT_EQ(v.kind, 0u); }
