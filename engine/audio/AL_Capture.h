// The capture side of the audio library: the list of capture devices, and a
// capture device that converts every packet its endpoint delivers to 16-bit
// mono at 16,000 Hz into a ring that the caller reads from. Packets arrive on
// the endpoint's thread; the main thread lists, opens, starts, stops, queries
// and reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct AudioCaptureEndpoint;

constexpr uint32_t ALC_DEVICE_SPECIFIER = 0x1005;
constexpr uint32_t ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr uint32_t ALC_CAPTURE_SAMPLES = 0x312;
constexpr uint32_t AL_CAPTURE_RATE = 16000;
constexpr int32_t AL_CAPTURE_AREA = 2048;  // samples of one converted packet
constexpr int32_t AL_CAPTURE_RAW_BYTES = 8192;

// A byte ring with one byte always left empty; each operation takes its lock.
// Writes store only whole 16-bit samples; what does not fit is dropped.
class CaptureRing {
public:
    explicit CaptureRing(uint32_t capacity);
    uint32_t Available();
    // Up to n bytes into destination; the count.
    uint32_t Read(uint8_t* destination, uint32_t n);
    uint32_t Write(const uint8_t* source, uint32_t n);

private:
    std::mutex m_lock;
    std::vector<uint8_t> m_bytes;
    uint32_t m_read = 0, m_write = 0;
};

// Where resampling stands between the parts of one packet: the next input
// frame, counted from the start of the next part, and the 14-bit fraction.
struct CaptureResample {
    uint32_t next = 0;
    uint32_t fraction = 0;
};

// Converts `frames` frames of (channels, bits) at `rate` Hz to 16-bit mono at
// 16,000 Hz: 16-bit mono and float mono or stereo (stereo averaged); floats
// are clamped to -1..1. Returns the samples produced (at most `room`), or -1
// for a format it does not handle. With a state, goes on from where the
// previous part of the packet ended.
int32_t AL_ConvertCapture(const uint8_t* data, uint32_t frames, uint32_t channels, uint32_t bits, uint32_t rate,
                          int16_t* out, int32_t room, CaptureResample* state = nullptr);

struct ALCdevice_capture {
    virtual ~ALCdevice_capture();
    // Opens the endpoint for rate Hz and a ring of ringSamples 16-bit samples;
    // false on failure (reported).
    virtual bool CaptureOpen(const char* name, uint32_t rate, uint32_t ringSamples);
    virtual void CaptureClose();
    void CaptureStart() { recording.store(true); }
    void CaptureStop() { recording.store(false); }
    // Reads up to samples 16-bit samples; the bytes read.
    uint32_t CaptureRead(uint8_t* buffer, uint32_t samples);
    // Whole samples waiting (main thread).
    uint32_t CaptureAvailable();
    // One packet in the delivered format (any thread): while not recording it
    // stores silence of the same length. Large packets are converted in parts
    // that fit the conversion area.
    void CapturePacket(const uint8_t* data, uint32_t frames);

    uint32_t captureRate = AL_CAPTURE_RATE;
    uint32_t channels = 0;
    uint32_t bits = 0;
    std::atomic<bool> recording{false};
    std::atomic<bool> unhandledFormat{false};  // reported by the next CaptureAvailable
    CaptureRing* ring = nullptr;
    AudioCaptureEndpoint* endpoint = nullptr;
    uint8_t raw[AL_CAPTURE_RAW_BYTES] = {};
    int16_t converted[AL_CAPTURE_AREA] = {};
};

// Where capture devices come from: the system's endpoints unless a test
// installs its own (null restores the system's).
struct ALCcaptureDriver {
    std::vector<std::string> (*list)();
    ALCdevice_capture* (*make)();
};
void alcSetCaptureDriver(const ALCcaptureDriver* driver);

// ALC_CAPTURE_DEVICE_SPECIFIER with a null device: rebuilds and returns the
// device list (names ended by a zero byte, the list by an empty name);
// ALC_DEVICE_SPECIFIER with a device: its name. Null otherwise.
const char* alcGetString(const void* device, uint32_t param);
// ALC_CAPTURE_SAMPLES: the samples waiting (size at least 1).
void alcGetIntegerv(ALCdevice_capture* device, uint32_t param, int32_t size, int32_t* out);
// Opens the named device: always 16,000 Hz and a ring of 32,000 samples,
// whatever is asked. Null when it cannot be opened (reported).
ALCdevice_capture* alcCaptureOpenDevice(const char* name, uint32_t frequency, uint32_t format, int32_t bufferSamples);
void alcCaptureStart(ALCdevice_capture* device);
void alcCaptureStop(ALCdevice_capture* device);
// Reads up to samples samples into buffer; the bytes read.
uint32_t alcCaptureSamples(ALCdevice_capture* device, void* buffer, int32_t samples);
bool alcCaptureCloseDevice(ALCdevice_capture* device);
