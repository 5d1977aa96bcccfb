// The fixture of the sequence drawing tests: sequences drawn through an
// element under the offscreen driver and read back, with helpers that make
// sprites, graphic tracks and clip masks.
#pragma once

#include "animation/Sequence_Draw.h"
#include "../graphics/GraphicsTestEnv.h"
#include "animation/Sequence_Instance.h"
#include "core/Module_Record.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "rooms/Layer.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace seqdrawtest {

constexpr uint32_t kBlack = RGBA(0, 0, 0);
constexpr uint32_t kRed = RGBA(255, 0, 0), kGreen = RGBA(0, 255, 0), kBlue = RGBA(0, 0, 255);

class SequenceDrawTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        GR_RenderState_InstallHooks();
        g_RenderStateManager.InitDefaults();
        GR_ResetRenderState();
        Sprite_Init();
        Sprite_InstallHooks();
        g_Render.draw.cullingDisabled = true;
        Sequence_FreeAll();
        SequenceInstance_FreeAll();
        GR_Clear(kBlack, 1.0f, 3);
    }
    void TearDown() override
    {
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    // A sprite of one w x h frame per colour (colours 0x00BBGGRR), origin 0,
    // playing `speed` frames per game frame.
    static int32_t MakeSprite(int32_t w, int32_t h, std::vector<uint32_t> colours, float speed = 1)
    {
        std::vector<SpriteBitmap> frames;
        for (uint32_t c : colours) frames.emplace_back(w, h, c | 0xFF000000u);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        s->m_playbackSpeed = speed;
        s->m_playbackSpeedType = 1;
        return Sprite_Add(s);
    }
    static CSequenceTrack& AddTrack(std::vector<std::unique_ptr<CSequenceTrack>>& list, int32_t type)
    {
        list.push_back(std::make_unique<CSequenceTrack>(type));
        return *list.back();
    }
    // A graphic track showing the sprite over [0, 100) at (x, y).
    static CSequenceTrack& Graphic(std::vector<std::unique_ptr<CSequenceTrack>>& list, int32_t sprite, float x,
                                   float y)
    {
        CSequenceTrack& g = AddTrack(list, SEQTRACK_GRAPHIC);
        SequenceChannelMap keys;
        keys[0] = std::make_unique<CTrackKey>(SEQKEY_GRAPHIC);
        keys[0]->channel = 0;
        keys[0]->spriteIndex = sprite;
        EXPECT_TRUE(g.store->AddKeyframe(0, 100, false, false, keys));
        CSequenceTrack& pos = AddTrack(g.tracks, SEQTRACK_REAL);
        pos.subType = 14;
        SequenceChannelMap xy;
        for (int32_t ch : {0, 1}) {
            xy[ch] = std::make_unique<CTrackKey>(SEQKEY_REAL);
            xy[ch]->channel = ch;
            xy[ch]->realValue = ch == 0 ? x : y;
        }
        EXPECT_TRUE(pos.store->AddKeyframe(0, 100, false, false, xy));
        return g;
    }
    // A clip mask whose mask is a white w x w square at (x, y); its subject's track list.
    static std::vector<std::unique_ptr<CSequenceTrack>>& ClipMask(std::vector<std::unique_ptr<CSequenceTrack>>& list,
                                                                  int32_t w, float x, float y)
    {
        CSequenceTrack& clip = AddTrack(list, SEQTRACK_CLIPMASK);
        Graphic(AddTrack(clip.tracks, SEQTRACK_CLIPMASK_MASK).tracks, MakeSprite(w, w, {0xFFFFFF}), x, y);
        return AddTrack(clip.tracks, SEQTRACK_CLIPMASK_SUBJECT).tracks;
    }
    static CSequence* MakeSequence()
    {
        CSequence* s = Sequence_Create();
        s->length = 100;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        return s;
    }
    // Draws the sequence with its head at `head` through an element.
    static void Draw(CSequence* s, float head)
    {
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        inst->headPosition = head;
        CLayerSequenceElement e;
        e.m_sequence = s->index;
        e.m_instanceId = inst->index;
        e.m_dirty = 0x4000000;
        Sequence_DrawElement(nullptr, &e);
        GR_Batch_Flush();
    }
    std::vector<uint32_t> Frame(const char* name)
    {
        std::vector<uint32_t> p = Read(target);
        SaveFramePNG(name, p, W, H);
        return p;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * W + x]; }
};

}  // namespace seqdrawtest
