// The music encoder, built as a shared library with libvorbis linked in and
// hidden (see Gen_Vorbis.h). The stream's last granule position is the
// sample count, so a decoder gives back exactly the samples given.
#include <vorbis/vorbisenc.h>

#include <cstdlib>
#include <cstring>

#include "Gen_Vorbis.h"

namespace {

// Collects the stream in one growing block. It has no destructor: GenVorbis_Encode either hands
// data to its caller or frees it. Once ok is false, further bytes are ignored.
struct GenVorbisOut {
    uint8_t* data = nullptr;
    size_t size = 0, capacity = 0;
    bool ok = true;
    void Add(const unsigned char* bytes, long n)
    {
        if (!ok || n <= 0) return;
        const size_t need = size + static_cast<size_t>(n);
        if (need > capacity) {
            // Doubling keeps the number of copies low: a need of 200000 bytes takes the capacity
            // from 65536 to 262144.
            size_t cap = capacity ? capacity : 65536;
            while (cap < need) cap *= 2;
            // realloc leaves the old block alone when it fails, so data keeps its pointer and can
            // still be freed.
            auto* grown = static_cast<uint8_t*>(std::realloc(data, cap));
            if (!grown) {
                ok = false;
                return;
            }
            data = grown;
            capacity = cap;
        }
        std::memcpy(data + size, bytes, static_cast<size_t>(n));
        size = need;
    }
    void Page(const ogg_page& page)
    {
        // A page points into memory owned by the ogg stream, so it is copied before the stream is
        // used again.
        Add(page.header, page.header_len);
        Add(page.body, page.body_len);
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) uint8_t* GenVorbis_Encode(const int16_t* samples, size_t frames,
                                                                             int32_t channels, int32_t rate,
                                                                             float quality, int32_t serial, size_t* size)
{
    *size = 0;
    if (!samples || frames == 0 || channels < 1 || channels > 8 || rate <= 0) return nullptr;
    const size_t stride = static_cast<size_t>(channels);
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return nullptr;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    // Vorbis wants these three packets first and in this order. The flush below forces them out,
    // so that audio starts on a fresh page.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    GenVorbisOut out;
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) out.Page(page);

    size_t done = 0;
    bool eos = false;
    while (!eos && out.ok) {
        // 2500 frames go in as 1024, 1024 and 452; the next round has n at 0, which tells the
        // encoder that the input has ended.
        const size_t n = frames - done < 1024 ? frames - done : 1024;
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // Splits the interleaved samples into one array per channel: in stereo, frame 3 of
            // channel 1 is samples[7].
            for (size_t i = 0; i < n; ++i)
                for (size_t c = 0; c < stride; ++c)
                    buffer[c][i] = static_cast<float>(samples[(done + i) * stride + c]) / 32768.0f;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                // pageout gives a page only when enough data has gathered or the stream ends; the
                // page marked as last stops the outer loop.
                while (ogg_stream_pageout(&os, &page)) {
                    out.Page(page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
    }
    // Torn down in reverse order of setup, as the block and the encoder state refer to the
    // structures set up before them.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    if (!out.ok) {
        std::free(out.data);
        return nullptr;
    }
    *size = out.size;
    return out.data;
}

// Matches the realloc in GenVorbisOut; a null pointer does nothing.
extern "C" __attribute__((visibility("default"))) void GenVorbis_Free(uint8_t* bytes) { std::free(bytes); }
