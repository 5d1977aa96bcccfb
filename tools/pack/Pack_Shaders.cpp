/*
 * Writes all shader entries first and the stage blobs after them, joined by labels. The entry loop
 * adds two labels per shader, vertex then pixel, and the blob loop finds them at i * 2 + stage, so
 * both loops must keep the same order. A stage that cannot be built does not stop the packing: its
 * blob is then the error text.
 */
#include "Pack_Shaders.h"

#include "Pack_ShaderBlob.h"

namespace {

// The stage's blob, or the error blob naming what went wrong.
std::vector<uint8_t> PackShader_StageBlob(const PackShader& s, bool vertex)
{
    std::vector<uint8_t> blob;
    std::string error;
    if (Pack_ShaderStageBlob(vertex ? s.vertexSource : s.pixelSource, vertex, blob, &error)) return blob;
    return Pack_ShaderErrorBlob((vertex ? "Vertex shader " : "Pixel shader ") + s.name + ": " + error);
}

}  // namespace

void Pack_WriteSHDR(PackForm& form, const std::vector<PackShader>& shaders)
{
    if (shaders.empty()) {
        form.WriteEmptyChunk("SHDR");
        return;
    }
    form.BeginChunk("SHDR");
    const std::vector<PackLabel> entries = form.OffsetList(shaders.size());
    std::vector<PackLabel> blobs;
    for (size_t i = 0; i < shaders.size(); ++i) {
        const PackShader& s = shaders[i];
        form.PlaceLabel(entries[i]);
        form.StringRef(s.name);
        // Bit 31 is dropped, whatever the caller has set.
        form.U32(s.type & 0x7FFFFFFFu);
        form.Zeros(6 * 4);
        for (int stage = 0; stage < 2; ++stage) {
            blobs.push_back(form.NewLabel());
            form.LabelRef(blobs.back());
        }
        form.U32(static_cast<uint32_t>(s.attributes.size()));
        for (const std::string& a : s.attributes) form.StringRef(a);
    }
    for (size_t i = 0; i < shaders.size(); ++i) {
        for (int stage = 0; stage < 2; ++stage) {
            const std::vector<uint8_t> blob = PackShader_StageBlob(shaders[i], stage == 0);
            // The padding comes before the label, so that the offset names the aligned start of
            // the blob.
            form.Align(4);
            form.PlaceLabel(blobs[i * 2 + size_t(stage)]);
            form.Bytes(blob.data(), blob.size());
        }
    }
    form.EndChunk();
}
