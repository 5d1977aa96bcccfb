// A game with the sequence built-ins entered, and helpers that read and write
// the properties of sequence structs as script code does.
#pragma once

#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "animation/AnimCurve.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "data/Header.h"

namespace seqdatacheck {

using ds_test::V;

// Drives sequence, track and curve structs through the built-ins and named properties, so that
// tests reach the data the way game scripts do. SetUp empties the instance, sequence and curve
// tables and turns version2 on in the game header, and TearDown empties them again and puts the
// header back. Structs are built from the inside out: Key results go into Keyframe, and arrays of
// keyframes and tracks are then attached with Set. What a test wrote is read back with Get,
// Numbers or Point.
struct SeqDataCheckTest : objtest::GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        AnimCurve_FreeAll();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        // The built-ins outlast a single test, so the area is entered just when the lookup fails;
        // later tests attach what is already there.
        if (Function_FindBuiltin("sequence_get_tracks") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        else Run_AttachBuiltins();
    }
    void TearDown() override
    {
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        AnimCurve_FreeAll();
        g_GameHeader.version2 = m_version2;
        GameTest::TearDown();
    }
    bool m_version2 = false;

    static V Call(const char* name, std::vector<V> args = {}) { return ds_test::Call(name, std::move(args)); }
    // With the default index the whole property comes back; an index picks one element of an array
    // property, as in Get(curve, "channels", 0).
    static V Get(const V& o, const char* name, int32_t index = NO_ARRAY_INDEX)
    {
        V out;
        Variable_GetValue(o.v.pObj, Code_Variable_Lookup(name), index, &out.v, false, false);
        return out;
    }
    static void Set(const V& o, const char* name, V value, int32_t index = NO_ARRAY_INDEX)
    {
        Variable_SetValue(o.v.pObj, Code_Variable_Lookup(name), index, &value.v);
    }
    static V Array(std::vector<V> items)
    {
        V a;
        RefArray* r = RValue_InitArray(&a.v);
        Array_Resize(r, static_cast<int32_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) RValue_CopyConstruct(&r->items[i], &items[i].v);
        return a;
    }
    static std::vector<double> Numbers(const V& array)
    {
        std::vector<double> out;
        // A value that is no array gives an empty vector, so a comparison with expected numbers
        // fails instead of reading through a wrong pointer.
        if (array.Kind() != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < Array_Length(array.v.pRefArray); ++i) {
            V item;
            RValue_Assign(&item.v, Array_ItemPtr(array.v.pRefArray, i));
            out.push_back(item.Num());
        }
        return out;
    }
    // A key of the track type with its channel number.
    static V Key(int32_t type, int32_t channel)
    {
        V k = Call("sequence_keyframedata_new", {type});
        Set(k, "channel", channel);
        return k;
    }
    static V Keyframe(int32_t type, float frame, float length, std::vector<V> channels)
    {
        V k = Call("sequence_keyframe_new", {type});
        Set(k, "frame", frame);
        Set(k, "length", length);
        Set(k, "channels", Array(std::move(channels)));
        return k;
    }
    // A curve of one channel through the points {posx, value}; in the curve
    // table, or free-standing (destroyed out of the table) when `table` is false.
    static V Curve(std::vector<std::pair<double, double>> points, int32_t type = 0, bool table = true)
    {
        V curve = Call("animcurve_create");
        // The struct in `curve` is still held here, and the writes below go through it and not
        // through a table index, so they work for both kinds of curve.
        if (!table) Call("animcurve_destroy", {curve});
        V channel = Call("animcurve_channel_new");
        Set(channel, "type", type);
        std::vector<V> made;
        for (auto [x, y] : points) {
            V p = Call("animcurve_point_new");
            Set(p, "posx", x);
            Set(p, "value", y);
            made.push_back(p);
        }
        Set(channel, "points", Array(made));
        Set(curve, "channels", Array({channel}));
        return curve;
    }
    // Point i of the curve's first channel.
    static V Point(const V& curve, int32_t i) { return Get(Get(curve, "channels", 0), "points", i); }
};

}  // namespace seqdatacheck
