/*
 * Holds the constant rows that stage descriptions point to. The checkpoint bands and the rewind
 * segments are tested in array order.
 */
#include "stages/Stage_Tables.h"

// Both bounds are strict, so a position of exactly 960 matches no band.
const StageBand kStageBandsTo4800[7] = {
    {4160, 4800}, {3520, 4160}, {2880, 3520}, {2240, 2880}, {1600, 2240}, {960, 1600}, {360, 960},
};

const StageBand kStageBandsTo4860[7] = {
    {4160, 4860}, {3520, 4160}, {2880, 3520}, {2240, 2880}, {1600, 2240}, {960, 1600}, {360, 960},
};

const StageCarrier kStageCarriersClimb[7] = {
    {4744, 224, true},  {3944, 416, false}, {3304, 224, false}, {2568, 416, false},
    {1928, 224, false}, {1224, 416, false}, {552, 320, false},
};

// The first row with t <= upTo applies: 5500 fails the 4000 row and becomes 4000 at the 6000 row.
const StageRewind kStageRewindsBy1000[13] = {
    {1000, 0},     {2000, 1000},  {3000, 2000},   {4000, 3000},   {6000, 4000},   {7000, 6000},   {8000, 7000},
    {9000, 8000},  {10000, 9000}, {11000, 10000}, {12000, 11000}, {13000, 12000}, {14000, 13000},
};

const StageParallax kStageParallaxLayers[4] = {
    {&Str<"parallax_1">, 2.5}, {&Str<"parallax_2">, 1.5}, {&Str<"parallax_3">, 0.8}, {&Str<"parallax_floor">, 0.5}};
