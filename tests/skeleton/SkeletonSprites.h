// Skeletal sprites of the fixture texts for the tests: the texts scrambled as
// the data file holds them, read with their one atlas page on a given entry.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "SkeletonFixtures.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"

// The skeleton of the texts, its atlas page on the entry.
inline std::unique_ptr<CSkeletonSprite> SkelFixture_Load(const char* json, TPageEntry* page,
                                                         const char* atlas = kSkelFixtureAtlas)
{
    std::vector<uint8_t> record(json, json + strlen(json));
    record.insert(record.end(), atlas, atlas + strlen(atlas));
    Skeleton_UnscrambleText(record.data(), strlen(json), true);
    Skeleton_UnscrambleText(record.data() + strlen(json), strlen(atlas), true);
    auto skeleton = std::make_unique<CSkeletonSprite>();
    TPageEntry* entries[1] = {page};
    const int32_t sizes[3] = {64, 32, 0};
    EXPECT_TRUE(skeleton->LoadFromMemoryPages(record.data(), strlen(json), strlen(atlas), sizes, 1, entries))
        << skeleton->m_error;
    return skeleton;
}

// A skeletal sprite of it entered in the sprite table, origin 0, playing
// `speed` frames a second; its index.
inline int32_t SkelFixture_AddSprite(const char* json, TPageEntry* page, float speed = 30,
                                     const char* atlas = kSkelFixtureAtlas)
{
    auto* sprite = new CSprite();
    const int32_t index = Sprite_Add(sprite);
    Sprite_SetSkeleton(sprite, SkelFixture_Load(json, page, atlas), 0, 0);
    sprite->m_playbackSpeed = speed;
    return index;
}
