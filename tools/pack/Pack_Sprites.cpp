/*
 * Serialises sprite records into the "SPRT" chunk of a PackForm. Pack_WriteSPRT writes the offset
 * list, then for each filled slot the common head, and hands the rest to the block writer for the
 * sprite's kind: frames with masks, vector data, or skeleton texts. Nine-slice and sequence data
 * follow the kind block, so the head refers to them through labels placed later. Faults go to
 * form.Fail with the sprite's name.
 */
#include "Pack_Sprites.h"

#include "Pack_Textures.h"
#include "sprites/Sprite_Skeleton.h"

namespace {

// The caller decides on countWord because the legacy head has already written the frame count.
// Masks are packed without gaps and only the end is padded: a 17 x 3 mask takes ((17 + 7) >> 3) x
// 3 = 9 bytes.
void WriteFrameBlock(PackForm& form, const PackSprite& s, bool countWord)
{
    if (countWord) form.U32(static_cast<uint32_t>(s.frames.size()));
    for (const std::optional<uint32_t>& f : s.frames) Pack_TPageRef(form, f);
    form.U32(static_cast<uint32_t>(s.masks.size()));
    const size_t size = Pack_MaskSize(s.width, s.height);
    for (const std::vector<uint8_t>& m : s.masks) {
        if (m.size() != size) {
            form.Fail("sprite " + s.name + ": a mask must hold ((width + 7) >> 3) x height bytes");
            return;
        }
        form.Bytes(m.data(), m.size());
    }
    form.Align(4);
}

void WriteVectorBlock(PackForm& form, const PackSprite& s)
{
    // The block is built in a scratch buffer first, so a vector that cannot be encoded fails the
    // form before any of its kind block is written.
    std::vector<uint8_t> block;
    std::string error;
    if (!Pack_VectorBlock(*s.vector, block, &error)) {
        form.Fail("sprite " + s.name + ": " + error);
        return;
    }
    form.I32(s.vector->version);
    if (s.vector->version >= 8) {
        form.U32(static_cast<uint32_t>(s.frames.size()));
        for (const std::optional<uint32_t>& f : s.frames) Pack_TPageRef(form, f);
    }
    form.Bytes(block.data(), block.size());
}

void WriteSkeletonText(PackForm& form, const std::string& text)
{
    // The transform works in place on a copy and keeps the length, so the text lengths written
    // ahead of the texts stay right.
    std::vector<uint8_t> bytes(text.begin(), text.end());
    Skeleton_UnscrambleText(bytes.data(), bytes.size(), true);
    form.Bytes(bytes.data(), bytes.size());
}

void WriteSkeletonBlock(PackForm& form, const PackSprite& s)
{
    const PackSkeleton& k = *s.skeleton;
    if (k.version < 0 || k.version > 3 || k.pages.empty() || (k.version <= 1 && k.pages.size() != 1)) {
        form.Fail("sprite " + s.name + ": a skeleton record is of version 0-3 with its pages (one below version 2)");
        return;
    }
    form.U32(static_cast<uint32_t>(s.frames.size()));
    for (const std::optional<uint32_t>& f : s.frames) Pack_TPageRef(form, f);
    form.I32(k.version);
    form.U32(0);
    form.U32(static_cast<uint32_t>(k.json.size()));
    form.U32(static_cast<uint32_t>(k.atlas.size()));
    // Versions 0 and 1 put the size of their one page before the texts. Later versions put only
    // the page count here and the sizes after the texts.
    if (k.version <= 1) {
        form.U32(0);
        form.I32(k.pages[0].first);
        form.I32(k.pages[0].second);
    } else {
        form.U32(static_cast<uint32_t>(k.pages.size()));
    }
    WriteSkeletonText(form, k.json);
    WriteSkeletonText(form, k.atlas);
    if (k.version >= 2) {
        for (const auto& [w, h] : k.pages) {
            form.I32(w);
            form.I32(h);
            form.U32(0);
        }
    }
    form.Align(4);
}

}  // namespace

void Pack_WriteSPRT(PackForm& form, const std::vector<std::optional<PackSprite>>& sprites, bool version2)
{
    if (sprites.empty()) {
        form.WriteEmptyChunk("SPRT");
        return;
    }
    form.BeginChunk("SPRT");
    const std::vector<PackLabel> records = form.OffsetList(sprites);
    for (size_t i = 0; i < sprites.size(); ++i) {
        // An empty slot has no record, but it keeps its place in the offset list so that the
        // indices of later sprites do not shift.
        if (!sprites[i]) continue;
        const PackSprite& s = *sprites[i];
        if (s.kind != 0 && !(s.kind == 1 && s.vector && s.extended) && !(s.kind == 2 && s.skeleton && s.extended)) {
            form.Fail("sprite " + s.name + ": only bitmap, vector and skeleton sprites are written");
            continue;
        }
        form.PlaceLabel(records[i]);
        form.StringRef(s.name);
        for (int32_t v : {s.width, s.height, s.bboxLeft, s.bboxRight, s.bboxBottom, s.bboxTop,
                          static_cast<int32_t>(s.transparent), static_cast<int32_t>(s.smooth),
                          static_cast<int32_t>(s.preload), s.bboxMode, s.collisionKind, s.originX, s.originY})
            form.I32(v);
        if (!s.extended) {
            form.I32(static_cast<int32_t>(s.frames.size()));
            // With version-2 data a legacy sprite without frames gets a second count word: 0, 0,
            // then the mask count. One with 3 frames gets 3, its three references, then the mask
            // count.
            WriteFrameBlock(form, s, version2 && s.frames.empty());
            continue;
        }
        form.I32(-1);
        form.I32(s.version);
        form.I32(s.kind);
        // 0 means that no label was made, and the tests after the kind block rely on it.
        PackLabel nine = 0, sequence = 0;
        if (version2) {
            form.F32(s.playbackSpeed);
            form.I32(s.playbackSpeedType);
            if (s.version >= 2) {
                if (s.sequence) {
                    sequence = form.NewLabel();
                    form.LabelRef(sequence);
                } else {
                    form.U32(0);
                }
            }
            if (s.version >= 3) {
                if (s.nineSlice) {
                    nine = form.NewLabel();
                    form.LabelRef(nine);
                } else {
                    form.U32(0);
                }
            }
        }
        if (s.kind == 1) {
            WriteVectorBlock(form, s);
        } else if (s.kind == 2) {
            WriteSkeletonBlock(form, s);
        } else if (version2) {  // read without version-2 data an extended record has no frames
            WriteFrameBlock(form, s, true);
        } else {
            // Clearing the frames of a copy leaves just the mask count and the masks to be
            // written.
            PackSprite noFrames = s;
            noFrames.frames.clear();
            WriteFrameBlock(form, noFrames, false);
        }
        if (nine) {
            const PackNineSlice& n = *s.nineSlice;
            form.PlaceLabel(nine);
            for (int32_t v : {n.left, n.top, n.right, n.bottom, static_cast<int32_t>(n.enabled)}) form.I32(v);
            for (int32_t m : n.tileModes) form.I32(m);
        }
        if (sequence) {
            form.PlaceLabel(sequence);
            form.U32(1);
            Pack_WriteLoneSequence(form, *s.sequence);
        }
    }
    form.EndChunk();
}
