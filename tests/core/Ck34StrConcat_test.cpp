// Joining two texts with += (and the + compiled code makes of it): a join
// longer than a string holds (its length is an int32) is reported before it
// is made and leaves the left operand as it was. The long texts are one
// mebibyte of memory mapped again and again, so they cost address space only.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "../support/HugeSizeCap.h"
#include "ValueTest.h"
#include "core/RValue.h"

namespace {

// A text of 'a's, chunks mebibytes long less its terminating zero.
class Ck34StrMappedText {
public:
    explicit Ck34StrMappedText(size_t chunks) : m_bytes(chunks * kChunk)
    {
        const int fill = MakeChunk(false), last = MakeChunk(true);
        void* base = mmap(nullptr, m_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED || fill < 0 || last < 0) return;
        m_base = static_cast<char*>(base);
        bool ok = true;
        for (size_t i = 0; i < chunks && ok; ++i)
            ok = mmap(m_base + i * kChunk, kChunk, PROT_READ, MAP_SHARED | MAP_FIXED, i + 1 < chunks ? fill : last,
                      0) != MAP_FAILED;
        close(fill);
        close(last);
        if (!ok) {
            munmap(m_base, m_bytes);
            m_base = nullptr;
        }
    }
    ~Ck34StrMappedText()
    {
        if (m_base) munmap(m_base, m_bytes);
    }
    const char* Text() const { return m_base; }
    size_t Length() const { return m_bytes - 1; }

private:
    static constexpr size_t kChunk = size_t(1) << 20;
    static int MakeChunk(bool last)
    {
        const int fd = memfd_create("ck34str", 0);
        if (fd < 0) return -1;
        std::string bytes(kChunk, 'a');
        if (last) bytes.back() = '\0';
        if (write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) {
            close(fd);
            return -1;
        }
        return fd;
    }
    size_t m_bytes;
    char* m_base = nullptr;
};

struct Ck34StrConcat : ValueTest {};

TEST_F(Ck34StrConcat, AJoinPastAStringsLengthIsReportedAndKeepsTheLeftOperand)
{
    // 1100 MiB twice is more than 2^31 - 1 bytes.
    Ck34StrMappedText huge(1100);
    ASSERT_NE(huge.Text(), nullptr);
    RValue left, right, sum;
    RValue_SetConstString(&left, huge.Text());
    RValue_SetConstString(&right, huge.Text());
    RValue_InitUndefined(&sum);
    RefString* const record = left.pRefString;
    std::string addReport, plusReport;
    {
        // Room for the test's own work, not for a joined text of 2.2 GB.
        HugeSizeCap cap(uint64_t(256) << 20);
        ASSERT_TRUE(cap.Active());
        addReport = ReportOf([&] { RValue_Add(&left, &right); });
        plusReport = ReportOf([&] { RValue_Plus(&sum, &right, &left); });
    }
    const std::string want =
        "+= : a text of " + std::to_string(2 * huge.Length()) + " bytes is more than a string can hold";
    EXPECT_EQ(addReport, want);
    EXPECT_EQ(plusReport, want);
    EXPECT_EQ(KindOf(&left), (uint32_t)VALUE_STRING);
    EXPECT_EQ(left.pRefString, record);
    EXPECT_EQ(RValue_GetText(&left), huge.Text());
    RValue_Release(&left);
    RValue_Release(&right);
    RValue_Release(&sum);
}

TEST_F(Ck34StrConcat, JoinsThatFitAreMade)
{
    struct Case {
        const char* a;
        const char* b;
        const char* want;
    } const cases[] = {
        {"ab", "cd", "abcd"},
        {"", "", ""},
        {"h\xC3\xA9", "\xF0\x9F\x98\x80", "h\xC3\xA9\xF0\x9F\x98\x80"},
        {nullptr, "x", "x"},  // a string value without text counts as empty
    };
    for (const Case& c : cases) {
        RValue left, right;
        RValue_InitString(&left, c.a);
        RValue_InitString(&right, c.b);
        EXPECT_EQ(ReportOf([&] { RValue_Add(&left, &right); }), "") << c.want;
        EXPECT_EQ(TextOf(left), c.want);
        RValue_Release(&left);
        RValue_Release(&right);
    }
}

}  // namespace
