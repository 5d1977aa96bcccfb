/*
 * Timelines, curves and sequences are turned into chunk bytes by appending fields to a PackForm in
 * file order. Each chunk writer makes an empty chunk from an empty list, and otherwise writes an
 * offset list and places its labels as the records of the filled slots follow. A sequence record
 * descends through tracks, their sub-tracks, keyframes, channels and embedded curves. Links
 * between tracks are stored as numbers, so Pack_NumberTracks has to run before a record is
 * written, and it must walk the tracks in the same reverse order as Pack_WriteSeqTrack.
 */
#include "Pack_Animation.h"

#include "Pack_ObjectTypes.h"

void Pack_WriteTMLN(PackForm& form, const std::vector<std::optional<PackTimeline>>& timelines)
{
    if (timelines.empty()) {
        form.WriteEmptyChunk("TMLN");
        return;
    }
    form.BeginChunk("TMLN");
    const std::vector<PackLabel> records = form.OffsetList(timelines);
    for (size_t i = 0; i < timelines.size(); ++i) {
        // An empty slot already has its 0 in the offset list, and its entry in `records` is not a
        // label of its own, so it must not be placed.
        if (!timelines[i]) continue;
        const PackTimeline& t = *timelines[i];
        form.PlaceLabel(records[i]);
        form.StringRef(t.name);
        form.I32(static_cast<int32_t>(t.moments.size()));
        // The event records wait until all moment entries are out, because the entries must stand
        // side by side, eight bytes each, right after the count.
        std::vector<PackLabel> events;
        for (const PackMoment& m : t.moments) {
            form.I32(m.step);
            events.push_back(form.NewLabel());
            form.LabelRef(events.back());
        }
        for (size_t k = 0; k < t.moments.size(); ++k) {
            form.PlaceLabel(events[k]);
            Pack_WriteEventActions(form, t.moments[k].codeIndex);
        }
    }
    form.EndChunk();
}

namespace {

void Pack_WriteCurveChannels(PackForm& form, const std::vector<PackCurveChannel>& channels)
{
    for (const PackCurveChannel& c : channels) {
        form.StringRefOrNull(c.name);
        form.I32(c.type);
        form.I32(c.iterations);
        form.I32(static_cast<int32_t>(c.points.size()));
        for (const PackCurvePoint& p : c.points)
            for (float f : {p.posx, p.value, p.inX, p.inY, p.outX, p.outY}) form.F32(f);
    }
}

// The curve's own name is not written here: the record starts at the zero word that comes after
// the name in an "ACRV" record.
void Pack_WriteEmbeddedCurve(PackForm& form, const PackCurve& curve)
{
    form.U32(0);
    form.I32(static_cast<int32_t>(curve.channels.size()));
    Pack_WriteCurveChannels(form, curve.channels);
}

void Pack_WriteSeqKeyframes(PackForm& form, const std::vector<PackSeqKeyframe>& keys)
{
    form.I32(static_cast<int32_t>(keys.size()));
    for (const PackSeqKeyframe& k : keys) {
        form.F32(k.frame);
        form.F32(k.length);
        form.I32(k.stretch ? 1 : 0);
        form.I32(k.disabled ? 1 : 0);
        form.I32(static_cast<int32_t>(k.channels.size()));
        for (const PackSeqChannel& c : k.channels) {
            form.I32(c.channel);
            // The number of words is not stored, so a record that needs a count must carry it as a
            // word of its own, as the message channels {n, n strings} do.
            for (const PackSeqWord& w : c.words) {
                if (const int32_t* i = std::get_if<int32_t>(&w)) form.I32(*i);
                else if (const float* f = std::get_if<float>(&w)) form.F32(*f);
                else form.StringRefOrNull(std::get<std::optional<std::string>>(w));
            }
            // No flag is written for the curve here; any mark that one follows has to be among the
            // words.
            if (c.curve) Pack_WriteEmbeddedCurve(form, *c.curve);
        }
    }
}

// The kinds whose record ends with a keyframe list, and the two of them that
// store an interpolation word first.
bool Pack_TrackHasKeys(const std::string& model)
{
    // The first two characters are dropped without being checked, so "TXRealTrack" is compared as
    // "RealTrack". A model of two characters or fewer becomes an empty kind, which matches
    // nothing.
    const std::string kind = model.size() > 2 ? model.substr(2) : std::string();
    for (const char* k : {"RealTrack", "GraphicTrack", "InstanceTrack", "ParticleTrack", "ColourTrack",
                          "SpriteFramesTrack", "SequenceTrack", "AudioTrack", "TextTrack", "StringTrack",
                          "BoolTrack"})
        if (kind == k) return true;
    return false;
}

// A kind named here must also be in the list of Pack_TrackHasKeys, since the interpolation word is
// written only after that test has passed.
bool Pack_TrackInterpolates(const std::string& model)
{
    const std::string kind = model.size() > 2 ? model.substr(2) : std::string();
    return kind == "RealTrack" || kind == "ColourTrack";
}

// Pre-order positions of the tracks in the order they are written.
void Pack_NumberTracks(const std::vector<PackSeqTrack>& tracks, std::vector<const PackSeqTrack*>& order)
{
    // Each track comes before its sub-tracks, and every level runs backwards: the list {A with a1
    // and a2, B} is numbered B 0, A 1, a2 2, a1 3. The pointers lead into the caller's vectors,
    // which must not change while the order is in use.
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) {
        order.push_back(&*it);
        Pack_NumberTracks(it->tracks, order);
    }
}

void Pack_WriteSeqTrack(PackForm& form, const PackSeqTrack& t, const std::vector<const PackSeqTrack*>& order)
{
    form.StringRef(t.model);
    form.StringRefOrNull(t.name);
    form.I32(t.subType);
    form.I32(t.traits);
    form.I32(t.creationTrack ? 1 : 0);
    // The three counts stand together ahead of the three lists, which then follow in the same
    // order.
    form.I32(static_cast<int32_t>(t.tags.size()));
    form.I32(static_cast<int32_t>(t.curves.size()));
    form.I32(static_cast<int32_t>(t.tracks.size()));
    for (const PackSeqTag& tag : t.tags) {
        form.I32(tag.kind);
        // Only a link has a second word; the other kinds end after the kind.
        if (tag.kind != 0) continue;
        // The first track in the order with this name wins, and unnamed tracks are passed over.
        // Without a match -1 is written and no error is raised.
        int32_t index = -1;
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i]->name && *order[i]->name == tag.linkTo) {
                index = static_cast<int32_t>(i);
                break;
            }
        form.I32(index);
    }
    for (const std::optional<PackCurve>& c : t.curves) {
        // A slot without a curve is a single zero word, standing where a filled slot has the
        // reference to its class string.
        if (!c) {
            form.U32(0);
            continue;
        }
        form.StringRef("TXAnimCurve");
        Pack_WriteEmbeddedCurve(form, *c);
    }
    for (auto it = t.tracks.rbegin(); it != t.tracks.rend(); ++it) Pack_WriteSeqTrack(form, *it, order);
    // Other kinds end after their sub-tracks, so keyframes set on them are not written.
    if (!Pack_TrackHasKeys(t.model)) return;
    // The fields before this are whole 4-byte words, so padding appears only when the record
    // itself began off a 4-byte boundary, counted from the file's start.
    form.Align(4);
    if (Pack_TrackInterpolates(t.model)) form.I32(t.interpolation);
    Pack_WriteSeqKeyframes(form, t.keyframes);
}

}  // namespace

void Pack_WriteSequenceRecord(PackForm& form, const PackSequence& s, const std::vector<const PackSeqTrack*>& order)
{
    form.StringRefOrNull(s.name);
    form.I32(s.loopMode);
    form.F32(s.playbackSpeed);
    form.I32(s.playbackSpeedType);
    form.F32(s.length);
    form.I32(s.xorigin);
    form.I32(s.yorigin);
    form.F32(s.volume);
    Pack_WriteSeqKeyframes(form, s.messages);
    form.I32(static_cast<int32_t>(s.tracks.size()));
    for (auto it = s.tracks.rbegin(); it != s.tracks.rend(); ++it) Pack_WriteSeqTrack(form, *it, order);
    form.I32(static_cast<int32_t>(s.events.size()));
    for (const PackSeqEvent& e : s.events) {
        form.I32(e.event);
        form.StringRefOrNull(e.function);
    }
    Pack_WriteSeqKeyframes(form, s.moments);
}

void Pack_WriteLoneSequence(PackForm& form, const PackSequence& s)
{
    // Numbering starts at 0 for this sequence alone, so a link cannot reach a track of another
    // one.
    std::vector<const PackSeqTrack*> order;
    Pack_NumberTracks(s.tracks, order);
    Pack_WriteSequenceRecord(form, s, order);
}

void Pack_WriteACRV(PackForm& form, const std::vector<std::optional<PackCurve>>& curves)
{
    if (curves.empty()) {
        form.WriteEmptyChunk("ACRV");
        return;
    }
    form.BeginChunk("ACRV");
    form.U32(0);
    const std::vector<PackLabel> records = form.OffsetList(curves);
    for (size_t i = 0; i < curves.size(); ++i) {
        if (!curves[i]) continue;
        form.PlaceLabel(records[i]);
        form.StringRefOrNull(curves[i]->name);
        form.U32(0);
        form.I32(static_cast<int32_t>(curves[i]->channels.size()));
        Pack_WriteCurveChannels(form, curves[i]->channels);
    }
    form.EndChunk();
}

void Pack_WriteSEQN(PackForm& form, const std::vector<std::optional<PackSequence>>& sequences)
{
    if (sequences.empty()) {
        form.WriteEmptyChunk("SEQN");
        return;
    }
    // All sequences are numbered before the first record, because a link may name a track in a
    // later one. With three tracks in the first sequence, numbered 0 to 2, the next sequence
    // starts at 3.
    std::vector<const PackSeqTrack*> order;
    for (const auto& s : sequences)
        if (s) Pack_NumberTracks(s->tracks, order);
    form.BeginChunk("SEQN");
    form.U32(0);
    const std::vector<PackLabel> records = form.OffsetList(sequences);
    for (size_t i = 0; i < sequences.size(); ++i) {
        if (!sequences[i]) continue;
        form.PlaceLabel(records[i]);
        Pack_WriteSequenceRecord(form, *sequences[i], order);
    }
    form.EndChunk();
}
