// The engine's own small audio library: a subset of the OpenAL 1.1 calls and
// constants (same names and values) plus a few engine calls. One context holds
// a listener, the sources and the buffers; every entry point works on the
// current context under its lock. Errors go to one process-wide error word that
// alGetError reads and clears. The records themselves are in AL_Records.h; the
// devices in AL_Device.h.
#pragma once

#include <cstddef>
#include <cstdint>

struct ALCcontext;
struct ALCdevice_struct;
class CAudioBus;

// Errors.
constexpr uint32_t AL_NO_ERROR = 0;
constexpr uint32_t AL_INVALID_NAME = 0xA001;
constexpr uint32_t AL_INVALID_ENUM = 0xA002;
constexpr uint32_t AL_INVALID_VALUE = 0xA003;

constexpr uint32_t AL_NONE = 0;

// Source and listener parameters.
constexpr uint32_t AL_SOURCE_RELATIVE = 0x202;
constexpr uint32_t AL_CONE_INNER_ANGLE = 0x1001;
constexpr uint32_t AL_CONE_OUTER_ANGLE = 0x1002;
constexpr uint32_t AL_PITCH = 0x1003;
constexpr uint32_t AL_POSITION = 0x1004;
constexpr uint32_t AL_DIRECTION = 0x1005;
constexpr uint32_t AL_VELOCITY = 0x1006;
constexpr uint32_t AL_LOOPING = 0x1007;
constexpr uint32_t AL_BUFFER = 0x1009;
constexpr uint32_t AL_GAIN = 0x100A;
constexpr uint32_t AL_MIN_GAIN = 0x100D;
constexpr uint32_t AL_MAX_GAIN = 0x100E;
constexpr uint32_t AL_ORIENTATION = 0x100F;
constexpr uint32_t AL_SOURCE_STATE = 0x1010;
constexpr uint32_t AL_INITIAL = 0x1011;
constexpr uint32_t AL_PLAYING = 0x1012;
constexpr uint32_t AL_PAUSED = 0x1013;
constexpr uint32_t AL_STOPPED = 0x1014;
constexpr uint32_t AL_BUFFERS_QUEUED = 0x1015;
constexpr uint32_t AL_BUFFERS_PROCESSED = 0x1016;
constexpr uint32_t AL_SOURCE_LOOP_START = 0x1018;  // engine: loop start of the current buffer, seconds
constexpr uint32_t AL_SOURCE_LOOP_END = 0x1019;    // engine: loop end of the current buffer, seconds
constexpr uint32_t AL_REFERENCE_DISTANCE = 0x1020;
constexpr uint32_t AL_ROLLOFF_FACTOR = 0x1021;
constexpr uint32_t AL_CONE_OUTER_GAIN = 0x1022;
constexpr uint32_t AL_MAX_DISTANCE = 0x1023;
constexpr uint32_t AL_SEC_OFFSET = 0x1024;
constexpr uint32_t AL_SAMPLE_OFFSET = 0x1025;
constexpr uint32_t AL_BYTE_OFFSET = 0x1026;
constexpr uint32_t AL_SOURCE_TYPE = 0x1027;
constexpr uint32_t AL_UNDETERMINED = 0x1030;
constexpr uint32_t AL_DOPPLER_FACTOR = 0xC000;
constexpr uint32_t AL_DISTANCE_MODEL = 0xD000;
constexpr uint32_t AL_SOURCE_NONSPATIAL = 0xE000;  // engine: same gain on every channel, no Doppler

// Buffer queries.
constexpr uint32_t AL_FREQUENCY = 0x2001;
constexpr uint32_t AL_BITS = 0x2002;
constexpr uint32_t AL_CHANNELS = 0x2003;
constexpr uint32_t AL_SIZE = 0x2004;

// Distance models (the last two are the engine's own).
constexpr uint32_t AL_INVERSE_DISTANCE = 0xD001;
constexpr uint32_t AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr uint32_t AL_LINEAR_DISTANCE = 0xD003;
constexpr uint32_t AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr uint32_t AL_EXPONENT_DISTANCE = 0xD005;
constexpr uint32_t AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;
constexpr uint32_t AL_INVERSE_DISTANCE_FADE = 0xD007;
constexpr uint32_t AL_EXPONENT_DISTANCE_FADE = 0xD008;

// Sample formats. alBufferData takes the mono/stereo 8, 16, float and double
// ones; the rest serve as device output formats.
constexpr uint32_t AL_FORMAT_MONO8 = 0x1100;
constexpr uint32_t AL_FORMAT_MONO16 = 0x1101;
constexpr uint32_t AL_FORMAT_STEREO8 = 0x1102;
constexpr uint32_t AL_FORMAT_STEREO16 = 0x1103;
constexpr uint32_t AL_FORMAT_QUAD8 = 0x1204;
constexpr uint32_t AL_FORMAT_QUAD16 = 0x1205;
constexpr uint32_t AL_FORMAT_QUAD32 = 0x1206;
constexpr uint32_t AL_FORMAT_51CHN8 = 0x120A;
constexpr uint32_t AL_FORMAT_51CHN16 = 0x120B;
constexpr uint32_t AL_FORMAT_51CHN32 = 0x120C;
constexpr uint32_t AL_FORMAT_61CHN8 = 0x120D;
constexpr uint32_t AL_FORMAT_61CHN16 = 0x120E;
constexpr uint32_t AL_FORMAT_61CHN32 = 0x120F;
constexpr uint32_t AL_FORMAT_71CHN8 = 0x1210;
constexpr uint32_t AL_FORMAT_71CHN16 = 0x1211;
constexpr uint32_t AL_FORMAT_71CHN32 = 0x1212;
constexpr uint32_t AL_FORMAT_QUAD8_LOKI = 0x10004;
constexpr uint32_t AL_FORMAT_QUAD16_LOKI = 0x10005;
constexpr uint32_t AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr uint32_t AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr uint32_t AL_FORMAT_MONO_DOUBLE_EXT = 0x10012;
constexpr uint32_t AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013;

// Channels and bytes per sample of a format; 0 for an unknown one.
uint32_t alFormatChannels(uint32_t format);
uint32_t alFormatBytes(uint32_t format);

// Context and errors.
ALCcontext* alcCreateContext(ALCdevice_struct* device);
void alcDestroyContext(ALCcontext* context);
bool alcMakeContextCurrent(ALCcontext* context);
ALCcontext* alcGetCurrentContext();
ALCdevice_struct* alcGetContextsDevice(ALCcontext* context);
uint32_t alGetError();
// Stores a failure code in the error word (devices report a failed start here).
void alSetError(uint32_t code);
void alDistanceModel(uint32_t model);
// The listener mask the calling thread's next plays take (1 until set).
void alSourcePlayMask(uint32_t mask);

// Listener.
void alListener3f(uint32_t param, float x, float y, float z);
void alListenerf(uint32_t param, float value);
void alListenerfv(uint32_t param, const float* values);

// Sources.
void alGenSources(int32_t n, uint32_t* ids);
void alDeleteSources(int32_t n, const uint32_t* ids);
void alSourcePlay(uint32_t id);
void alSourcePause(uint32_t id);
void alSourceStop(uint32_t id);
void alSourceQueueBuffers(uint32_t id, int32_t n, const uint32_t* buffers);
void alSourceUnqueueBuffers(uint32_t id, int32_t n, uint32_t* buffers);
void alSourcef(uint32_t id, uint32_t param, float value);
void alSource3f(uint32_t id, uint32_t param, float x, float y, float z);
void alSourcei(uint32_t id, uint32_t param, int32_t value);
void alSourced(uint32_t id, uint32_t param, double seconds);
void alSourceListenerMask(uint32_t id, uint32_t mask);
void alSourceBus(uint32_t id, CAudioBus* bus);
void alGetSourcef(uint32_t id, uint32_t param, float* out);
void alGetSourcei(uint32_t id, uint32_t param, int32_t* out);

// Buffers. The layer never copies sample data: a buffer references the
// caller's memory, which must outlive it (or be handed over with
// alBufferOwnsData, when it came from Audio_AllocAligned).
void alGenBuffers(int32_t n, uint32_t* ids);
void alDeleteBuffers(int32_t n, const uint32_t* ids);
void alBufferData(uint32_t id, uint32_t format, const void* data, int32_t size, uint32_t frequency);
void alGetBufferi(uint32_t id, uint32_t param, int32_t* out);
bool alIsBuffer(uint32_t id);
void alBufferName(uint32_t id, const char* text);
void alBufferOwnsData(uint32_t id);

// Whether the buffer holds size bytes of samples (a successful alBufferData of
// them): the check of a thread that must not take the shared error word.
bool alBufferHolds(uint32_t id, int32_t size);

// Utilities: a buffer over 8/16-bit mono or stereo PCM, or over the samples of
// a RIFF/WAVE image in memory; 0 on failure.
uint32_t alutCreateBufferFromPCM(const void* data, int32_t size, int32_t channels, int32_t bits, float frequency);
uint32_t alutCreateBufferFromFileImage(const void* data, int32_t length);

// Opens the output device (falling back to the silent one), creates the
// context and makes it current. False when already initialised, when exactly
// one argument is null, or when no context could be made.
bool alutInit(const void* a, const void* b);
// Forgets the initialisation so that a later start-up (a game started again in
// the same process) can open a device again. The caller has closed the device
// and destroyed the context.
void alutExit();

// The audio clock (nanoseconds) of the latest audio tick; alSourcePlay stamps
// it into the source so that the mixer can start it part-way into a block.
void alSetTickTime(int64_t ns);
int64_t alGetTickTime();

// Blocks for sample data that a buffer may own (alBufferOwnsData).
void* Audio_AllocAligned(size_t bytes);
void Audio_FreeAligned(void* block);
