// Capture devices. The endpoint's thread hands each packet to CapturePacket,
// which copies it into the raw area (silence while not recording), converts
// it to 16-bit mono at 16 kHz and writes the samples into the ring; the main
// thread reads them out through alcCaptureSamples.
#include "audio/AL_Capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Console.h"
#include "sys/audio_endpoint/AudioCapture.h"
#include "sys/audio_endpoint/AudioEndpoint.h"

namespace {

// Size of the one static buffer that alcGetString returns, so it bounds all the device names
// together with their zero bytes.
constexpr size_t CAPTURE_LIST_BYTES = 1024;
// Two seconds at 16 kHz. CaptureOpen doubles it to 64000 bytes, of which one stays empty, so 31999
// whole samples fit.
constexpr uint32_t CAPTURE_RING_SAMPLES = 32000;

char s_captureList[CAPTURE_LIST_BYTES];
// The names from the latest listing. alcCaptureOpenDevice accepts only these, so a device list
// must be requested before any open can succeed.
std::vector<std::string> s_captureNames;

ALCdevice_capture* Capture_MakeSystemDevice() { return new ALCdevice_capture(); }
const ALCcaptureDriver kSystemCaptureDriver = {AudioCapture_ListEndpoints, Capture_MakeSystemDevice};
const ALCcaptureDriver* s_captureDriver = &kSystemCaptureDriver;

// The 14-bit fixed-point input step for one output sample at 16 kHz.
uint32_t Capture_Step(uint32_t rate)
{
    // 48000 Hz gives 49152, exactly three input frames per output sample; 44100 Hz gives 45158,
    // about 2.756 frames.
    const uint32_t step = static_cast<uint32_t>(static_cast<double>(rate) / AL_CAPTURE_RATE * 16384.0);
    // A rate of 0 would give a step of 0, and the converter would repeat one frame until its
    // output was full.
    return std::max<uint32_t>(step, 1);
}

// A float sample held to -1..1; not-a-number also becomes -1 (it would
// pass a plain clamp and reach the integer conversion).
float Capture_Bound(float v)
{
    // The comparison is negated because every comparison with not-a-number is false; the plain
    // form v < -1 would let it through.
    if (!(v >= -1.0f)) return v > 0 ? 1.0f : -1.0f;
    return std::min(v, 1.0f);
}

int16_t Capture_FromFloat(float v) { return static_cast<int16_t>(std::trunc(Capture_Bound(v) * 32767.0f)); }

// The index counts floats, not frames, so stereo callers pass frame * 2 and frame * 2 + 1. Copying
// the bytes puts no alignment demand on the packet.
float Capture_Float(const uint8_t* data, uint32_t index)
{
    float v;
    memcpy(&v, data + static_cast<size_t>(index) * 4, 4);
    return v;
}

void Capture_OnPacket(void* user, const uint8_t* data, uint32_t frames)
{
    try {
        static_cast<ALCdevice_capture*>(user)->CapturePacket(data, frames);
    } catch (...) {
        // Nothing may leave the endpoint's thread; the packet is lost.
    }
}

}  // namespace

// At least two bytes, since every index is taken modulo the size and a size of 0 would divide by
// zero.
CaptureRing::CaptureRing(uint32_t capacity) : m_bytes(std::max<uint32_t>(capacity, 2), 0) {}

uint32_t CaptureRing::Available()
{
    std::lock_guard<std::mutex> guard(m_lock);
    const uint32_t capacity = static_cast<uint32_t>(m_bytes.size());
    // Adding the capacity first keeps the unsigned difference from wrapping: with 64000 bytes,
    // write at 100 and read at 63900, 200 bytes wait. Equal indices mean empty.
    return (capacity + m_write - m_read) % capacity;
}

uint32_t CaptureRing::Read(uint8_t* destination, uint32_t n)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const uint32_t capacity = static_cast<uint32_t>(m_bytes.size());
    const uint32_t count = std::min((capacity + m_write - m_read) % capacity, n);
    // The copy is split where the storage ends: 200 bytes from index 63900 of 64000 are 100 from
    // the end and 100 from the start.
    const uint32_t first = std::min(count, capacity - m_read);
    memcpy(destination, m_bytes.data() + m_read, first);
    memcpy(destination + first, m_bytes.data(), count - first);
    m_read = (m_read + count) % capacity;
    return count;
}

uint32_t CaptureRing::Write(const uint8_t* source, uint32_t n)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const uint32_t capacity = static_cast<uint32_t>(m_bytes.size());
    // The subtracted byte is the one left empty; without it a full ring would have equal indices
    // and look empty. An odd count would put every later sample one byte out of step, hence the
    // rounding down below.
    uint32_t count = std::min((capacity + m_read - m_write - 1) % capacity, n);
    count &= ~1u;  // whole samples only
    if (count == 0) return 0;
    const uint32_t first = std::min(count, capacity - m_write);
    memcpy(m_bytes.data() + m_write, source, first);
    memcpy(m_bytes.data(), source + first, count - first);
    m_write = (m_write + count) % capacity;
    return count;
}

// Picks the input frame at or before each output position, without interpolation or filtering. At
// 44100 Hz it takes frames 0, 2, 5 and 8; at 8000 Hz it takes each frame twice.
int32_t AL_ConvertCapture(const uint8_t* data, uint32_t frames, uint32_t channels, uint32_t bits, uint32_t rate,
                          int16_t* out, int32_t room, CaptureResample* state)
{
    const bool mono16 = channels == 1 && bits == 16;
    const bool float32 = (channels == 1 || channels == 2) && bits == 32;
    if (!mono16 && !float32) return -1;
    const uint32_t step = Capture_Step(rate);
    int32_t count = 0;
    uint32_t index = state ? state->next : 0, fraction = state ? state->fraction : 0;
    while (index < frames && count < room) {
        int16_t sample;
        if (mono16) {
            memcpy(&sample, data + static_cast<size_t>(index) * 2, 2);
        } else if (channels == 1) {
            sample = Capture_FromFloat(Capture_Float(data, index));
        } else {
            const float left = Capture_Bound(Capture_Float(data, index * 2));
            const float right = Capture_Bound(Capture_Float(data, index * 2 + 1));
            // The halving happens in float before the narrowing, so two full-scale channels
            // (65534) become 32767 instead of overflowing.
            sample = static_cast<int16_t>(std::trunc((left * 32767.0f + right * 32767.0f) * 0.5f));
        }
        out[count++] = sample;
        fraction += step;
        index += fraction >> 14;
        fraction &= 16383;
    }
    if (state) {
        // The step may jump past the end of a part: 1000 frames at 48 kHz leave the index at 1002,
        // so the next part starts at its frame 2. If the output filled first, the unread frames
        // are skipped, which is why CapturePacket sizes its parts to the area.
        state->next = index >= frames ? index - frames : 0;
        state->fraction = fraction;
    }
    return count;
}

ALCdevice_capture::~ALCdevice_capture()
{
    // The endpoint is closed before the ring goes, because CapturePacket writes to that ring. In a
    // destructor this call runs this class's CaptureClose, not a derived override.
    CaptureClose();
    delete ring;
}

bool ALCdevice_capture::CaptureOpen(const char* name, uint32_t rate, uint32_t ringSamples)
{
    AudioEndpointFormat format;
    std::string error;
    // Provisional values; after a successful open the endpoint's own format replaces them, and its
    // rate may differ from the one asked for.
    captureRate = rate;
    channels = 1;
    bits = 32;
    delete ring;
    ring = new CaptureRing(ringSamples * 2);
    endpoint = AudioCapture_Open(name, rate, Capture_OnPacket, this, &format, &error);
    if (!endpoint) {
        ReleaseConsole_Output("Capture device '%s' could not be opened: %s\n", name, error.c_str());
        return false;
    }
    captureRate = format.rate;
    channels = format.channels;
    bits = format.bitsPerSample;
    // Started last, so that packets find the ring and the final format in place.
    AudioCapture_Start(endpoint);
    return true;
}

void ALCdevice_capture::CaptureClose()
{
    // The endpoint can be null here, after a failed open or when the destructor follows an
    // explicit close, so AudioCapture_Close has to accept null.
    AudioCapture_Close(endpoint);
    endpoint = nullptr;
}

uint32_t ALCdevice_capture::CaptureRead(uint8_t* buffer, uint32_t samples)
{
    return ring ? ring->Read(buffer, samples * 2) : 0;
}

uint32_t ALCdevice_capture::CaptureAvailable()
{
    // The packet thread only notes a format it cannot convert; it is told here.
    if (unhandledFormat.exchange(false))
        ReleaseConsole_Output("Unhandled input format : %d channels, %d bits per sample\n",
                              static_cast<int32_t>(channels), static_cast<int32_t>(bits));
    return ring ? ring->Available() / 2 : 0;
}

void ALCdevice_capture::CapturePacket(const uint8_t* data, uint32_t frames)
{
    const uint32_t frameBytes = channels * (bits / 8);
    if (!ring || frameBytes == 0 || frames == 0) return;
    const uint32_t step = Capture_Step(captureRate);
    // A part fills at most the raw area and gives at most the converted area
    // (one output per 16384 / step input frames).
    const uint32_t fitsArea =
        std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<uint64_t>(AL_CAPTURE_AREA) * step / 16384));
    // Stereo float at 48 kHz has 8-byte frames: the raw area allows 1024 and the converted area
    // 6144, so parts are 1024 frames.
    const uint32_t part = std::min<uint32_t>(AL_CAPTURE_RAW_BYTES / frameBytes, fitsArea);
    // Local to the call, so positions carry across the parts of one packet but each packet starts
    // again at its first frame.
    CaptureResample state;
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(part, frames - done);
        const size_t bytes = static_cast<size_t>(n) * frameBytes;
        // The flag is read for each part, so a stop can take effect within a packet. The silence
        // still enters the ring, so the count of waiting samples grows while stopped too.
        if (recording.load()) memcpy(raw, data + static_cast<size_t>(done) * frameBytes, bytes);
        else memset(raw, 0, bytes);
        const int32_t count = AL_ConvertCapture(raw, n, channels, bits, captureRate, converted, AL_CAPTURE_AREA, &state);
        if (count < 0) {
            unhandledFormat.store(true);
            return;
        }
        // The returned count is ignored: when the reader falls behind, the newest samples are lost
        // and the older ones stay.
        ring->Write(reinterpret_cast<const uint8_t*>(converted), static_cast<uint32_t>(count) * 2);
        done += n;
    }
}

// Only the pointer is kept, so the driver must outlive its use here.
void alcSetCaptureDriver(const ALCcaptureDriver* driver) { s_captureDriver = driver ? driver : &kSystemCaptureDriver; }

const char* alcGetString(const void* device, uint32_t param)
{
    if (param == ALC_DEVICE_SPECIFIER) return device ? "ZBOpenAL Device" : nullptr;
    if (param != ALC_CAPTURE_DEVICE_SPECIFIER) return nullptr;
    if (device) {
        ReleaseConsole_Output("ZBOpenAl alcGetString currently does not support getting the name of a device\n");
        return nullptr;
    }
    // The zeroed buffer supplies the closing empty name. It is also the buffer returned earlier,
    // so a new listing overwrites the caller's previous one.
    memset(s_captureList, 0, sizeof s_captureList);
    s_captureNames = s_captureDriver->list();
    size_t used = 0;
    for (size_t i = 0; i < s_captureNames.size(); ++i) {
        const std::string& name = s_captureNames[i];
        // The name, its zero byte and the list's closing empty name must fit.
        if (used + name.size() + 2 > CAPTURE_LIST_BYTES) {
            ReleaseConsole_Output("out of space for device string %d\n", static_cast<int32_t>(i));
            // Names that did not fit are dropped here too, so only devices the caller was shown
            // can be opened.
            s_captureNames.resize(i);
            break;
        }
        memcpy(s_captureList + used, name.c_str(), name.size() + 1);
        used += name.size() + 1;
    }
    return s_captureList;
}

void alcGetIntegerv(ALCdevice_capture* device, uint32_t param, int32_t size, int32_t* out)
{
    if (param != ALC_CAPTURE_SAMPLES) {
        ReleaseConsole_Output("ZBOpenAl alcGetIntegerv currently does not support parameter %d\n",
                              static_cast<int32_t>(param));
        return;
    }
    // When any of these checks fails, the output is left untouched and nothing is reported.
    if (out && size >= 1 && device) *out = static_cast<int32_t>(device->CaptureAvailable());
}

ALCdevice_capture* alcCaptureOpenDevice(const char* name, uint32_t, uint32_t, int32_t)
{
    const auto found = std::find(s_captureNames.begin(), s_captureNames.end(), name ? name : "");
    if (!name || found == s_captureNames.end()) {
        ReleaseConsole_Output("could not find device %s\n", name ? name : "(null)");
        return nullptr;
    }
    ALCdevice_capture* device = s_captureDriver->make();
    if (!device->CaptureOpen(name, AL_CAPTURE_RATE, CAPTURE_RING_SAMPLES)) {
        delete device;
        return nullptr;
    }
    return device;
}

void alcCaptureStart(ALCdevice_capture* device)
{
    if (device) device->CaptureStart();
}

void alcCaptureStop(ALCdevice_capture* device)
{
    if (device) device->CaptureStop();
}

uint32_t alcCaptureSamples(ALCdevice_capture* device, void* buffer, int32_t samples)
{
    // Negative counts must be turned away before the cast, which would make them huge unsigned
    // values.
    if (!device || !buffer || samples <= 0) return 0;
    return device->CaptureRead(static_cast<uint8_t*>(buffer), static_cast<uint32_t>(samples));
}

bool alcCaptureCloseDevice(ALCdevice_capture* device)
{
    if (!device) return true;
    device->CaptureStop();
    // Called here while the object is still whole, so a derived class's override runs; the
    // destructor can no longer reach it.
    device->CaptureClose();
    delete device;
    return true;
}
