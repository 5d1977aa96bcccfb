// CStream: a growable byte buffer with one cursor, for little-endian binary
// serialisation, hexadecimal text and zlib-compressed data.
#pragma once

#include <cstdint>

class CStream {
public:
    explicit CStream(int32_t capacity);
    // A view of someone else's bytes: reading only, never freed by Free.
    CStream(void* bytes, int64_t size, bool external);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    void Free();

    int32_t Write(const void* bytes, int32_t count);
    void WriteInteger(int32_t value);
    void WriteInt64(int64_t value);
    void WriteReal(double value);
    void WriteString(const char* text);

    int32_t Read(void* destination, int32_t count);
    int32_t ReadInteger();
    int64_t ReadInt64();
    double ReadReal();
    char* ReadString();  // new text (memory manager) or null

    int64_t Seek(int32_t offset, int origin);  // 0 start, 1 current, 2 end

    char* ToHexString();  // new text or null
    void FromHexString(const char* text);

    int64_t GetSize() const { return m_size; }
    int64_t GetPosition() const { return m_position; }
    void SetPosition(int64_t position) { m_position = position; }
    // Cuts the stream down to the bytes before the position (what was written
    // from the start), so that reading ends where the data ends.
    void Trim();
    uint8_t* GetData() const { return m_data; }

private:
    bool Grow(int64_t needed);
    bool WriteFixed(const void* bytes, int n);
    bool ReadFixed(void* out, int n);

    bool m_external = false;
    int64_t m_size = 0;
    int64_t m_position = 0;
    uint8_t* m_data = nullptr;
};

// Inflates a stream that holds a u32 length and that many zlib bytes (length
// 0: the whole stream is zlib data). New stream at position 0 whose size is
// the inflated length, or null (with a line on the error console).
CStream* ZDecompressStream(CStream* input);
// Inflates source (from its position) onto destination: 0 at the end of the
// zlib stream, a zlib error code, or -1 when destination could not grow.
int ZInflateStream(CStream* source, CStream* destination);
