// A native extension library for the extension tests: functions of every
// argument form, an initialiser that keeps the record's size and posts an
// asynchronous event through it, and a function of the built-in signature.
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

uint64_t s_recordSize = 0;
int s_initCalls = 0;
int s_starts = 0;
int s_ends = 0;
char s_text[256];

}  // namespace

extern "C" {

// A data object the library exports: no function to define.
__attribute__((visibility("default"))) double ext_data_value = 2.5;

__attribute__((visibility("default"))) double ext_add(double a, double b) { return a + b; }

__attribute__((visibility("default"))) double ext_sum4(double a, double b, double c, double d) { return a + b + c + d; }

__attribute__((visibility("default"))) const char* ext_join(const char* a, double n, const char* b)
{
    snprintf(s_text, sizeof s_text, "%s|%g|%s", a ? a : "(null)", n, b ? b : "(null)");
    return s_text;
}

__attribute__((visibility("default"))) double ext_sum16(double a, double b, double c, double d, double e, double f,
                                                        double g, double h, double i, double j, double k, double l,
                                                        double m, double n, double o, double p)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j + 11 * k + 12 * l + 13 * m +
           14 * n + 15 * o + 16 * p;
}

__attribute__((visibility("default"))) const char* ext_null() { return nullptr; }

__attribute__((visibility("default"))) double ext_record_size() { return static_cast<double>(s_recordSize); }

__attribute__((visibility("default"))) double ext_init_calls() { return s_initCalls; }

// Game start and end functions: counted, and announced on the standard output
// the engine's console writes to, so a run's order can be read back.
__attribute__((visibility("default"))) double ext_game_start()
{
    fputs("ext_test: game start\n", stdout);
    fflush(stdout);
    return ++s_starts;
}

__attribute__((visibility("default"))) double ext_game_end()
{
    fputs("ext_test: game end\n", stdout);
    fflush(stdout);
    return ++s_ends;
}

__attribute__((visibility("default"))) double ext_starts() { return s_starts; }

__attribute__((visibility("default"))) double ext_ends() { return s_ends; }

__attribute__((visibility("default"))) void PreGraphicsInitialisation(const char* argument)
{
    printf("ext_test: pre-graphics [%s]\n", argument ? argument : "(null)");
    fflush(stdout);
}

// The bool-returning initialiser: found and called once.
__attribute__((visibility("default"))) bool ZBExtensionInitialise(void* const* record, uint64_t size)
{
    s_recordSize = size;
    ++s_initCalls;
    using MapCreate = int32_t (*)(int32_t, ...);
    using PostEvent = void (*)(int32_t, int32_t);
    const char* noText = nullptr;
    const int32_t map = reinterpret_cast<MapCreate>(record[47])(2, "type", 0.0, "extension_ready", "size",
                                                                static_cast<double>(size), noText);
    reinterpret_cast<PostEvent>(record[45])(map, 70);
    return true;
}

}  // extern "C"

struct RValue {  // the engine's 16-byte script value
    double number;
    uint32_t flags;
    uint32_t kind;
};
class CInstance;

// The built-in signature (a C++ function of the engine's own argument types):
// the result is argc * 10 + the first argument.
__attribute__((visibility("default"))) void ext_builtin(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    result.number = argc * 10 + (argc > 0 && args[0].kind == 0 ? args[0].number : 0);
    result.flags = 0;
    result.kind = 0;
}
