// layer_shader given a shader number that no int32 holds (NaN, 2^32 and past
// it, an int64 past the range): the layer keeps a number that names no
// shader (and draws without one), not the shader of its low word (NaN and
// 2^32 were shader 0).
#include <cmath>

#include "LayerGame.h"

namespace Ck41Call {

using layertest::LayerGame;
using testval::I64;
using testval::Num;

using Ck41CallLayerShader = LayerGame;

TEST_F(Ck41CallLayerShader, AShaderNumberNoInt32HoldsNamesNoShader)
{
    const double layer = Real("layer_create", {Num(100)});
    ASSERT_GE(layer, 0);
    const struct {
        const char* what;
        RValue value;
        double stored;
    } cases[] = {
        {"a shader", Num(2), 2},
        {"NaN", Num(std::nan("")), INT32_MIN},
        {"2^32", Num(4294967296.0), INT32_MIN},
        {"2^32 + 1", Num(4294967297.0), INT32_MIN},
        {"int64 2^32 + 1", I64(4294967297LL), INT32_MIN},
        {"-1", Num(-1), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Real("layer_shader", {Num(layer), Num(3)});
        Real("layer_shader", {Num(layer), c.value});
        EXPECT_EQ(Real("layer_get_shader", {Num(layer)}), c.stored);
    }
}

}  // namespace Ck41Call
