// A running audio core for the tests: the silent device (the endpoint is
// refused by naming an audio driver that does not exist) on a virtual clock,
// WAV sounds made by the test, and the audio built-ins called by name.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "AudioTest.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "Pack_Audio.h"
#include "TestValues.h"
#include "audio/Audio_Clock.h"
#include "audio/Audio_Core.h"
#include "audio/Audio_Interface.h"
#include "audio/Audio_Sound.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "library/Ds_Kinds.h"
#include "objects/Event_Steps.h"

namespace audiotest {

// One asynchronous event as a script would see it.
struct SeenEvent {
    int32_t sub;
    double soundId, assetId, wasStopped;
    std::string status;
    double queueId = -1, bufferId = -1, queueShutdown = -1;
};

inline std::vector<SeenEvent>& SeenEvents()
{
    static std::vector<SeenEvent> seen;
    return seen;
}

inline double MapNumber(int32_t map, const char* key)
{
    CDS_Map* m = DsMap_Get(map);
    if (!m) return -1;
    RValue k;
    RValue_InitString(&k, key);
    DsMapEntry* e = m->Find(&k);
    RValue_Release(&k);
    return e && (e->value.kind & KIND_MASK) == VALUE_NUMBER ? e->value.val : -1;
}

inline std::string MapText(int32_t map, const char* key)
{
    CDS_Map* m = DsMap_Get(map);
    if (!m) return "";
    RValue k;
    RValue_InitString(&k, key);
    DsMapEntry* e = m->Find(&k);
    RValue_Release(&k);
    const char* t = e ? RValue_GetText(&e->value) : nullptr;
    return t ? t : "";
}

inline void RecordEvent(CRoom*, int32_t, int32_t sub)
{
    const int32_t map = g_AsyncLoadMap;
    SeenEvents().push_back({sub, MapNumber(map, "sound_id"), MapNumber(map, "asset_id"), MapNumber(map, "was_stopped"),
                            MapText(map, "status"), MapNumber(map, "queue_id"), MapNumber(map, "buffer_id"),
                            MapNumber(map, "queue_shutdown")});
}

// A sound's stored data: u32 byte count, then a 48 kHz mono 16-bit WAV image.
inline std::vector<uint8_t> StoredWave(uint32_t frames, int16_t value = 8192, uint32_t rate = 48000)
{
    const std::vector<int16_t> pcm(frames, value);
    const std::vector<uint8_t> wave = Pack_WaveImage(1, 16, rate, Le16(pcm));
    std::vector<uint8_t> stored(4);
    const uint32_t n = static_cast<uint32_t>(wave.size());
    memcpy(stored.data(), &n, 4);
    stored.insert(stored.end(), wave.begin(), wave.end());
    return stored;
}

struct SoundTest : ValueTest {
    std::unique_ptr<ConsoleCapture> capture;
    std::unique_ptr<AudioDriver> driver;
    AudioVirtualClock clock;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> data;
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;

    void SetUp() override
    {
        ValueTest::SetUp();
        capture = std::make_unique<ConsoleCapture>();
        driver = std::make_unique<AudioDriver>("no-such-driver");
        AudioClock_Set(&clock);
        Audio_SetOff(false);
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_SOUND);
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = RecordEvent;
        SeenEvents().clear();
        Async_ClearRequests();
    }
    // Enters another area of the table; attaching the modules again wires
    // their hooks, so the event recorder goes back in.
    void EnterArea(BuiltinAreaId area)
    {
        EnterBuiltinArea(area);
        g_pSequenceDispatchObjectEvent = RecordEvent;
    }
    void TearDown() override
    {
        Audio_Shutdown();
        Audio_FreeSounds();
        Audio_SetOff(false);
        AudioClock_Set(nullptr);
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        Function_Free();
        Scratch_Free();
        DS_FreeAll();
        driver.reset();
        capture.reset();
    }

    // Adds a sound asset (before Start) whose data is a WAV of frames frames.
    int32_t AddWave(const char* fileName, uint32_t frames, int32_t group = 0)
    {
        data.push_back(std::make_unique<std::vector<uint8_t>>(StoredWave(frames)));
        SoundDesc d;
        d.fileName = fileName;
        d.kind = 101;
        d.group = group;
        Audio_AddSound(&d);
        g_AudioSoundAssets.back()->storedData = data.back()->data();
        return static_cast<int32_t>(g_AudioSoundAssets.size()) - 1;
    }
    void Start()
    {
        Audio_Startup();
        Audio_PrepareSounds();
    }
    // One frame's audio update, after the clock moved on by ns.
    void Frame(int64_t ns = 16666667)
    {
        clock.Advance(ns);
        Audio_ProcessAsyncEvents();
        Http_ProcessResponses();
    }

    RValue Call(const char* name, std::vector<RValue> args)
    {
        std::vector<RValue*> pointers;
        for (RValue& v : args) pointers.push_back(&v);
        RValue result;
        RValue_InitUndefined(&result);
        const int32_t index = Function_FindBuiltin(name);
        EXPECT_GE(index, 0) << name;
        if (index >= 0)
            Builtin_Call(nullptr, nullptr, result, static_cast<int32_t>(args.size()), index, pointers.data());
        for (RValue& v : args) RValue_Release(&v);
        return result;
    }
    static RValue N(double d) { return testval::Num(d); }
    static RValue Undefined() { return testval::Undef(); }
    double Number(const char* name, std::vector<RValue> args)
    {
        RValue r = Call(name, std::move(args));
        const double d = (r.kind & KIND_MASK) == VALUE_UNDEFINED ? std::nan("") : RValue_ToReal(&r);
        RValue_Release(&r);
        return d;
    }
    int32_t PlaySound(int32_t sound, double priority = 1, std::vector<RValue> more = {})
    {
        std::vector<RValue> args = {N(sound), N(priority), N(0)};
        for (RValue& v : more) args.push_back(v);
        return static_cast<int32_t>(Number("audio_play_sound", std::move(args)));
    }
    std::string Release() const { return capture->release.Text(); }
    // The AL source record of a voice slot.
    static ALsource* SlotSource(int32_t slot)
    {
        ALCcontext* c = alcGetCurrentContext();
        for (ALsource* s = c ? c->sourcesHead : nullptr; s; s = s->next)
            if (s->id == Audio_SourceOfSlot(slot)) return s;
        return nullptr;
    }
};

}  // namespace audiotest
