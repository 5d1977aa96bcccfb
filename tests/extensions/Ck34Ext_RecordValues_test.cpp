// A native extension library that changes the script values it is handed
// through the runner interface record: a text set from the value's own text,
// a struct member set from its own text or value and copied into others,
// and a buffer's content asked for its size only. The library is compiled
// by the test with the C++ compiler on PATH and reached as game code reaches
// it, through the package's functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "library/Buffer_Manager.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Extensions.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

using namespace services_test;

namespace {

// The library keeps a copy of the record its initialiser gets. Its functions
// have the built-in signature, so they receive the script values themselves.
const char* const kCk34ValuesSource = R"(
#include <cstdint>
#include <cstdio>
#include <cstring>
struct RValue {
    double number;
    uint32_t flags;
    uint32_t kind;
};
class CInstance;
static void* s_record[99];
template <typename F>
F Entry(int i)
{
    return reinterpret_cast<F>(s_record[i]);
}
using GetString = const char* (*)(RValue*, int);
using SetString = void (*)(RValue*, const char*);
using Copy = void (*)(RValue*, const RValue*);
using Find = RValue* (*)(RValue*, const char*);
using AddValue = void (*)(RValue*, const char*, const RValue*);
using AddString = void (*)(RValue*, const char*, const char*);
using GetContent = bool (*)(int32_t, void**, int32_t*);

extern "C" __attribute__((visibility("default"))) void ZBExtensionInitialise(void* const* record, uint64_t)
{
    memcpy(s_record, record, sizeof s_record);
}

// Drops the first character of argument 0 in place and gives the value back.
__attribute__((visibility("default"))) void ck34_trim(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Entry<GetString>(16)(args, 0);
    Entry<SetString>(28)(&args[0], text + 1);
    Entry<Copy>(25)(&result, &args[0]);
}

// On the struct of argument 0: drops the first character of member "name",
// sets "name" to itself, then copies it into "copy0" .. "copy2".
__attribute__((visibility("default"))) void ck34_tidy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue* s = &args[0];
    const char* text = Entry<GetString>(16)(Entry<Find>(91)(s, "name"), 0);
    Entry<AddString>(80)(s, "name", text + 1);
    Entry<AddValue>(79)(s, "name", Entry<Find>(91)(s, "name"));
    char member[16];
    for (int i = 0; i < 3; ++i) {
        snprintf(member, sizeof member, "copy%d", i);
        Entry<AddValue>(79)(s, member, Entry<Find>(91)(s, "name"));
    }
    Entry<Copy>(25)(&result, s);
}

// The used size of the buffer of argument 0, without taking its content.
__attribute__((visibility("default"))) void ck34_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t size = -1;
    const bool found = Entry<GetContent>(51)(static_cast<int32_t>(args[0].number), nullptr, &size);
    result.number = found ? size : -2;
    result.flags = 0;
    result.kind = 0;
}
)";

struct Ck34ExtRecordValues : NativeLibraryGameTest {
    std::string Build() { return BuildLibrary("ck34_values", kCk34ValuesSource); }
    bool Load(const std::string& library)
    {
        return LoadLibraryPackage("Ck34Values", library,
                                  {{"trim", "ck34_trim", 1, 11, 1, {1}},
                                   {"tidy", "ck34_tidy", 2, 11, 2, {2}},
                                   {"content_size", "ck34_size", 3, 11, 2, {2}}});
    }

    static V CallOne(const char* name, V& argument)
    {
        V result;
        EXPECT_TRUE(Extension_CallFunction(nullptr, nullptr, Extension_FindFunction(name), 1, &argument.v, &result.v));
        return result;
    }
};

// The text entry and the struct entries freed the value's old string (or
// emptied the member's slot) before reading the text or value handed in,
// which was that very string or slot: the library read freed memory, and a
// member set to itself was lost.
TEST_F(Ck34ExtRecordValues, ValuesSetFromTheirOwnTextOrMembersKeepIt)
{
    const std::string library = Build();
    if (library.empty()) GTEST_SKIP() << "no C++ compiler on PATH";
    ASSERT_TRUE(Load(library));
    const std::string long_text = "#" + std::string(60, 'q');

    V text(long_text.c_str());
    const V trimmed = CallOne("trim", text);
    EXPECT_EQ(trimmed.Text(), long_text.substr(1));
    EXPECT_EQ(text.Text(), long_text.substr(1));

    V s = NewStruct();
    s.v.pObj->AddString("name", long_text.c_str(), PROP_DEFAULT);
    const V tidied = CallOne("tidy", s);
    ASSERT_EQ(tidied.Kind(), VALUE_STRUCT);
    EXPECT_EQ(Member(s, "name").Text(), long_text.substr(1));
    for (const char* member : {"copy0", "copy1", "copy2"}) {
        EXPECT_EQ(Member(s, member).Text(), long_text.substr(1)) << member;
    }
}

// Asked for the size alone (no place for the content), the entry still made
// a copy of the whole buffer, which nothing could free.
TEST_F(Ck34ExtRecordValues, AContentSizeAskedAloneCopiesNothing)
{
    const std::string library = Build();
    if (library.empty()) GTEST_SKIP() << "no C++ compiler on PATH";
    ASSERT_TRUE(Load(library));
    constexpr int32_t kSize = 1 << 20;
    const int32_t buffer = Buffer_Create(kSize, 0, 1);
    ASSERT_GE(buffer, 0);
    std::vector<uint8_t> bytes(kSize, 7);
    ASSERT_GE(Buffer_CopyMemoryToBuffer(Buffer_Get(buffer), bytes.data(), kSize, 0, kSize, 0, false, false, false), 0);
    struct Case {
        double index;
        double size;
    };
    for (const Case& c : {Case{static_cast<double>(buffer), kSize}, Case{-1, -2}, Case{9999, -2}}) {
        V index(c.index);
        const int64_t before = MemoryManager::LargeBlockBytes();
        EXPECT_DOUBLE_EQ(CallOne("content_size", index).Num(), c.size) << c.index;
        EXPECT_EQ(MemoryManager::LargeBlockBytes(), before) << c.index;
    }
    Buffer_Free(buffer);
}

}  // namespace
