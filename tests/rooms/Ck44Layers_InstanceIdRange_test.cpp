// An instance id past the int32 range names no instance in the layer
// instance built-ins, as it names none in instance_exists: kept to its low
// word, 2^32 + id moved instance id onto another layer (layer_add_instance)
// and was found on its own (layer_has_instance).
#include <limits>

#include "LayerGame.h"

using namespace layertest;
using testval::I64;
using testval::Num;
using testval::Str;

namespace Ck44Layers {

constexpr double kCk44Id2p32 = 4294967296.0;

struct Ck44LayersInstanceIdRange : LayerGame {};

TEST_F(Ck44LayersInstanceIdRange, AnIdNoInt32HoldsNamesNoInstance)
{
    const double home = Real("layer_create", {Num(0), Str("Home")});
    const double away = Real("layer_create", {Num(10), Str("Away")});
    CInstance* i = Command_Create(0, 0, 0, 0, nullptr, nullptr, static_cast<int32_t>(home));
    ASSERT_NE(i, nullptr);
    ASSERT_EQ(i->m_layerId, static_cast<int32_t>(home));
    const double id = i->m_id;
    std::vector<RValue> far;
    far.push_back(Num(id + kCk44Id2p32));
    far.push_back(Num(id - kCk44Id2p32));
    far.push_back(Num(std::numeric_limits<double>::infinity()));
    far.push_back(I64(int64_t(id) + (int64_t{1} << 32)));
    for (const RValue& v : far) {
        SCOPED_TRACE(testing::Message() << "id " << (v.kind == VALUE_INT64 ? double(v.v64) : v.val));
        const std::string report = ReportedScriptError([&] { Call("layer_add_instance", {Num(away), v}); });
        EXPECT_EQ(report, "layer_add_instance() - could not find specified instance");
        EXPECT_EQ(i->m_layerId, static_cast<int32_t>(home)) << "moved";
        EXPECT_EQ(Real("layer_has_instance", {Num(home), v}), 0.0);
    }
    EXPECT_EQ(Real("layer_has_instance", {Num(home), Num(id)}), 1.0);
    Call("layer_add_instance", {Num(away), Num(id)});
    EXPECT_EQ(i->m_layerId, static_cast<int32_t>(away));
    // An instance reference, and the object index, still name it.
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_INSTANCE, i->m_id);
    Call("layer_add_instance", {Num(home), ref});
    EXPECT_EQ(i->m_layerId, static_cast<int32_t>(home));
    EXPECT_EQ(Real("layer_has_instance", {Num(home), ref}), 1.0);
    EXPECT_EQ(Real("layer_has_instance", {Num(home), Num(0)}), 1.0);
    EXPECT_EQ(Real("layer_has_instance", {Num(home), Num(kCk44Id2p32)}), 0.0);
    EXPECT_EQ(Errors(), "");
}

}  // namespace Ck44Layers
