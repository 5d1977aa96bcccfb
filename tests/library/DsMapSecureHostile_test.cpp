// Secure map buffers carrying this machine's tag but a hostile body: deep
// nesting, a body cut short, bytes that are not base64.
#include <string>

#include "DsTestUtil.h"
#include "library/BufferBase64.h"
#include "library/Buffer_Manager.h"

using namespace ds_test;

// Declared outside the unnamed namespace, since inside it the name would be a different function
// and would not link.
std::string DsMap_SecureTag();

namespace {

struct Check20DsText_SecureHostile : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        // An earlier test may have entered the buffer builtins already, so they are entered only
        // when the lookup fails.
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
    void TearDown() override
    {
        Buffer_FreeAll();
        DsTest::TearDown();
    }
    // The handle ds_map_secure_load_buffer gives for a buffer holding text.
    V LoadFrom(const std::string& text)
    {
        // The tag alone is longer than 16 bytes, so the write relies on the buffer growing.
        V b = Call("buffer_create", {V(16), V(1), V(1)});
        Call("buffer_write", {b, V(11), V(text.c_str())});
        // The write leaves the position behind the text; the load has to start at the tag.
        Call("buffer_seek", {b, V(0), V(0)});
        return Call("ds_map_secure_load_buffer", {b});
    }
};

std::string Check20DsText_Body(const std::string& json)
{
    // The extra byte is the terminating zero, which c_str() guarantees, so it is encoded with the
    // text.
    return Base64_EncodeBytes(reinterpret_cast<const uint8_t*>(json.c_str()), static_cast<int64_t>(json.size()) + 1);
}

}  // namespace

TEST_F(Check20DsText_SecureHostile, HostileBodiesGiveNoMapAndNoCrash)
{
    const std::string tag = DsMap_SecureTag();
    ASSERT_EQ(tag.size(), 80u);
    // The brackets balance, so depth is the only unusual thing about this text.
    const std::string deep = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    const std::string bodies[] = {
        Check20DsText_Body(deep),
        Check20DsText_Body("{\"a\":1").substr(0, 5),
        "!!!!",
        "",
        Check20DsText_Body("{\"a\":1e999999, \"b\":\"\\ud800\"}"),
    };
    for (const std::string& body : bodies) {
        V m = LoadFrom(tag + body);
        // With a whole tag, even a useless body yields a reference; only the tag one character
        // short, below, gives -1. The message is cut because the deep body is huge.
        EXPECT_EQ(m.Kind(), VALUE_REF) << body.substr(0, 40);
    }
    EXPECT_EQ(LoadFrom(tag.substr(0, 79)).Num(), -1);
}
