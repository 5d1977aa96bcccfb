/*
 * The whole file grows in one byte buffer, so an offset is simply the buffer's size at the moment
 * of writing. A value that is not known yet goes in as a zero word and is overwritten later: chunk
 * lengths by EndChunk, label references by Finish from the fixup list. Strings use the same
 * labels, made by Intern and given a position by PlaceString. A recorded error does not stop the
 * writing; the first reason is kept and makes Finish return false.
 */
#include "PackForm.h"

#include <cstring>

// The container header: "FORM" and a length patched by Finish.
PackForm::PackForm() : m_bytes{'F', 'O', 'R', 'M', 0, 0, 0, 0} {}

void PackForm::BeginChunk(std::string_view tag)
{
    if (tag.size() != 4 && m_error.empty()) m_error = "chunk tag '" + std::string(tag) + "' is not four characters";
    if (m_chunkStart && m_error.empty()) m_error = "chunk begun inside another chunk";
    char t[4] = {' ', ' ', ' ', ' '};
    // A tag of the wrong length is padded with spaces or cut, so the header still takes its usual
    // eight bytes.
    memcpy(t, tag.data(), tag.size() < 4 ? tag.size() : 4);
    Bytes(t, 4);
    // This is the position of the length word, not of the tag; EndChunk counts from it.
    m_chunkStart = Position();
    U32(0);
}

void PackForm::EndChunk()
{
    if (!m_chunkStart) {
        if (m_error.empty()) m_error = "chunk ended without being begun";
        return;
    }
    // The 4 takes off the length word itself: with the word at 12 and the end at 36, the body is
    // 36 - 12 - 4 = 20 bytes.
    PatchU32(*m_chunkStart, Position() - *m_chunkStart - 4);
    m_chunkStart.reset();
}

void PackForm::WriteEmptyChunk(std::string_view tag)
{
    BeginChunk(tag);
    EndChunk();
}

void PackForm::U8(uint8_t v) { m_bytes.push_back(v); }

void PackForm::U16(uint16_t v)
{
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}

void PackForm::U32(uint32_t v)
{
    // Shifting puts the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void PackForm::U64(uint64_t v)
{
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void PackForm::F32(float v)
{
    uint32_t bits;
    memcpy(&bits, &v, 4);
    U32(bits);
}

void PackForm::Bytes(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

void PackForm::Zeros(size_t count) { m_bytes.resize(m_bytes.size() + count, 0); }

// Pads with zeros to a multiple counted from the file's start, not the chunk's: 13 goes to 16 for
// an alignment of 4. 0 and 1 add nothing.
void PackForm::Align(uint32_t alignment)
{
    while (alignment > 1 && m_bytes.size() % alignment != 0) U8(0);
}

// Overwrites bytes already written; the four bytes from `at` must exist, as nothing checks this.
void PackForm::PatchU32(uint32_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

PackLabel PackForm::NewLabel()
{
    m_labels.emplace_back();
    return static_cast<PackLabel>(m_labels.size() - 1);
}

std::vector<PackLabel> PackForm::OffsetList(size_t count, const std::function<bool(size_t)>& present)
{
    U32(static_cast<uint32_t>(count));
    // Absent slots keep 0 in the result, which is also the number of the first label made, so
    // callers must skip the same slots.
    std::vector<PackLabel> labels(count, 0);
    for (size_t i = 0; i < count; ++i) {
        if (present && !present(i)) {
            U32(0);
            continue;
        }
        labels[i] = NewLabel();
        LabelRef(labels[i]);
    }
    return labels;
}

PackLabel PackForm::NamedLabel(const std::string& key)
{
    auto it = m_namedLabels.find(key);
    if (it != m_namedLabels.end()) return it->second;
    PackLabel label = NewLabel();
    m_namedLabels.emplace(key, label);
    return label;
}

void PackForm::PlaceLabel(PackLabel label)
{
    if (m_labels[label] && m_error.empty()) m_error = "label placed twice";
    m_labels[label] = Position();
}

void PackForm::LabelRef(PackLabel label, uint32_t addend)
{
    // The position must be taken before the placeholder moves the end.
    m_fixups.push_back({Position(), label, addend, false});
    U32(0);
}

void PackForm::RelativeLabelRef(PackLabel label, uint32_t addend)
{
    m_fixups.push_back({Position(), label, addend, true});
    U32(0);
}

void PackForm::Intern(std::string_view text)
{
    if (m_stringLabels.find(text) != m_stringLabels.end()) return;
    m_stringLabels.emplace(std::string(text), NewLabel());
    m_pool.emplace_back(text);
}

void PackForm::StringRef(std::string_view text)
{
    Intern(text);
    LabelRef(m_stringLabels.find(text)->second);
}

void PackForm::StringRefOrNull(const std::optional<std::string>& text)
{
    if (text)
        StringRef(*text);
    else
        U32(0);
}

void PackForm::PlaceString(std::string_view text, uint32_t textOffset)
{
    Intern(text);
    PackLabel label = m_stringLabels.find(text)->second;
    // A second placement of the same text is ignored and the first offset stays, unlike
    // PlaceLabel, which records an error.
    if (!m_labels[label]) m_labels[label] = textOffset;
}

bool PackForm::Finish(std::vector<uint8_t>& out, std::string* error)
{
    std::string err = m_error;
    if (err.empty() && m_chunkStart) err = "a chunk was left open";
    if (err.empty() && m_bytes.size() > UINT32_MAX) err = "data file larger than 4 GiB";
    for (const Fixup& f : m_fixups) {
        if (!err.empty()) break;
        if (!m_labels[f.label]) {
            err = "a reference names a label that was never placed";
            for (const auto& [text, label] : m_stringLabels)
                if (label == f.label) err = "string \"" + text + "\" is referenced but not written in STRG";
            break;
        }
        // Unsigned wrap-around gives the right i32 for a target behind the field: 40 - 100 is
        // stored as 0xFFFFFFC4, which reads as -60.
        uint32_t target = *m_labels[f.label] + f.addend;
        PatchU32(f.at, f.relative ? target - f.at : target);
    }
    if (!err.empty()) {
        if (error) *error = err;
        return false;
    }
    // The FORM length leaves out the eight bytes of tag and length. `out` is assigned only on
    // success.
    PatchU32(4, Position() - 8);
    out = m_bytes;
    return true;
}

void PackForm::Fail(const std::string& reason)
{
    if (m_error.empty()) m_error = reason;
}
