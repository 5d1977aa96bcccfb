// "SEQN" and "ACRV" written by the packer and read back: fields, event keys,
// track order and links, key channel layouts, and damaged chunks refused.
#include <cstring>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "animation/AnimCurve.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Data.h"
#include "data/Wad.h"

using namespace objtest;

namespace {

// These builders describe packed sequences piece by piece: words go into channels, channels into
// keyframes, keyframes into tracks, and Sample sets the rest by hand. The optional matters here,
// because a word can also be a null string, which must read back as no value and not as "".
PackSeqWord Text(const char* s) { return std::optional<std::string>(s); }

// Words are stored in the order given and nothing is checked, so the caller must make any leading
// count fit what follows: in {2, "go", null} the 2 counts the two messages.
PackSeqChannel Ch(int32_t channel, std::vector<PackSeqWord> words, std::optional<PackCurve> curve = std::nullopt)
{
    PackSeqChannel c;
    c.channel = channel;
    c.words = std::move(words);
    c.curve = std::move(curve);
    return c;
}

// The length defaults to 1, which message and moment keys may carry in the file although message
// keys come back with length 0.
PackSeqKeyframe Key(float frame, std::vector<PackSeqChannel> channels, float length = 1, bool stretch = false)
{
    PackSeqKeyframe k;
    k.frame = frame;
    k.length = length;
    k.stretch = stretch;
    k.channels = std::move(channels);
    return k;
}

// Only the model, the name and the keys are set; tags, interpolation, curves and sub-tracks keep
// their defaults until the caller fills them in.
PackSeqTrack Track(const char* model, const char* name, std::vector<PackSeqKeyframe> keys = {})
{
    PackSeqTrack t;
    t.model = model;
    t.name = name;
    t.keyframes = std::move(keys);
    return t;
}

// A straight line from a at 0 to b at 1, so its value at t is a + (b - a) * t. A null name leaves
// the pack's default name in place.
PackCurve Linear(const char* name, float a, float b)
{
    PackCurve c;
    if (name) c.name = name;
    PackCurveChannel ch;
    ch.points = {{0, a}, {1, b}};
    c.channels = {ch};
    return c;
}

// A sequence using every kind of record the loader reads.
PackSequence Sample()
{
    PackSequence s;
    s.name = "Intro";
    s.loopMode = 1;
    s.playbackSpeed = 60;
    s.playbackSpeedType = 1;
    s.length = 100;
    s.xorigin = 12;
    s.yorigin = -4;
    s.volume = 0.5f;
    // The later key is listed first, so the reader has to sort them. Against the length of 100,
    // the first is 0.0001 short and snaps to the end, the second 0.0003 short and does not.
    s.messages = {Key(99.9999f, {Ch(0, {2, Text("go"), std::optional<std::string>()})}, 5),
                  Key(99.9997f, {Ch(0, {0})})};
    s.moments = {Key(10, {Ch(0, {3, Text("on_ten")}), Ch(1, {0})}), Key(100, {Ch(0, {0})})};
    // Three entries are packed but the count read back is 2, and since no function of that name
    // exists, no entry ends up in eventFunctions.
    s.events = {{3, "no_such_function"}, {-1, "ignored"}, {2, std::nullopt}};
    // A reads into C's store through its link (C is stored first); X links to
    // A, stored after it, and keeps its own store.
    PackSeqTrack a = Track("TXBoolTrack", "A",
                           {Key(0, {Ch(0, {256})}), Key(5, {Ch(0, {255})}), Key(10, {Ch(0, {1})}), Key(10, {Ch(0, {0})})});
    // Only the first tag names a target track. With all three, A must read back linked, hidden and
    // still enabled.
    a.tags = {{0, "C"}, {5, ""}, {1, ""}};
    PackSeqTrack x = Track("TXRealTrack", "X", {Key(0, {Ch(0, {2.5f, 0, -1}), Ch(1, {1.0f, 1, -1}, Linear(nullptr, 0, 4))})});
    x.tags = {{0, "A"}};
    x.interpolation = 1;
    // The null entry must leave no hole: one owned curve is read back out of the two listed.
    x.curves = {Linear(nullptr, 1, 2), std::nullopt};
    PackSeqTrack y = Track("TXTextTrack", "Y",
                           {Key(0, {Ch(0, {Text("hello"), 2, 0x0102, 3})})});
    PackSeqTrack b = Track("TXGroupTrack", "B");
    b.tracks = {x, y};
    PackSeqTrack c = Track("TXBoolTrack", "C");
    // Channel numbers 0 and 2 leave a gap on purpose, so channels must be kept under their own
    // number and not by position.
    PackSeqTrack g = Track("TXGraphicTrack", "G", {Key(0, {Ch(0, {7}), Ch(2, {9})})});
    s.tracks = {a, b, c, g};
    return s;
}

// The sequence and curve tables are global, so they are emptied before and after each test. Checks
// on fixed slots, such as index 0 for "Intro", rely on starting from empty tables.
struct SequenceDataTest : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Sequence_FreeAll();
        AnimCurve_FreeAll();
    }
    void TearDown() override
    {
        Sequence_FreeAll();
        AnimCurve_FreeAll();
        GameTest::TearDown();
    }
    // Sends the sequences and curves through a whole packed game, not a lone chunk, so curves from
    // "ACRV" and those owned by tracks share one table. A null entry stands for an empty slot in
    // the file.
    bool Load(std::vector<std::optional<PackSequence>> seqs, std::vector<std::optional<PackCurve>> curves = {},
              std::string* errors = nullptr)
    {
        PackGame g;
        g.header.projectName = "Sequences";
        g.sequences = std::move(seqs);
        g.curves = std::move(curves);
        return LoadPacked(g, errors);
    }
    static std::vector<std::string> Names(const std::vector<std::unique_ptr<CSequenceTrack>>& tracks)
    {
        std::vector<std::string> out;
        for (const auto& t : tracks) out.push_back(t->name);
        return out;
    }
};

}  // namespace

TEST_F(SequenceDataTest, APackedSequenceReadsBackWhole)
{
    std::string errors;
    // The null second entry still takes slot 1 and comes back with default values, so the indices
    // of any later sequences would not shift.
    ASSERT_TRUE(Load({Sample(), std::nullopt}, {Linear("Ease", 0, 10)}, &errors)) << errors;
    EXPECT_EQ(errors, "");
    ASSERT_EQ(Sequence_Count(), 2);
    EXPECT_EQ(Sequence_FindByName("Intro"), 0);
    // Names are matched with their case.
    EXPECT_EQ(Sequence_FindByName("intro"), -1);
    const CSequence* empty = Sequence_Get(1);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->fromGameData);
    EXPECT_FALSE(empty->hasName);
    EXPECT_FLOAT_EQ(empty->playbackSpeed, 30.0f);

    CSequence* s = Sequence_Get(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->loopMode, 1);
    EXPECT_FLOAT_EQ(s->playbackSpeed, 60.0f);
    EXPECT_EQ(s->playbackSpeedType, 1);
    EXPECT_FLOAT_EQ(s->xorigin, 12.0f);
    EXPECT_FLOAT_EQ(s->yorigin, -4.0f);
    EXPECT_FLOAT_EQ(s->volume, 0.5f);

    // Message keys: 99.9999 snaps onto the end, 99.9997 stays; lengths are 0.
    ASSERT_EQ(s->messageStore.GetKeyCount(), 2);
    // The float comparison allows 4 steps of about 0.0000076 at this size, far less than 0.0003,
    // so it does tell 99.9997 from 100.
    EXPECT_FLOAT_EQ(s->messageStore.keys[0]->frame, 99.9997f);
    EXPECT_FLOAT_EQ(s->messageStore.keys[1]->frame, 100.0f);
    EXPECT_FLOAT_EQ(s->messageStore.keys[1]->length, 0.0f);
    const CTrackKey* msg = s->messageStore.keys[1]->FirstChannelKey();
    ASSERT_EQ(msg->messages.size(), 2u);
    EXPECT_EQ(msg->messages[0], "go");
    EXPECT_FALSE(msg->messages[1].has_value());

    // A moment channel with n = 3 takes one name; the next channel follows it.
    ASSERT_EQ(s->momentStore.GetKeyCount(), 2);
    const auto& moment = s->momentStore.keys[0]->channels;
    ASSERT_EQ(moment.size(), 2u);
    EXPECT_EQ(moment.at(0)->pendingEvent, "on_ten");
    EXPECT_FALSE(moment.at(1)->pendingEvent.has_value());
    EXPECT_EQ(s->eventFunctionCount, 2);
    EXPECT_TRUE(s->eventFunctions.empty());

    // Tracks come back in list order, sub-tracks too.
    EXPECT_EQ(Names(s->tracks), (std::vector<std::string>{"A", "B", "C", "G"}));
    const CSequenceTrack& A = *s->tracks[0];
    const CSequenceTrack& B = *s->tracks[1];
    const CSequenceTrack& C = *s->tracks[2];
    EXPECT_EQ(Names(B.tracks), (std::vector<std::string>{"X", "Y"}));
    // A sub-track's parent must be the very object held in the list, so the address is compared
    // and not the name.
    EXPECT_EQ(B.tracks[0]->parent, &B);
    EXPECT_EQ(A.type, SEQTRACK_BOOL);
    EXPECT_FALSE(A.IsVisible());
    EXPECT_TRUE(A.IsEnabled());

    // A's keys went to C (linked, stored earlier): 256 is false, 255 true, the
    // first of two keys at 10 kept.
    EXPECT_EQ(SequenceTrack_GetLinkedTrack(&A), &C);
    EXPECT_EQ(A.store->GetKeyCount(), 0);
    ASSERT_EQ(C.store->GetKeyCount(), 3);
    // 256 is 0x100, whose low byte is 0, while 255 has a low byte that is not 0; testing the whole
    // word against 0 would make both true.
    EXPECT_FALSE(C.store->keys[0]->FirstChannelKey()->boolValue);
    EXPECT_TRUE(C.store->keys[1]->FirstChannelKey()->boolValue);
    // The keys packed at 10 hold 1 and then 0; true shows that the second was dropped and did not
    // replace the first.
    EXPECT_TRUE(C.store->keys[2]->FirstChannelKey()->boolValue);

    // X links to A, which was stored after it: X keeps its own keys.
    const CSequenceTrack& X = *B.tracks[0];
    EXPECT_EQ(SequenceTrack_GetLinkedTrack(&X), &A);
    ASSERT_EQ(X.store->GetKeyCount(), 1);
    EXPECT_EQ(X.interpolation, 1);
    const auto& xk = X.store->keys[0]->channels;
    EXPECT_FLOAT_EQ(xk.at(0)->realValue, 2.5f);
    ASSERT_NE(xk.at(1)->embeddedCurve, nullptr);
    // The second word of this channel is 1, and a curve follows it inside the key. That curve
    // belongs to the key and has no table index, unlike the track's own curve below.
    EXPECT_EQ(xk.at(1)->embeddedCurve->index, -1);
    ASSERT_EQ(X.ownedCurves.size(), 1u);
    EXPECT_EQ(X.ownedCurves[0]->index, 1);  // after the "ACRV" curve
    EXPECT_FLOAT_EQ(X.ownedCurves[0]->channels[0]->Evaluate(0.5f), 1.5f);

    const CTrackKey* text = B.tracks[1]->store->keys[0]->FirstChannelKey();
    EXPECT_EQ(text->text, "hello");
    // The words after the text are wrap, alignment and font, here 2, 0x0102 and 3.
    EXPECT_FALSE(text->wrap);  // only 1 means wrap
    EXPECT_EQ(text->alignment, 0x0102);
    EXPECT_EQ(text->fontIndex, 3);
    const auto& gk = s->tracks[3]->store->keys[0]->channels;
    EXPECT_EQ(gk.at(0)->spriteIndex, 7);
    EXPECT_EQ(gk.at(2)->spriteIndex, 9);

    EXPECT_EQ(AnimCurve_FindByName("Ease"), 0);
    ASSERT_TRUE(AnimCurve_Get(0)->fromGameData);
    EXPECT_FLOAT_EQ(AnimCurve_Get(0)->channels[0]->Evaluate(0.25f), 2.5f);
}

// The "SEQN" body of a packed file, and a reader over a copy of the file cut
// or patched.
struct DamagedSequences : SequenceDataTest {
    std::vector<uint8_t> file;
    // Offset of the chunk's body from the start of the file, past its tag and length, and the
    // body's size in bytes.
    uint32_t body = 0, length = 0;

    // Packs one sequence and finds its chunk by walking the file. Chunks start at 8, after the
    // outer tag and size, and each has a 4-byte tag and a 4-byte length before its body: one at 8
    // with length 20 is followed by one at 8 + 8 + 20 = 36.
    void Pack(const PackSequence& s)
    {
        PackGame g;
        g.sequences = {s};
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        for (uint32_t at = 8; at + 8 <= file.size();) {
            uint32_t len = 0;
            memcpy(&len, file.data() + at + 4, 4);
            if (memcmp(file.data() + at, "SEQN", 4) == 0) {
                body = at + 8;
                length = len;
                return;
            }
            at += 8 + len;
        }
        FAIL() << "no SEQN chunk";
    }
    // Reads the chunk from a file that ends at `size` (an exact allocation,
    // so a read past it is a sanitizer report).
    bool Read(const std::vector<uint8_t>& f, uint32_t size, std::string& errors)
    {
        std::vector<uint8_t> copy(f.begin(), f.begin() + size);
        g_WadFile = {copy.data(), size};
        // The chunk is shortened to what is left of the file: with body 100 and length 400, a size
        // of 180 leaves 80 bytes. The inner min keeps the unsigned subtraction from wrapping.
        WadChunk chunk{Wad_Tag("SEQN"), body, std::min(length, size - std::min(size, body)), copy.data() + body};
        TErrStreamConsole console;
        // The console is swapped only around the load, so the errors are captured and the global
        // never keeps a pointer to this local.
        tagIConsole* saved = g_pErrorConsole;
        g_pErrorConsole = &console;
        const bool ok = Sequence_LoadChunk(chunk);
        g_pErrorConsole = saved;
        errors = console.Text();
        // The bytes belong to the local copy, which goes away on return, so the global view must
        // be emptied first.
        g_WadFile = {};
        return ok;
    }
    // Looks at every fourth byte from `from` and gives the first equal word, whatever its meaning.
    // 0 can mean "not found" because the body never starts at the front of the file.
    uint32_t FindWord(uint32_t value, uint32_t from) const
    {
        for (uint32_t at = from; at + 4 <= body + length; at += 4) {
            uint32_t w = 0;
            memcpy(&w, file.data() + at, 4);
            if (w == value) return at;
        }
        return 0;
    }
};

TEST_F(DamagedSequences, ACutAtAnyFieldIsRefused)
{
    Pack(Sample());
    std::string errors;
    // The uncut file must load first; otherwise the refusals below could come from something other
    // than the cut.
    ASSERT_TRUE(Read(file, static_cast<uint32_t>(file.size()), errors)) << errors;
    // Strings stand after the chunk, so every cut inside it also loses them.
    for (uint32_t cut = body; cut < body + length; cut += 4) {
        EXPECT_FALSE(Read(file, cut, errors)) << cut;
        EXPECT_NE(errors.find("Bad SEQN chunk"), std::string::npos) << cut;
    }
}

TEST_F(DamagedSequences, HugeCountsUnknownKindsAndEventIndicesAreRefused)
{
    PackSequence s = Sample();
    // 6 is picked as a value to search for, and the patch then turns that word into 7. The
    // expected message, which names index 7, confirms that the right word was hit.
    s.events = {{6, "f"}};
    Pack(s);
    std::string errors;
    struct Patch {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
        const char* expected;
    };
    auto setWord = [](std::vector<uint8_t>& f, uint32_t at, uint32_t v) { memcpy(f.data() + at, &v, 4); };
    const uint32_t eventAt = FindWord(6, body);  // the event index word
    ASSERT_NE(eventAt, 0u);
    const Patch patches[] = {
        {"sequence count", [&](auto& f) { setWord(f, body + 4, 0x7FFFFFFF); }, "do not fit"},
        {"message count", [&](auto& f) {
             uint32_t rec = 0;
             // The first record's offset counts from the start of the file. Eight 4-byte words
             // come before its message count, hence + 32. At 4 bytes each, 0x40000000 entries make
             // 2^32 bytes, which is 0 in 32 bits, so a check on a wrapped product would let the
             // count through.
             memcpy(&rec, f.data() + body + 8, 4);
             setWord(f, rec + 32, 0x40000000);
         }, "do not fit"},
        {"event index 7", [&](auto& f) { setWord(f, eventAt, 7); }, "event index 7"},
    };
    for (const Patch& p : patches) {
        // Each patch starts from a fresh copy, so one damage cannot hide another.
        std::vector<uint8_t> f = file;
        p.apply(f);
        EXPECT_FALSE(Read(f, static_cast<uint32_t>(f.size()), errors)) << p.what;
        EXPECT_NE(errors.find(p.expected), std::string::npos) << p.what << ": " << errors;
    }

    // A link offset at the top of the range: read, linking to no track.
    PackSequence linked;
    linked.tracks = {Track("TXBoolTrack", "L"), Track("TXBoolTrack", "T")};
    linked.tracks[0].tags = {{0, "T"}};
    Pack(linked);
    // L's tag count, no curves or sub-tracks, then the link (kind 0) to T, stored first.
    const uint32_t pattern[5] = {1, 0, 0, 0, 0};
    uint32_t tagAt = 0;
    // A lone 1 can be many things, so each one found is tried against the five-word pattern until
    // one matches or the search returns 0.
    for (uint32_t at = FindWord(1, body); at != 0 && tagAt == 0; at = FindWord(1, at + 4))
        if (at + 20 <= body + length && memcmp(file.data() + at, pattern, 20) == 0) tagAt = at;
    ASSERT_NE(tagAt, 0u);
    // The fifth word, 16 bytes in, is the link's offset, 0 for T. With the largest int32, adding
    // any positive base would overflow, so the range has to be checked without such a sum.
    setWord(file, tagAt + 16, 0x7FFFFFFF);
    ASSERT_TRUE(Read(file, static_cast<uint32_t>(file.size()), errors)) << errors;
    const CSequence* read = Sequence_Get(Sequence_Count() - 1);
    ASSERT_TRUE(read != nullptr && !read->tracks.empty());
    EXPECT_EQ(SequenceTrack_GetLinkedTrack(read->tracks[0].get()), nullptr);

    PackSequence unknown;
    unknown.tracks = {Track("TXKind99", "odd")};
    Pack(unknown);
    // One track of an unknown kind fails the whole chunk, and the message quotes the kind.
    EXPECT_FALSE(Read(file, static_cast<uint32_t>(file.size()), errors));
    EXPECT_NE(errors.find("unknown kind \"TXKind99\""), std::string::npos) << errors;
}
