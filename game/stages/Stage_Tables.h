// Tables that several stages share.
#pragma once

#include "stages/Stage_Desc.h"

// The checkpoint ladder of the climbing stages, 640 px apart, its top band
// ending at 4800 (stages 1 and 2) or 4860 (stages 4 and 6).
extern const StageBand kStageBandsTo4800[7];
extern const StageBand kStageBandsTo4860[7];
// The item carriers of stages 2, 4 and 6 (the first at the view's top edge).
extern const StageCarrier kStageCarriersClimb[7];
// The counter's rewind of stages 3 and 7: 1000-step segments (one of 2000
// from 4000), 13990 past the boss.
extern const StageRewind kStageRewindsBy1000[13];
constexpr int32_t kStageRewindPastBoss = 13990;
// The four scrolling layers of stages 3 and 7.
extern const StageParallax kStageParallaxLayers[4];
