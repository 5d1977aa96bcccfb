#include <gtest/gtest.h>
TEST(StreamPlaceholder, Builds) {}
