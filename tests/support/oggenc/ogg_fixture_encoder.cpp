// Encodes raw 16-bit little-endian interleaved PCM into an Ogg Vorbis file,
// for the audio tests' fixtures:
//   ogg_fixture_encoder IN.raw OUT.ogg CHANNELS RATE
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Gen_Vorbis.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: %s IN.raw OUT.ogg CHANNELS RATE\n", argv[0]);
        return 2;
    }
    const int channels = atoi(argv[3]);
    const long rate = atol(argv[4]);
    FILE* in = fopen(argv[1], "rb");
    if (!in || channels < 1 || channels > 8 || rate < 1) return 2;
    std::vector<int16_t> pcm;
    int16_t sample;
    while (fread(&sample, sizeof sample, 1, in) == 1) pcm.push_back(sample);
    fclose(in);
    FILE* out = fopen(argv[2], "wb");
    if (!out) return 2;
    size_t size = 0;
    uint8_t* ogg = GenVorbis_Encode(pcm.data(), pcm.size() / static_cast<size_t>(channels), channels,
                                    static_cast<int32_t>(rate), 0.4f, 1, &size);
    if (!ogg) {
        fclose(out);
        return 3;
    }
    const bool ok = fwrite(ogg, 1, size, out) == size;
    GenVorbis_Free(ogg);
    return fclose(out) == 0 && ok ? 0 : 1;
}
