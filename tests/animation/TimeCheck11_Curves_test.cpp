// Real and colour tracks whose keys read animation curves: the row a track
// samples holds every key's polyline, so it is bounded as a polyline is.
#include <cmath>
#include <memory>

#include "SeqDataCheck.h"

namespace timecheck11_curves {

struct TimeCheck11Curves : seqdatacheck::SeqDataCheckTest {};

// A Bezier channel asked for 2^29 iterations keeps the largest polyline; a
// real track of three keys that all read it took three times that in its
// row (a few hundred keys, a few gigabytes). The row stays within the limit
// and still follows the curve (here y = x over each key's span).
TEST_F(TimeCheck11Curves, ARowOfKeysReadingAHugeCurveStaysBounded)
{
    std::shared_ptr<CAnimCurve> curve = AnimCurve_Create();
    auto channel = std::make_shared<CAnimCurveChannel>();
    channel->type = ANIMCURVE_BEZIER;
    channel->iterations = 1 << 29;
    for (float at : {0.0f, 1.0f}) {
        auto p = std::make_shared<CCurvePoint>();
        p->posx = p->value = at;
        channel->points.push_back(std::move(p));
    }
    curve->channels.push_back(channel);
    CSequenceTrack track(SEQTRACK_REAL);
    constexpr int32_t kKeys = 3;
    for (int32_t i = 0; i < kKeys; ++i) {
        SequenceChannelMap m;
        m[0] = std::make_unique<CTrackKey>(SEQKEY_REAL);
        m[0]->curveIndex = curve->index;
        ASSERT_TRUE(track.store->AddKeyframe(static_cast<float>(i * 10), 10, false, false, m));
    }
    for (float at : {0.0f, 2.5f, 15.0f, 27.5f}) {
        float v = -1;
        ASSERT_TRUE(SequenceTrack_GetParameterValue(&track, 0, at, kKeys * 10, &v, nullptr)) << at;
        EXPECT_NEAR(v, std::fmod(at, 10.0f) / 10.0f, 1e-4) << at;
    }
    ASSERT_FALSE(track.rows.empty());
    ASSERT_TRUE(track.rows[0].has_value());
    EXPECT_LE(static_cast<int64_t>(track.rows[0]->size()), kAnimCurveMaxSamples + kKeys);
    EXPECT_GT(channel->polyline.size(), size_t{1} << 19);
}

}  // namespace timecheck11_curves
