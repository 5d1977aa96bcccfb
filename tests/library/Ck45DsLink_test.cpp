// A map whose bucket table cannot be made at its first pair (a map created
// with 2^20 buckets: 16 MiB of table) refuses the pair: the built-ins that
// add one say so where they answer, the map stays empty (no lookup finds the
// pair, deleting its key is harmless) and lets go of the key and the value,
// and a pair added with the memory back is stored. The allocation is refused
// under a cap of the address space in a child copy of this program, where the
// allocator may give null instead of stopping.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "ChildProcess.h"
#include "DsTestUtil.h"
#include "HugeSizeCap.h"
#include "library/DsMap.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

using namespace ds_test;

namespace Ck45DsLink {

constexpr const char* kCk45DsLinkChild = "CK45DSLINK_CHILD";
// The largest bucket count a map takes: far more table than the cap leaves.
constexpr int32_t kCk45DsLinkBuckets = 1 << 20;

int32_t Ck45DsLinkRefs(const V& v) { return v.v.pRefString ? v.v.pRefString->count.load() : -1; }

// What a call answered: its text, its number, or "u" for no answer.
std::string Ck45DsLinkAnswer(const V& v)
{
    if (v.Kind() == VALUE_UNDEFINED) return "u";
    if (v.Kind() == VALUE_STRING) return v.Text();
    char text[32];
    snprintf(text, sizeof text, "%g", v.Num());
    return text;
}

// One way of putting the pair key -> value into the map.
struct Ck45DsLinkCase {
    const char* name;
    std::function<V(V& map, V& key, V& value)> put;
};

using Ck45DsLinkChild = DsTest;

// The child's side: each way of adding a pair, offered while the bucket
// table cannot be had, then the map read back, the key deleted, and the same
// call made again with the memory back.
TEST_F(Ck45DsLinkChild, PairsWithoutRoomForTheBucketTable)
{
    if (getenv(kCk45DsLinkChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    const Ck45DsLinkCase cases[] = {
        {"add", [](V& map, V& key, V& value) { return Call("ds_map_add", {map, key, value}); }},
        {"set", [](V& map, V& key, V& value) { return Call("ds_map_set", {map, key, value}); }},
        {"replace", [](V& map, V& key, V& value) { return Call("ds_map_replace", {map, key, value}); }},
        {"copy",
         [](V& map, V& key, V& value) {
             V source = Call("ds_map_create");
             Call("ds_map_add", {source, key, value});
             V answer = Call("ds_map_copy", {map, source});
             Call("ds_map_destroy", {source});
             return answer;
         }},
        {"entry",
         [](V& map, V& key, V&) {
             // What native extensions call: a number under a text key.
             return V(DsMap_AddReal(map.Index(), key.Text().c_str(), 7.0) ? 1.0 : 0.0);
         }},
    };
    for (const Ck45DsLinkCase& c : cases) {
        V map = Call("ds_map_create", {V(kCk45DsLinkBuckets)});
        V key("the key");
        V value("the value");
        const int32_t keyRefs = Ck45DsLinkRefs(key), valueRefs = Ck45DsLinkRefs(value);
        MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
        g_ErrorSuppress = true;
        V answer;
        {
            HugeSizeCap cap(uint64_t(4) << 20);
            if (!cap.Active()) printf("<<no cap>>\n");
            answer = c.put(map, key, value);
        }
        const bool flagged = g_ErrorFlag;
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        MemoryManager::SetFatalCallback(nullptr);
        printf("<<%s refused answer %s flag %d size %g exists %d found %s first %s extra refs %d %d>>\n", c.name,
               Ck45DsLinkAnswer(answer).c_str(), flagged ? 1 : 0, Call("ds_map_size", {map}).Num(),
               Call("ds_map_exists", {map, key}).Num() != 0 ? 1 : 0,
               Ck45DsLinkAnswer(Call("ds_map_find_value", {map, key})).c_str(),
               Ck45DsLinkAnswer(Call("ds_map_find_first", {map})).c_str(), Ck45DsLinkRefs(key) - keyRefs,
               Ck45DsLinkRefs(value) - valueRefs);
        fflush(stdout);
        Call("ds_map_delete", {map, key});
        answer = c.put(map, key, value);
        printf("<<%s again answer %s size %g found %s>>\n", c.name, Ck45DsLinkAnswer(answer).c_str(),
               Call("ds_map_size", {map}).Num(), Ck45DsLinkAnswer(Call("ds_map_find_value", {map, key})).c_str());
        fflush(stdout);
        Call("ds_map_destroy", {map});
    }
}

TEST(Ck45DsLink, APairWithoutRoomForTheBucketTableIsRefused)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck45DsLinkChild.PairsWithoutRoomForTheBucketTable",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kCk45DsLinkChild + "=1 ");
    const std::string shown = run.output.substr(0, 6000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
    // What each call answers when refused (ds_map_set and ds_map_copy answer
    // nothing, ds_map_replace 0 for a key that was not there) and again.
    const struct {
        const char* name;
        const char* refused;
        const char* again;
    } expected[] = {
        {"add", "0", "1"}, {"set", "u", "u"}, {"replace", "0", "0"}, {"copy", "u", "u"}, {"entry", "0", "1"},
    };
    for (const auto& e : expected) {
        const std::string refused = std::string("<<") + e.name + " refused answer " + e.refused +
                                    " flag 1 size 0 exists 0 found u first u extra refs 0 0>>";
        const std::string value = std::string(e.name) == "entry" ? "7" : "the value";
        const std::string again =
            std::string("<<") + e.name + " again answer " + e.again + " size 1 found " + value + ">>";
        EXPECT_NE(run.output.find(refused), std::string::npos) << refused << "\n" << shown;
        EXPECT_NE(run.output.find(again), std::string::npos) << again << "\n" << shown;
    }
}

}  // namespace Ck45DsLink
