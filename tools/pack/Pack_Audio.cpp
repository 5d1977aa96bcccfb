/*
 * Writes sound records, audio-group names and encoded audio as chunks of a PackForm, and builds
 * WAV images in memory. The chunk writers follow one pattern: open the chunk, reserve its offset
 * list, place each record's label just before the record, close the chunk. The main data file and
 * the side files share WriteAudioEntries, so an audio entry has one layout in both.
 */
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
        // Only the record is left out: the slot keeps its place in the offset list, so later
        // sounds keep their indices.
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
    // Built from the count, not from the optionals, so a group without a name still gets a record.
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
        // Padding must come before the label, or the offset would point at the padding instead of
        // the length.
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
    const uint32_t size = static_cast<uint32_t>(samples.size());
    // Bytes of one sample frame: 2 channels of 16 bits give 2 * (16 / 8) = 4.
    const uint16_t block = static_cast<uint16_t>(channels * (bits / 8));
    // The canonical 44-byte header: "RIFF", "WAVE", a 16-byte "fmt " chunk, "data".
    uint8_t header[44];
    auto u32 = [&](size_t at, uint32_t v) { memcpy(header + at, &v, 4); };
    auto u16 = [&](size_t at, uint16_t v) { memcpy(header + at, &v, 2); };
    memcpy(header, "RIFF", 4);
    // Counts everything after the first 8 bytes, the pad byte included: 5 sample bytes give 36 + 5
    // + 1 = 42 in an image of 50 bytes, while the "data" length stays 5.
    u32(4, 36 + size + (size & 1));
    memcpy(header + 8, "WAVEfmt ", 8);
    u32(16, 16);
    u16(20, 1);
    u16(22, channels);
    u32(24, rate);
    u32(28, rate * block);
    u16(32, block);
    u16(34, bits);
    memcpy(header + 36, "data", 4);
    u32(40, size);
    std::vector<uint8_t> out(sizeof header + size + (size & 1), 0);
    memcpy(out.data(), header, sizeof header);
    if (size) memcpy(out.data() + sizeof header, samples.data(), size);
    return out;
}
