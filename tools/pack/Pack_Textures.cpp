/*
 * Writes texture data in two ways: as chunks of a PackForm (page entries, pages, texture groups,
 * embedded images) and as separate files for pages kept outside the data file. Chunks refer to
 * each other's records through labels, and page entries use labels named by index, which lets
 * sprites point at an entry wherever it is written. Pack_ImageKindOf guards the page writer
 * against images whose bytes do not match their declared kind.
 */
#include "Pack_Textures.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

PackLabel Pack_TPageLabel(PackForm& form, uint32_t entry)
{
    // The name is built from the index alone, so a reference and the later placement meet at the
    // same label without a shared table.
    return form.NamedLabel("TPAG:" + std::to_string(entry));
}

void Pack_TPageRef(PackForm& form, const std::optional<uint32_t>& entry)
{
    if (entry) form.LabelRef(Pack_TPageLabel(form, *entry));
    else form.U32(0);
}

void Pack_WriteTPAG(PackForm& form, const std::vector<PackTPageEntry>& entries)
{
    form.BeginChunk("TPAG");
    form.U32(static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) form.LabelRef(Pack_TPageLabel(form, static_cast<uint32_t>(i)));
    // Records are 11 x 2 = 22 bytes and follow each other without padding; only the chunk's end is
    // aligned. Three entries take 66 bytes.
    for (size_t i = 0; i < entries.size(); ++i) {
        const PackTPageEntry& e = entries[i];
        form.PlaceLabel(Pack_TPageLabel(form, static_cast<uint32_t>(i)));
        for (int16_t v : {e.sourceX, e.sourceY, e.sourceWidth, e.sourceHeight, e.targetX, e.targetY,
                          e.targetWidth, e.targetHeight, e.boundingWidth, e.boundingHeight, e.page})
            form.I16(v);
    }
    form.Align(4);
    form.EndChunk();
}

PackImageKind Pack_ImageKindOf(const std::vector<uint8_t>& image)
{
    // An image shorter than four bytes matches no signature and counts as Jpeg, like any other
    // unknown start.
    static const uint8_t png[4] = {0x89, 'P', 'N', 'G'};
    if (image.size() >= 4) {
        const uint8_t* p = image.data();
        if (memcmp(p, "RAW ", 4) == 0) return PackImageKind::Raw;
        if (memcmp(p, "GIF8", 4) == 0) return PackImageKind::Gif;
        if (memcmp(p, png, 4) == 0) return PackImageKind::Png;
        if (memcmp(p, "fioq", 4) == 0) return PackImageKind::Qoi;
        if (memcmp(p, "2zoq", 4) == 0) return PackImageKind::QoiBzip2;
    }
    return PackImageKind::Jpeg;
}

std::vector<uint8_t> Pack_RawImage(uint32_t width, uint32_t height, uint32_t pixelKind,
                                   const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out = {'R', 'A', 'W', ' '};
    // The header words are stored low byte first, whatever the host's byte order: a width of 256
    // becomes 00 01 00 00. With the tag the header is 16 bytes long.
    for (uint32_t v : {width, height, pixelKind})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

void Pack_WriteTXTR(PackForm& form, const std::vector<PackTexturePage>& pages)
{
    form.BeginChunk("TXTR");
    const std::vector<PackLabel> records = form.OffsetList(pages.size());
    std::vector<PackLabel> images;
    for (size_t i = 0; i < pages.size(); ++i) images.push_back(form.NewLabel());
    for (size_t i = 0; i < pages.size(); ++i) {
        const PackTexturePage& p = pages[i];
        // An external page is not checked here, as none of its image bytes go into the chunk.
        if (!p.external && Pack_ImageKindOf(p.image) != p.kind)
            form.Fail("texture page " + std::to_string(i) + ": image bytes are not of the declared kind");
        form.PlaceLabel(records[i]);
        form.U32(p.flags);
        form.U32(p.mipLevels);
        form.U32(p.external ? 0 : static_cast<uint32_t>(p.image.size()));
        form.U32(p.width);
        form.U32(p.height);
        form.U32(p.groupIndex);
        if (p.external)
            form.U32(0);
        else
            form.LabelRef(images[i]);
    }
    // Image data, each block on a 16-byte boundary.
    for (size_t i = 0; i < pages.size(); ++i) {
        // The label made for an external page is neither referred to nor placed; its record holds
        // 0 for size and offset.
        if (pages[i].external) continue;
        // Aligning must come before placing the label, or the offset would point at the padding
        // instead of the image.
        form.Align(16);
        form.PlaceLabel(images[i]);
        form.Bytes(pages[i].image.data(), pages[i].image.size());
    }
    form.Align(4);
    form.EndChunk();
}

void Pack_WriteTGIN(PackForm& form, const std::vector<PackTextureGroup>& groups)
{
    if (groups.empty()) {
        form.WriteEmptyChunk("TGIN");
        return;
    }
    form.BeginChunk("TGIN");
    form.U32(1);
    const std::vector<PackLabel> records = form.OffsetList(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        const PackTextureGroup& g = groups[i];
        // The record holds four offsets, and the lists follow it directly. The order of `values`
        // below must match: pages, sprites, fonts, tilesets. An empty list still gets its count
        // word of 0.
        const PackLabel lists[4] = {form.NewLabel(), form.NewLabel(), form.NewLabel(), form.NewLabel()};
        form.PlaceLabel(records[i]);
        form.StringRef(g.name);
        form.StringRefOrNull(g.directory);
        form.StringRefOrNull(g.extension);
        form.U32(g.loadType);
        for (const PackLabel& l : lists) form.LabelRef(l);
        const std::vector<uint32_t>* values[4] = {&g.pages, &g.sprites, &g.fonts, &g.tilesets};
        for (int k = 0; k < 4; ++k) {
            form.PlaceLabel(lists[k]);
            form.U32(static_cast<uint32_t>(values[k]->size()));
            for (uint32_t v : *values[k]) form.U32(v);
        }
    }
    form.EndChunk();
}

bool Pack_WriteGroupPageFiles(const std::string& folder, const std::vector<PackTextureGroup>& groups,
                              const std::vector<PackTexturePage>& pages, std::string* error)
{
    for (const PackTextureGroup& g : groups) {
        if (g.loadType == 0) continue;
        for (uint32_t page : g.pages) {
            // Page numbers outside the table and pages stored in the data file are passed over
            // without an error.
            if (page >= pages.size() || !pages[page].external) continue;
            const PackTexturePage& p = pages[page];
            std::string path = folder.empty() ? std::string() : folder + "/";
            if (g.directory && !g.directory->empty()) {
                path += *g.directory;
                // The result is ignored because the folder may already exist; if it could not be
                // made, opening the file below fails and reports the path. Only one level is
                // created.
                mkdir(path.c_str(), 0755);
                path += "/";
            }
            // The number is the page's index within its group, not its number in "TXTR": group
            // "ui", index 2 and extension ".png" give "ui_2.png".
            path += g.name + "_" + std::to_string(p.groupIndex) + g.extension.value_or("");
            FILE* f = fopen(path.c_str(), "wb");
            // A short write counts as a failure too. Files written before the failing one stay on
            // disk.
            const bool ok = f && fwrite(p.image.data(), 1, p.image.size(), f) == p.image.size();
            if (f) fclose(f);
            if (!ok) {
                if (error) *error = "cannot write texture page file " + path;
                return false;
            }
        }
    }
    return true;
}

void Pack_WriteEMBI(PackForm& form, const std::vector<PackEmbeddedImage>& images)
{
    if (images.empty()) {
        form.WriteEmptyChunk("EMBI");
        return;
    }
    form.BeginChunk("EMBI");
    form.U32(1);
    form.U32(static_cast<uint32_t>(images.size()));
    for (const PackEmbeddedImage& image : images) {
        form.StringRef(image.name);
        // The index always becomes a filled optional, so the offset is never the 0 for none, and
        // entry 0 is a real reference.
        Pack_TPageRef(form, image.pageEntry);
    }
    form.EndChunk();
}
