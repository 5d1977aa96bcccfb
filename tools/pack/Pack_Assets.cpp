/*
 * Backgrounds and fonts are written alike: an offset list, then a record for each filled slot, its
 * label placed at the record's first byte. Fields are appended in file order, so moving a write
 * changes the layout. A frame table of the wrong size does not end the loop; it marks the form as
 * failed, and Finish reports it.
 */
#include "Pack_Assets.h"

#include "Pack_Textures.h"

void Pack_WriteBGND(PackForm& form, const std::vector<std::optional<PackBackground>>& backgrounds)
{
    if (backgrounds.empty()) {
        form.WriteEmptyChunk("BGND");
        return;
    }
    form.BeginChunk("BGND");
    std::vector<PackLabel> records = form.OffsetList(backgrounds);
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        if (!backgrounds[i]) continue;
        const PackBackground& b = *backgrounds[i];
        form.PlaceLabel(records[i]);
        form.StringRef(b.name);
        form.U32(b.transparent);
        form.U32(b.smooth);
        form.U32(b.preload);
        Pack_TPageRef(form, b.pageEntry);
        form.U32(b.tileSetVersion);
        // Below version 2 the record ends here and any tile set given is ignored.
        if (b.tileSetVersion < 2) continue;
        // Without a tile set the defaults are written: their tile count of 0 agrees with the empty
        // frame table, so the check below passes.
        const PackTileSet t = b.tileSet.value_or(PackTileSet{});
        // The table's size is not stored, so it must follow from the two counts: 10 tiles of 3
        // frames need 30 entries.
        if (t.frameTable.size() != static_cast<size_t>(t.tileCount) * static_cast<size_t>(t.framesPerTile)) {
            form.Fail("background " + b.name + ": the frame table needs tile count x frames per tile entries");
            continue;
        }
        for (int32_t v : {t.tileWidth, t.tileHeight, t.separatorX, t.separatorY, t.columns, t.framesPerTile, t.tileCount,
                          t.further})
            form.I32(v);
        form.U64(t.frameLength);
        for (uint32_t e : t.frameTable) form.U32(e);
    }
    form.EndChunk();
}

void Pack_WriteFONT(PackForm& form, const std::vector<std::optional<PackFont>>& fonts, bool oldLayout)
{
    if (fonts.empty()) {
        form.WriteEmptyChunk("FONT");
        return;
    }
    form.BeginChunk("FONT");
    std::vector<PackLabel> records = form.OffsetList(fonts);
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (!fonts[i]) continue;
        const PackFont& f = *fonts[i];
        form.PlaceLabel(records[i]);
        form.StringRef(f.name);
        form.StringRef(f.face);
        // The older field is an integer, so a size of 12.5 is stored as 12.
        if (oldLayout) form.I32(static_cast<int32_t>(f.size));
        else form.F32(f.size);
        form.U32(f.bold);
        form.U32(f.italic);
        // With the defaults (first 32, charset 0, antialias 0) the word is 0x01000020.
        form.U32(f.first | (uint32_t(f.charset) << 16) | (uint32_t(f.antialias + 1) << 24));
        form.U32(f.last);
        Pack_TPageRef(form, f.pageEntry);
        form.F32(f.scaleX);
        form.F32(f.scaleY);
        if (!oldLayout) {
            form.I32(f.ascenderOffset);
            form.I32(f.ascender);
            form.I32(f.sdfSpread);
            form.I32(f.lineHeight);
        }
        form.U32(static_cast<uint32_t>(f.glyphs.size()));
        // All glyph offsets come before the first glyph, as glyphs differ in size: 16 bytes plus 4
        // for each kerning pair.
        std::vector<PackLabel> glyphs(f.glyphs.size());
        for (PackLabel& g : glyphs) {
            g = form.NewLabel();
            form.LabelRef(g);
        }
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const PackGlyph& gl = f.glyphs[g];
            form.PlaceLabel(glyphs[g]);
            form.U16(gl.character);
            for (int16_t v : {gl.x, gl.y, gl.w, gl.h, gl.shift, gl.offset}) form.I16(v);
            form.I16(static_cast<int16_t>(gl.kerning.size()));
            for (const auto& k : gl.kerning) {
                form.I16(k.first);
                form.I16(k.second);
            }
        }
        form.Align(4);
    }
    form.EndChunk();
}
