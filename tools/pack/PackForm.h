// The data-file container writer: "FORM", a u32 length, then chunks of a
// four-character tag, a u32 body length and the body. Every offset stored in
// the file is absolute from its first byte. Offsets that are only known later
// (strings written in "STRG", texture-page entries, bytecode) are written as
// references to labels and patched when the file is finished.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using PackLabel = uint32_t;

class PackForm {
public:
    PackForm();

    // Chunks: BeginChunk writes the tag and a length placeholder, EndChunk
    // patches the length. Chunks do not nest.
    void BeginChunk(std::string_view tag);
    void EndChunk();
    void WriteEmptyChunk(std::string_view tag);

    // Little-endian primitives appended at the current position.
    uint32_t Position() const { return static_cast<uint32_t>(m_bytes.size()); }
    void U8(uint8_t v);
    void U16(uint16_t v);
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v);
    void F32(float v);
    void Bytes(const void* data, size_t size);
    void Zeros(size_t count);
    void Align(uint32_t alignment);
    void PatchU32(uint32_t at, uint32_t v);

    // Labels name an absolute position placed once, anywhere in the file.
    // NamedLabel gives the same label for the same key, so writers of
    // different chunks can agree on one ("TPAG:3", "CODE:12").
    PackLabel NewLabel();
    // A list head: the u32 count, then a reference to a new label for each
    // record (0 for a slot the filter says is absent). The caller places the
    // labels at its records.
    std::vector<PackLabel> OffsetList(size_t count, const std::function<bool(size_t)>& present = {});
    template <typename T>
    std::vector<PackLabel> OffsetList(const std::vector<std::optional<T>>& slots)
    {
        return OffsetList(slots.size(), [&](size_t i) { return slots[i].has_value(); });
    }
    PackLabel NamedLabel(const std::string& key);
    void PlaceLabel(PackLabel label);
    // A u32 holding the label's absolute offset plus addend.
    void LabelRef(PackLabel label, uint32_t addend = 0);
    // An i32 holding the label's offset plus addend, minus this field's own offset.
    void RelativeLabelRef(PackLabel label, uint32_t addend = 0);

    // String references: a u32 holding the offset of the text itself (its
    // u32 length stands in the 4 bytes before it). The text is pooled and
    // written by the "STRG" writer, which must come after every chunk that
    // refers to it.
    void StringRef(std::string_view text);
    void StringRefOrNull(const std::optional<std::string>& text);
    void Intern(std::string_view text);
    const std::vector<std::string>& PooledStrings() const { return m_pool; }
    // Used by the "STRG" writer: the text of a pooled string now stands here.
    void PlaceString(std::string_view text, uint32_t textOffset);

    // Patches every reference and the FORM length. False (with a reason)
    // when a label was never placed, a string never written, a chunk left
    // open or the file grew past 4 GiB.
    bool Finish(std::vector<uint8_t>& out, std::string* error = nullptr);
    // A writer that meets records it cannot write marks the file as failed;
    // Finish then reports the first such reason.
    void Fail(const std::string& reason);

private:
    struct Fixup {
        uint32_t at;
        PackLabel label;
        uint32_t addend;
        bool relative;
    };

    std::vector<uint8_t> m_bytes;
    std::optional<uint32_t> m_chunkStart;
    std::vector<std::optional<uint32_t>> m_labels;
    std::map<std::string, PackLabel> m_namedLabels;
    std::vector<Fixup> m_fixups;
    std::vector<std::string> m_pool;
    std::map<std::string, PackLabel, std::less<>> m_stringLabels;
    std::string m_error;
};
