// Writers of the texture-page entries "TPAG" and the texture pages "TXTR".
// "TPAG" must come before "TXTR" in the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PackForm.h"

// One image rectangle on a texture page (22 bytes, all signed 16-bit).
struct PackTPageEntry {
    int16_t sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    int16_t targetX = 0, targetY = 0, targetWidth = 0, targetHeight = 0;
    int16_t boundingWidth = 0, boundingHeight = 0;
    int16_t page = 0;  // index into the pages of "TXTR"
};

// The label of texture-page entry i; asset chunks refer to entries with
// form.LabelRef(Pack_TPageLabel(form, i)), before or after "TPAG".
PackLabel Pack_TPageLabel(PackForm& form, uint32_t entry);
void Pack_WriteTPAG(PackForm& form, const std::vector<PackTPageEntry>& entries);
// A u32 holding the offset of the entry, 0 for none.
void Pack_TPageRef(PackForm& form, const std::optional<uint32_t>& entry);

// Image kinds; the loader chooses the decoder by the image's first four bytes.
enum class PackImageKind {
    Raw,       // "RAW ": u32 width, u32 height, u32 pixel kind, pixels
    Gif,       // "GIF8"
    Png,       // the PNG signature
    Qoi,       // "fioq"
    QoiBzip2,  // "2zoq"
    Jpeg,      // anything else (FF D8 FF)
};
PackImageKind Pack_ImageKindOf(const std::vector<uint8_t>& image);
// A "RAW " image: pixel kind 1 holds 16-bit B4G4R4A4 pixels, any other 32-bit RGBA.
std::vector<uint8_t> Pack_RawImage(uint32_t width, uint32_t height, uint32_t pixelKind,
                                   const std::vector<uint8_t>& pixels);

struct PackTexturePage {
    uint32_t flags = 0;          // bit 0 is handed to the image decoding
    uint32_t mipLevels = 0;
    uint32_t width = 0;          // used only for pages kept outside the file
    uint32_t height = 0;
    uint32_t groupIndex = 0;     // index of the page within its texture group
    bool external = false;       // no image data in the file
    PackImageKind kind = PackImageKind::Png;
    std::vector<uint8_t> image;  // the encoded image, PNG bytes for example
};

// Fails the form when a page's bytes are not of its declared kind.
void Pack_WriteTXTR(PackForm& form, const std::vector<PackTexturePage>& pages);

// One texture group: pages in the data file (load type 0) or in files beside it
// named "<directory>/<name>_<index in group><extension>" (or without the folder).
struct PackTextureGroup {
    std::string name;
    std::optional<std::string> directory, extension;
    uint32_t loadType = 0;
    std::vector<uint32_t> pages;  // page numbers in "TXTR"
    std::vector<uint32_t> sprites, fonts, tilesets;
};

// An empty group list writes an empty chunk.
void Pack_WriteTGIN(PackForm& form, const std::vector<PackTextureGroup>& groups = {});
// Writes the image of every external page of the groups into `folder` under its
// page file name; false with a reason when one cannot be written.
bool Pack_WriteGroupPageFiles(const std::string& folder, const std::vector<PackTextureGroup>& groups,
                              const std::vector<PackTexturePage>& pages, std::string* error = nullptr);
// An embedded image: a name the runner looks it up by and its texture-page entry.
struct PackEmbeddedImage {
    std::string name;
    uint32_t pageEntry = 0;
};

// "EMBI": {u32 version 1, u32 n, n x {u32 name string, u32 texture-page entry
// offset}}. No images: an empty chunk.
void Pack_WriteEMBI(PackForm& form, const std::vector<PackEmbeddedImage>& images = {});
