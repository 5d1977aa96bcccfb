#include "Pack_Audio.h"

#include <cstring>

void Pack_WriteSOND(PackForm& form, const std::vector<std::optional<PackSound>>& sounds)
{
    if (sounds.empty()) {
        form.WriteEmptyChunk("SOND");
        return;
    }
    form.BeginChunk("SOND");
    const std::vector<PackLabel> records = form.OffsetList(sounds);
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (!sounds[i]) continue;
        const PackSound& s = *sounds[i];
        form.PlaceLabel(records[i]);
        form.StringRef(s.name);
        form.I32(s.kind);
        form.StringRef(s.type);
        form.StringRef(s.fileName);
        form.U32(0);  // effects
        form.F32(s.volume);
        form.F32(s.pitch);
        form.U32(s.group);
        form.U32(s.audioIndex);
    }
    form.EndChunk();
}

void Pack_WriteAGRP(PackForm& form, const std::vector<std::optional<std::string>>& groups)
{
    if (groups.empty()) {
        form.WriteEmptyChunk("AGRP");
        return;
    }
    form.BeginChunk("AGRP");
    const std::vector<PackLabel> records = form.OffsetList(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        form.PlaceLabel(records[i]);
        form.StringRefOrNull(groups[i]);
    }
    form.EndChunk();
}

namespace {

void WriteAudioEntries(PackForm& form, const std::vector<std::optional<std::vector<uint8_t>>>& audio)
{
    const std::vector<PackLabel> records = form.OffsetList(audio);
    for (size_t i = 0; i < audio.size(); ++i) {
        if (!audio[i]) continue;
        form.Align(4);
        form.PlaceLabel(records[i]);
        form.U32(static_cast<uint32_t>(audio[i]->size()));
        form.Bytes(audio[i]->data(), audio[i]->size());
    }
}

}  // namespace

void Pack_WriteAUDO(PackForm& form, const std::vector<std::optional<std::vector<uint8_t>>>& audio)
{
    if (audio.empty()) {
        form.WriteEmptyChunk("AUDO");
        return;
    }
    form.BeginChunk("AUDO");
    WriteAudioEntries(form, audio);
    form.EndChunk();
}

bool Pack_WriteAudioGroupFile(const std::vector<std::optional<std::vector<uint8_t>>>& audio, std::vector<uint8_t>& out,
                              std::string* error)
{
    PackForm form;
    form.BeginChunk("AUDO");
    WriteAudioEntries(form, audio);
    form.EndChunk();
    return form.Finish(out, error);
}

std::vector<uint8_t> Pack_WaveImage(uint16_t channels, uint16_t bits, uint32_t rate, const std::vector<uint8_t>& samples)
{
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    const uint32_t size = static_cast<uint32_t>(samples.size());
    const uint16_t block = static_cast<uint16_t>(channels * (bits / 8));
    tag("RIFF");
    u32(4 + 8 + 16 + 8 + size + (size & 1));
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * block);
    u16(block);
    u16(bits);
    tag("data");
    u32(size);
    out.insert(out.end(), samples.begin(), samples.end());
    if (size & 1) out.push_back(0);
    return out;
}
