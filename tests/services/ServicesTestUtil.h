// Shared pieces of the services tests: the "Misc.." and "Zabro.." areas
// entered once, and a console that keeps each output call apart.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "core/Code_Function.h"
#include "data/Header.h"
#include "platform/Console.h"

namespace services_test {

using namespace ds_test;

// Keeps every Output call as its own piece.
struct PieceConsole : tagIConsole {
    std::vector<std::string> pieces;
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        char buffer[8192];
        vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        pieces.emplace_back(buffer);
    }
    std::string All() const
    {
        std::string s;
        for (const std::string& p : pieces) s += p;
        return s;
    }
};

// Routes one console into a PieceConsole while it lives.
struct ConsoleSwap {
    tagIConsole*& slot;
    tagIConsole* saved;
    PieceConsole console;
    explicit ConsoleSwap(tagIConsole*& s) : slot(s), saved(s) { slot = &console; }
    ~ConsoleSwap() { slot = saved; }
    ConsoleSwap(const ConsoleSwap&) = delete;
    ConsoleSwap& operator=(const ConsoleSwap&) = delete;
};

struct ServicesTest : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("show_debug_message") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        if (Function_FindBuiltin("@@NewTXSObject@@") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        // The collector's rows, which a game enters only for version-2 data.
        if (Function_FindBuiltin("gc_collect") < 0) {
            static const char* const kGcNames[] = {"gc_collect",   "gc_enable",           "gc_is_enabled",
                                                   "gc_get_stats", "gc_target_frame_time", "gc_get_target_frame_time"};
            const bool version2 = g_GameHeader.version2;
            g_GameHeader.version2 = true;
            Function_AddNames(kGcNames, 6);
            g_GameHeader.version2 = version2;
        }
    }
};

// A new empty struct value.
inline V NewStruct()
{
    V s;
    RValue_SetNewStruct(&s.v);
    return s;
}

// A member of a struct value (undefined when absent).
inline V Member(const V& s, const char* name)
{
    V out;
    if (s.Kind() != VALUE_STRUCT) return out;
    if (RValue* m = s.v.pObj->FindValue(name)) RValue_Assign(&out.v, m);
    return out;
}

}  // namespace services_test
