// Every kind reads the texts of its two older versions: the same values in
// versions x01, x02 and x03 (an array as rows, as a flat array and as a plain
// array) and as legacy records give the structure that writes one x03 text.
#include <cstring>
#include <string>
#include <vector>

#include "DsTestUtil.h"

using namespace ds_test;

namespace {

using Ck36DsOlderVersions = DsTest;

// Builds the hexadecimal text of a little-endian stream.
struct Ck36DsHex {
    std::string s;
    Ck36DsHex& Bytes(const void* p, size_t n)
    {
        static const char digits[] = "0123456789ABCDEF";
        const auto* c = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            s += digits[c[i] >> 4];
            s += digits[c[i] & 15];
        }
        return *this;
    }
    Ck36DsHex& I(int32_t v) { return Bytes(&v, 4); }
    Ck36DsHex& D(double v) { return Bytes(&v, 8); }
    Ck36DsHex& S(const char* t)
    {
        I(static_cast<int32_t>(strlen(t)));
        return Bytes(t, strlen(t));
    }
    // The number 2.5, the string "ab" and an array holding 7 in the value
    // form of a version ending in form (1, 2 or 3), or as legacy records (0).
    // Version x01 has arrays only as rows: it reads [[7]], the others [7].
    Ck36DsHex& Values(int form)
    {
        if (form == 0) return I(0).D(2.5).S("").I(1).D(0).S("ab").I(0).D(7).S("");
        I(0).D(2.5).I(1).S("ab").I(2);
        if (form == 1) I(1).I(1);  // one row of length 1
        if (form == 2) I(1).I(1);  // flat: 1, then the length
        if (form == 3) I(1);       // the length
        return I(0).D(7);
    }
    // The x03 form of what version x01's values read as.
    Ck36DsHex& RowsValues() { return I(0).D(2.5).I(1).S("ab").I(2).I(1).I(2).I(1).I(0).D(7); }
};

struct Ck36DsKind {
    const char* name;
    int32_t base;
    // The header after the version, for the three values.
    void (*header)(Ck36DsHex&);
};

}  // namespace

TEST_F(Ck36DsOlderVersions, EveryKindReadsItsThreeVersionsAndLegacyRecordsAlike)
{
    const Ck36DsKind kinds[] = {
        {"stack", 100, [](Ck36DsHex& h) { h.I(3); }},
        {"queue", 200, [](Ck36DsHex& h) { h.I(3).I(0).I(3); }},
        {"list", 300, [](Ck36DsHex& h) { h.I(3); }},
        {"grid", 600, [](Ck36DsHex& h) { h.I(1).I(3); }},
    };
    for (const Ck36DsKind& k : kinds) {
        const std::string create = std::string("ds_") + k.name + "_create";
        const std::string read = std::string("ds_") + k.name + "_read";
        const std::string write = std::string("ds_") + k.name + "_write";
        auto make = [&] { return k.base == 600 ? Call(create.c_str(), {V(1), V(1)}) : Call(create.c_str()); };
        std::string want;
        for (int version = 3; version >= 0; --version) {
            Ck36DsHex h;
            h.I(k.base + (version == 0 ? 3 : version));
            k.header(h);
            h.Values(version);
            V ds = make();
            if (version == 0) CallRow(read.c_str(), {ds, V(h.s.c_str()), V(1)});
            else Call(read.c_str(), {ds, V(h.s.c_str())});
            const std::string text = Call(write.c_str(), {ds}).Text();
            if (version == 3) {
                EXPECT_EQ(text, h.s) << k.name;
                want = text;
            } else if (version == 0) {
                // Legacy records carry no arrays: the third value is the number 7.
                Ck36DsHex plain;
                plain.I(k.base + 3);
                k.header(plain);
                plain.I(0).D(2.5).I(1).S("ab").I(0).D(7);
                EXPECT_EQ(text, plain.s) << k.name;
            } else if (version == 2) {
                EXPECT_EQ(text, want) << k.name << " version " << k.base + version;
            } else {
                Ck36DsHex rows;
                rows.I(k.base + 3);
                k.header(rows);
                rows.RowsValues();
                EXPECT_EQ(text, rows.s) << k.name << " version " << k.base + version;
            }
        }
    }
}

TEST_F(Ck36DsOlderVersions, PriorityQueuesReadTheirOlderVersionsAndLegacyRecords)
{
    std::string want;
    for (int version = 3; version >= 0; --version) {
        Ck36DsHex h;
        h.I(500 + (version == 0 ? 3 : version)).I(3);
        h.Values(version);  // the priorities
        if (version == 0) h.I(1).D(0).S("x").I(1).D(0).S("y").I(1).D(0).S("z");
        else h.I(1).S("x").I(1).S("y").I(1).S("z");
        V p = Call("ds_priority_create");
        if (version == 0) CallRow("ds_priority_read", {p, V(h.s.c_str()), V(true)});
        else Call("ds_priority_read", {p, V(h.s.c_str())});
        EXPECT_EQ(Call("ds_priority_size", {p}).Num(), 3.0) << version;
        EXPECT_EQ(Call("ds_priority_find_priority", {p, V("x")}).Num(), 2.5) << version;
        EXPECT_EQ(Call("ds_priority_find_priority", {p, V("y")}).Text(), "ab") << version;
        const std::string text = Call("ds_priority_write", {p}).Text();
        if (version == 3) {
            want = text;
        } else if (version == 2) {
            EXPECT_EQ(text, want);
        } else if (version == 0) {
            EXPECT_EQ(Call("ds_priority_find_priority", {p, V("z")}).Num(), 7.0);
        }
    }
    EXPECT_FALSE(want.empty());
}
