// "SEQN": the sequences of the data file with their tracks, keyframes,
// messages, moments and event functions. Every count, offset and string is
// checked against the file; a damaged chunk stops with a console line.
#include <cstring>

#include "animation/Sequence.h"
#include "animation/Sequence_Data.h"
#include "core/Code_Function.h"
#include "data/Wad.h"

namespace {

// A read position in the file with bounds-checked reads; the first read that
// leaves the file clears `ok` and every later read gives 0.
struct SeqCursor {
    const WadChunk& chunk;
    uint64_t at;
    bool ok = true;
    bool reported = false;  // the chunk's console line is written

    template <typename T>
    T Read()
    {
        T v{};
        if (ok && !Wad_FileSpan().Read(at, v)) ok = false;
        at += sizeof(T);
        return v;
    }
    int32_t I32() { return Read<int32_t>(); }
    float F32() { return Read<float>(); }
    // A string reference; nullopt for 0. A reference outside the file fails.
    std::optional<std::string> Str()
    {
        const uint32_t ref = Read<uint32_t>();
        const char* text = nullptr;
        if (ok && !Wad_String(ref, text)) ok = false;
        if (!ok || text == nullptr) return std::nullopt;
        return std::string(text);
    }
    // A count of items of at least `minSize` bytes each that must fit in the
    // rest of the file; a count below 0 is 0.
    int32_t Count(uint32_t minSize, const char* what)
    {
        int32_t n = I32();
        if (n < 0) n = 0;
        if (ok && !Wad_FileSpan().Has(at, static_cast<uint64_t>(n) * minSize)) {
            Wad_ChunkError(chunk, "%d %s at %llu do not fit in the file", n, what, static_cast<unsigned long long>(at));
            ok = false;
            reported = true;
        }
        return ok ? n : 0;
    }
    // The first failure writes the chunk's console line.
    bool Fail(const char* what)
    {
        if (!reported) Wad_ChunkError(chunk, "%s", what);
        ok = false;
        reported = true;
        return false;
    }
};

const struct {
    const char* kind;
    int32_t type;
} kTrackKinds[] = {{"RealTrack", SEQTRACK_REAL},
                   {"GraphicTrack", SEQTRACK_GRAPHIC},
                   {"InstanceTrack", SEQTRACK_INSTANCE},
                   {"ParticleTrack", SEQTRACK_PARTICLE},
                   {"ColourTrack", SEQTRACK_COLOUR},
                   {"SpriteFramesTrack", SEQTRACK_SPRITEFRAMES},
                   {"SequenceTrack", SEQTRACK_SEQUENCE},
                   {"AudioTrack", SEQTRACK_AUDIO},
                   {"TextTrack", SEQTRACK_TEXT},
                   {"GroupTrack", SEQTRACK_GROUP},
                   {"ClipMaskTrack", SEQTRACK_CLIPMASK},
                   {"ClipMask_Mask", SEQTRACK_CLIPMASK_MASK},
                   {"ClipMask_Subject", SEQTRACK_CLIPMASK_SUBJECT},
                   {"StringTrack", SEQTRACK_STRING},
                   {"BoolTrack", SEQTRACK_BOOL}};

int32_t s_trackBase = 0;  // trackIndex of the chunk's first track

// One channel record of a track keyframe into a new key.
std::unique_ptr<CTrackKey> Seq_ReadTrackChannel(SeqCursor& c, SequenceKeyClass cls)
{
    auto k = std::make_unique<CTrackKey>(cls);
    k->channel = c.I32();
    switch (cls) {
    case SEQKEY_GRAPHIC: k->spriteIndex = c.I32(); break;
    case SEQKEY_INSTANCE: k->objectIndex = c.I32(); break;
    case SEQKEY_PARTICLE: k->particleSystemIndex = c.I32(); break;
    case SEQKEY_SEQUENCE: k->sequenceIndex = c.I32(); break;
    case SEQKEY_SPRITEFRAMES: k->imageIndex = c.I32(); break;
    case SEQKEY_STRING: k->stringValue = c.Str(); break;
    case SEQKEY_BOOL: k->boolValue = (c.I32() & 0xFF) != 0; break;
    case SEQKEY_AUDIO:
        k->soundIndex = c.I32();
        k->emitterIndex = c.I32();
        k->playbackMode = c.I32();
        break;
    case SEQKEY_TEXT:
        k->text = c.Str().value_or("");
        k->wrap = c.I32() == 1;
        k->alignment = c.I32();
        k->fontIndex = c.I32();
        break;
    case SEQKEY_REAL:
    case SEQKEY_COLOUR: {
        if (cls == SEQKEY_REAL) k->realValue = c.F32();
        else k->colour = static_cast<uint32_t>(c.I32());
        k->curveEmbedded = c.I32() != 0;
        k->curveIndex = c.I32();
        if (k->curveEmbedded && c.ok) {
            k->embeddedCurve = AnimCurve_ReadEmbedded(c.chunk, c.at, false);
            if (!k->embeddedCurve) c.ok = false, c.reported = true;
        }
        break;
    }
    default: break;
    }
    return k;
}

// The keyframe header {frame, length, stretch, disabled}; the channel count
// follows.
struct SeqKeyHeader {
    float frame, length;
    bool stretch, disabled;
};

SeqKeyHeader Seq_ReadKeyHeader(SeqCursor& c)
{
    SeqKeyHeader h{};
    h.frame = c.F32();
    h.length = c.F32();
    h.stretch = c.I32() != 0;
    h.disabled = c.I32() != 0;
    return h;
}

void Seq_ReadTrackKeyframes(SeqCursor& c, CSequenceTrack& t)
{
    c.at = (c.at + 3) & ~uint64_t{3};
    CKeyFrameStore* target = SequenceTrack_GetKeyframeStore(&t);
    if (target == nullptr || target->keyClass != t.store->keyClass) target = t.store.get();
    if (t.IsParameter()) t.interpolation = c.I32();
    const int32_t n = c.Count(20, "keyframes");
    for (int32_t i = 0; i < n && c.ok; ++i) {
        const SeqKeyHeader h = Seq_ReadKeyHeader(c);
        const int32_t channels = c.Count(8, "key channels");
        SequenceChannelMap map;
        for (int32_t k = 0; k < channels && c.ok; ++k) {
            std::unique_ptr<CTrackKey> key = Seq_ReadTrackChannel(c, t.store->keyClass);
            const int32_t channel = key->channel;
            map[channel] = std::move(key);
        }
        if (c.ok) target->AddKeyframe(h.frame, h.length, h.stretch, h.disabled, map);
    }
}

std::unique_ptr<CSequenceTrack> Seq_ReadTrack(SeqCursor& c, int32_t depth)
{
    if (depth > kSequenceMaxTrackDepth) {
        c.Fail("tracks nest deeper than 64 levels");
        return nullptr;
    }
    const std::optional<std::string> model = c.Str();
    int32_t type = -1;
    if (model && model->size() > 2)
        for (const auto& k : kTrackKinds)
            if (std::strcmp(model->c_str() + 2, k.kind) == 0) {
                type = k.type;
                break;
            }
    if (!c.ok) return nullptr;
    if (type < 0) {
        Wad_ChunkError(c.chunk, "track at %llu has the unknown kind \"%s\"", static_cast<unsigned long long>(c.at - 4),
                       model ? model->c_str() : "");
        c.ok = false;
        c.reported = true;
        return nullptr;
    }
    auto t = std::make_unique<CSequenceTrack>(type);
    const std::optional<std::string> name = c.Str();
    t->hasName = name.has_value();
    t->name = name.value_or("");
    t->subType = c.I32();
    t->traits = c.I32();
    t->creationTrack = c.I32() != 0;
    const int32_t tags = c.Count(4, "tags");
    const int32_t curves = c.Count(4, "curve slots");
    const int32_t subTracks = c.Count(32, "sub-tracks");
    for (int32_t i = 0; i < tags && c.ok; ++i) {
        const int32_t kind = c.I32();
        if (kind == SEQTAG_LINK) {
            // An offset before the chunk's first track (it would name a
            // track of another chunk or of a script) or past the indices'
            // range links to no track.
            const int32_t offset = c.I32();
            const int64_t linked = int64_t{s_trackBase} + offset;
            t->tags[kind] = {kind, offset >= 0 && linked <= INT32_MAX ? static_cast<int32_t>(linked) : -1};
        }
        else if (kind == SEQTAG_INVISIBLE || kind == SEQTAG_DISABLE) t->tags[kind] = {kind, -1};
    }
    for (int32_t i = 0; i < curves && c.ok; ++i) {
        const std::optional<std::string> marker = c.Str();
        if (!c.ok || marker != "TXAnimCurve") continue;
        std::shared_ptr<CAnimCurve> curve = AnimCurve_ReadEmbedded(c.chunk, c.at, true);
        if (!curve) c.ok = false, c.reported = true;
        else t->ownedCurves.push_back(std::move(curve));
    }
    for (int32_t i = 0; i < subTracks && c.ok; ++i) {
        std::unique_ptr<CSequenceTrack> sub = Seq_ReadTrack(c, depth + 1);
        if (!sub) break;
        sub->parent = t.get();
        t->tracks.insert(t->tracks.begin(), std::move(sub));
    }
    if (c.ok && t->store) Seq_ReadTrackKeyframes(c, *t);
    return c.ok ? std::move(t) : nullptr;
}

// The message and moment keyframes of a sequence; keys a hair short of the
// end are moved onto it and every length is 0.
void Seq_ReadEventKeyframes(SeqCursor& c, CSequence& seq, CKeyFrameStore& store)
{
    const int32_t n = c.Count(20, "event keyframes");
    for (int32_t i = 0; i < n && c.ok; ++i) {
        SeqKeyHeader h = Seq_ReadKeyHeader(c);
        if (h.frame < seq.length && h.frame > seq.length - 0.0002f) h.frame = seq.length;
        const int32_t channels = c.Count(8, "event channels");
        SequenceChannelMap map;
        for (int32_t k = 0; k < channels && c.ok; ++k) {
            auto key = std::make_unique<CTrackKey>(store.keyClass);
            key->channel = c.I32();
            const int32_t count = c.I32();
            if (store.keyClass == SEQKEY_MESSAGE) {
                if (count > 0 && !Wad_FileSpan().Has(c.at, 4ull * static_cast<uint64_t>(count))) {
                    c.Fail("message list does not fit in the file");
                    break;
                }
                for (int32_t m = 0; m < count && c.ok; ++m) key->messages.push_back(c.Str());
            } else if (count > 0) {
                key->pendingEvent = c.Str();
            }
            const int32_t channel = key->channel;
            map[channel] = std::move(key);
        }
        if (c.ok) store.AddKeyframe(h.frame, 0.0f, h.stretch, h.disabled, map);
    }
}

bool s_prepared = true;

}  // namespace

bool Sequence_Read(const WadChunk& chunk, CSequence& seq, uint32_t record)
{
    SeqCursor c{chunk, record};
    const std::optional<std::string> name = c.Str();
    seq.hasName = name.has_value();
    seq.name = name.value_or("");
    seq.loopMode = c.I32();
    seq.playbackSpeed = c.F32();
    seq.playbackSpeedType = c.I32();
    seq.length = c.F32();
    seq.xorigin = static_cast<float>(c.I32());
    seq.yorigin = static_cast<float>(c.I32());
    seq.volume = c.F32();
    if (!c.ok) return c.Fail("sequence record is cut short");
    Seq_ReadEventKeyframes(c, seq, seq.messageStore);
    const int32_t tracks = c.Count(32, "tracks");
    for (int32_t i = 0; i < tracks && c.ok; ++i) {
        std::unique_ptr<CSequenceTrack> t = Seq_ReadTrack(c, 0);
        if (t) seq.tracks.insert(seq.tracks.begin(), std::move(t));
    }
    seq.eventFunctionCount = 0;
    const int32_t events = c.Count(8, "event functions");
    for (int32_t i = 0; i < events && c.ok; ++i) {
        const int32_t event = c.I32();
        const std::optional<std::string> fn = c.Str();
        if (!c.ok) break;
        if (event < -1 || event > SEQEVENT_ASYNC_SYSTEM) {
            Wad_ChunkError(chunk, "sequence event function %d has the event index %d (0 to 6)", i, event);
            c.ok = false;
            c.reported = true;
            break;
        }
        if (!fn || fn->empty()) continue;
        ++seq.eventFunctionCount;
        int32_t id = -1;
        if (event != -1 && Function_Find(fn->c_str(), &id)) seq.eventFunctions[event] = id;
    }
    if (c.ok) Seq_ReadEventKeyframes(c, seq, seq.momentStore);
    if (!c.ok) return c.Fail("sequence record is cut short");
    return true;
}

std::unique_ptr<CSequence> Sequence_ReadOutsideTable(uint32_t record, uint32_t tag)
{
    const WadSpan file = Wad_FileSpan();
    auto seq = std::make_unique<CSequence>();
    seq->index = -1;
    seq->fromGameData = true;
    const WadChunk chunk{tag, 0, file.size, file.data};
    s_trackBase = SequenceTrack_NextIndex();
    if (!Sequence_Read(chunk, *seq, record)) return nullptr;
    return seq;
}

bool Sequence_LoadChunk(const WadChunk& chunk)
{
    Sequence_FreeAll();
    s_trackBase = SequenceTrack_NextIndex();
    const WadSpan body = Wad_BodySpan(chunk);
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, body, 4, 4, count, "sequences")) return false;
    if (count > 0x7FFFFFFFu) return Wad_ChunkError(chunk, "sequence count %u is negative", count);
    bool ok = true;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        body.Read(8 + 4ull * i, at);
        CSequence* seq = Sequence_Create();
        seq->fromGameData = true;
        if (at != 0 && !Sequence_Read(chunk, *seq, at)) {
            // A damaged record leaves an empty sequence in its slot.
            seq->tracks.clear();
            seq->messageStore.keys.clear();
            seq->momentStore.keys.clear();
            ok = false;
        }
    }
    Sequence_NameChanged();
    s_prepared = false;
    return ok;
}

bool Sequence_Prepare()
{
    if (s_prepared) return true;
    s_prepared = true;
    for (int32_t i = 0; i < Sequence_Capacity(); ++i) {
        CSequence* seq = Sequence_Get(i);
        if (seq == nullptr) continue;
        for (const auto& [event, id] : seq->eventFunctions)
            if (event >= 0 && event <= SEQEVENT_ASYNC_SYSTEM) seq->events[static_cast<size_t>(event)] = id;
        for (auto& kf : seq->momentStore.keys) {
            CTrackKey* key = kf->FirstChannelKey();
            if (key == nullptr || !key->pendingEvent) continue;
            int32_t id = -1;
            if (Function_Find(key->pendingEvent->c_str(), &id)) key->eventFunction = id;
            key->pendingEvent.reset();
        }
    }
    return true;
}
