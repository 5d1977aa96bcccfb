// Speaker panning and the per-source gain computation: distance attenuation
// by the source's distance model, sound cones, gain limits, the Doppler ratio
// and amplitude panning over the device's speakers through a 512-row table
// built once per device opening.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "audio/AL_Device.h"
#include "audio/AL_Records.h"

namespace {

constexpr double PI = 3.14159265358979323846;
// Far above full scale, yet thousands of voices at it still sum to a finite mix.
constexpr float MAX_OUTPUT_GAIN = 1e30f;

struct Layout {
    int32_t channels;
    int32_t positional;       // speakers taking part in the table, in angle order
    int32_t speakers[7];
    float degrees[7];
    bool lfe;                 // the LFE follows the positional speakers in the map
    int32_t outputOrder[8];
};

// The layout rows by output format; null for formats without one.
const Layout* LayoutOf(uint32_t format)
{
    static const Layout mono = {1, 1, {AL_SPEAKER_FRONT_CENTRE}, {0}, false, {AL_SPEAKER_FRONT_CENTRE}};
    static const Layout stereo = {
        2, 2, {AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_RIGHT}, {-90, 90}, false,
        {AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_RIGHT}};
    static const Layout quad = {
        4, 4,
        {AL_SPEAKER_BACK_LEFT, AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_RIGHT, AL_SPEAKER_BACK_RIGHT},
        {-135, -45, 45, 135}, false,
        {AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_RIGHT, AL_SPEAKER_BACK_LEFT, AL_SPEAKER_BACK_RIGHT}};
    static const Layout s51 = {
        6, 5,
        {AL_SPEAKER_BACK_LEFT, AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_CENTRE, AL_SPEAKER_FRONT_RIGHT,
         AL_SPEAKER_BACK_RIGHT},
        {-110, -30, 0, 30, 110}, true,
        {AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_RIGHT, AL_SPEAKER_FRONT_CENTRE, AL_SPEAKER_LFE,
         AL_SPEAKER_BACK_LEFT, AL_SPEAKER_BACK_RIGHT}};
    static const Layout s61 = {
        7, 6,
        {AL_SPEAKER_SIDE_LEFT, AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_CENTRE, AL_SPEAKER_FRONT_RIGHT,
         AL_SPEAKER_SIDE_RIGHT, AL_SPEAKER_BACK_CENTRE},
        {-90, -30, 0, 30, 90, 180}, true,
        {AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_RIGHT, AL_SPEAKER_FRONT_CENTRE, AL_SPEAKER_LFE,
         AL_SPEAKER_BACK_CENTRE, AL_SPEAKER_SIDE_LEFT, AL_SPEAKER_SIDE_RIGHT}};
    static const Layout s71 = {
        8, 7,
        {AL_SPEAKER_BACK_LEFT, AL_SPEAKER_SIDE_LEFT, AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_CENTRE,
         AL_SPEAKER_FRONT_RIGHT, AL_SPEAKER_SIDE_RIGHT, AL_SPEAKER_BACK_RIGHT},
        {-150, -90, -30, 0, 30, 90, 150}, true,
        {AL_SPEAKER_FRONT_LEFT, AL_SPEAKER_FRONT_RIGHT, AL_SPEAKER_FRONT_CENTRE, AL_SPEAKER_LFE,
         AL_SPEAKER_BACK_LEFT, AL_SPEAKER_BACK_RIGHT, AL_SPEAKER_SIDE_LEFT, AL_SPEAKER_SIDE_RIGHT}};
    switch (format) {
    case AL_FORMAT_MONO8: case AL_FORMAT_MONO16: case AL_FORMAT_MONO_FLOAT32: return &mono;
    case AL_FORMAT_STEREO8: case AL_FORMAT_STEREO16: case AL_FORMAT_STEREO_FLOAT32: return &stereo;
    case AL_FORMAT_QUAD8: case AL_FORMAT_QUAD16: case AL_FORMAT_QUAD32: return &quad;
    case AL_FORMAT_51CHN8: case AL_FORMAT_51CHN16: case AL_FORMAT_51CHN32: return &s51;
    case AL_FORMAT_61CHN8: case AL_FORMAT_61CHN16: case AL_FORMAT_61CHN32: return &s61;
    case AL_FORMAT_71CHN8: case AL_FORMAT_71CHN16: case AL_FORMAT_71CHN32: return &s71;
    default: return nullptr;
    }
}

// The azimuth of panning row p: 0 ahead, positive to the right, 128 rows per
// quarter turn.
float RowAngle(int32_t p)
{
    const float fp = static_cast<float>(p);
    if (p < 128) return static_cast<float>(std::atan(static_cast<double>(fp / (128.0f - fp))));
    if (p < 256) return static_cast<float>(PI / 2 + std::atan(static_cast<double>((fp - 128.0f) / (256.0f - fp))));
    if (p < 384) return static_cast<float>(std::atan(static_cast<double>((fp - 256.0f) / (384.0f - fp))) - PI);
    return static_cast<float>(std::atan(static_cast<double>((fp - 384.0f) / (512.0f - fp))) - PI / 2);
}

// In doubles: two finite float positions can lie further apart than a float
// holds, and a float's square overflows from about 1.8e19 on. An infinite
// difference times a zero axis component is NaN, which would reach the gains
// and the panning row; in doubles neither can overflow.
struct Vec3 {
    double x, y, z;
};

Vec3 Load(const float* v) { return {v[0], v[1], v[2]}; }
double Pan_Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Pan_Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 Normalised(Vec3 v)
{
    const double length = std::sqrt(Pan_Dot(v, v));
    if (length == 0) return v;
    return {v.x / length, v.y / length, v.z / length};
}

double Power(double base, double exponent) { return std::pow(base, exponent); }

float Attenuation(const ALsource* s, float d)
{
    const float r = s->referenceDistance, m = s->maxDistance, k = s->rolloffFactor;
    const float dc = std::fmin(m, std::fmax(r, d));
    auto inverse = [&](float dist) -> float {
        const float q = r + k * (dist - r);
        return r > 0 && q > 0 ? r / q : 1.0f;
    };
    auto linear = [&](float dist) -> float { return 1.0f - k * (std::fmin(m, dist) - r) / (m - r); };
    auto exponent = [&](float dist) -> float {
        return dist > 0 && r > 0 ? static_cast<float>(Power(static_cast<double>(dist / r), -static_cast<double>(k)))
                                 : 1.0f;
    };
    auto fade = [&]() -> double {
        return Power(static_cast<double>((m - dc) / (m - r)), static_cast<double>(dc / m));
    };
    switch (s->distanceModel) {
    case AL_INVERSE_DISTANCE: return inverse(d);
    case AL_INVERSE_DISTANCE_CLAMPED: return r > m ? 1.0f : inverse(dc);
    case AL_LINEAR_DISTANCE: return r == m ? 1.0f : linear(d);
    case AL_LINEAR_DISTANCE_CLAMPED: return r > m ? 1.0f : (r == m ? 1.0f : linear(dc));
    case AL_EXPONENT_DISTANCE: return exponent(d);
    case AL_EXPONENT_DISTANCE_CLAMPED: return r > m ? 1.0f : exponent(dc);
    case AL_INVERSE_DISTANCE_FADE: {
        const float q = r + k * (dc - r);
        if (r >= m || r <= 0 || q <= 0) return 1.0f;
        return static_cast<float>(fade() * static_cast<double>(r / q));
    }
    case AL_EXPONENT_DISTANCE_FADE:
        if (r >= m || r <= 0) return 1.0f;
        return static_cast<float>(fade() * Power(static_cast<double>(dc / r), -static_cast<double>(k)));
    default: return 1.0f;
    }
}

}  // namespace

void ALCdevice_struct::SetChannelOrder()
{
    const Layout* layout = LayoutOf(format);
    if (!layout) return;
    for (int32_t i = 0; i < 9; ++i) speakerMap[i] = i < layout->channels ? layout->outputOrder[i] : 0;
}

void AL_SetupPanning(ALCdevice_struct* device)
{
    memset(device->panning, 0, sizeof device->panning);
    const Layout* layout = LayoutOf(device->format);
    if (layout) {
        device->channels = static_cast<uint32_t>(layout->channels);
        for (int32_t i = 0; i < 9; ++i) device->speakerMap[i] = 0;
        for (int32_t s = 0; s < layout->positional; ++s) device->speakerMap[s] = layout->speakers[s];
        if (layout->lfe) device->speakerMap[layout->positional] = AL_SPEAKER_LFE;

        const int32_t n = layout->positional;
        const int32_t* map = device->speakerMap;
        float a[7];
        for (int32_t s = 0; s < n; ++s) a[s] = static_cast<float>(layout->degrees[s] * PI / 180.0);
        for (int32_t p = 0; p < AL_PANNING_ROWS; ++p) {
            float* row = device->panning[p];
            if (n == 1) {
                row[map[0]] = 1.0f;
                continue;
            }
            float theta = RowAngle(p);
            bool found = false;
            for (int32_t s = 0; s + 1 < n && !found; ++s) {
                if (a[s] <= theta && theta < a[s + 1]) {
                    const double alpha = (theta - a[s]) * (PI / 2) / (a[s + 1] - a[s]);
                    row[map[s]] = static_cast<float>(std::cos(alpha));
                    row[map[s + 1]] = static_cast<float>(std::sin(alpha));
                    found = true;
                }
            }
            if (!found) {
                // Between the last speaker and the first, around the back.
                double t = theta;
                if (theta < a[0]) t += 2 * PI;
                const double alpha = (t - a[n - 1]) * (PI / 2) / (a[0] + 2 * PI - a[n - 1]);
                row[map[n - 1]] = static_cast<float>(std::cos(alpha));
                row[map[0]] = static_cast<float>(std::sin(alpha));
            }
        }
    }
    device->SetChannelOrder();
}

void AL_ComputeSourceGains(const ALsource* s, const ALCcontext* c, const ALCdevice_struct* device, float gain,
                           bool pan, ALgains* out)
{
    *out = ALgains();
    // 1. Listener space.
    Vec3 position = Load(s->position), direction = Load(s->direction), velocity = Load(s->velocity);
    Vec3 listenerVelocity = {0, 0, 0};
    if (!s->headRelative) {
        const Vec3 n = Normalised(Load(c->listenerAt));
        const Vec3 v = Normalised(Load(c->listenerUp));
        const Vec3 u = Normalised(Pan_Cross(n, v));
        auto toListener = [&](Vec3 w) -> Vec3 { return {Pan_Dot(u, w), Pan_Dot(v, w), -Pan_Dot(n, w)}; };
        const Vec3 lp = Load(c->listenerPosition);
        position = toListener({position.x - lp.x, position.y - lp.y, position.z - lp.z});
        direction = toListener(direction);
        velocity = toListener(velocity);
        listenerVelocity = toListener(Load(c->listenerVelocity));
    }
    // 2. Distance and directions.
    const double distance = std::sqrt(Pan_Dot(position, position));
    const float d = static_cast<float>(std::fmin(distance, static_cast<double>(FLT_MAX)));
    const Vec3 toListener = Normalised({-position.x, -position.y, -position.z});
    direction = Normalised(direction);

    // 3. Attenuation, 4. cone, 5. gain limits.
    const float attenuation = Attenuation(s, d);
    float cosine = static_cast<float>(Pan_Dot(toListener, direction));
    cosine = cosine > 1.0f ? 1.0f : cosine < -1.0f ? -1.0f : cosine;
    const float beta = std::acos(cosine) * 180.0f / 3.1415927f;
    const float inner = s->coneInnerAngle, outer = s->coneOuterAngle;
    float cone = 1.0f;
    if (inner <= beta && beta <= outer) {
        if (outer > inner) cone = 1.0f + (s->coneOuterGain - 1.0f) * (beta - inner) / (outer - inner);
    } else if (beta > outer) {
        cone = s->coneOuterGain;
    }
    // A source that distance or the cone silence stays silent at an infinite
    // gain too, and a muted one at an infinite attenuation (a steep model very
    // near): 0 x infinity is NaN, which the gain limit below turns into the maximum.
    float g = attenuation == 0 || cone == 0 || gain == 0 ? 0.0f : attenuation * gain * cone;
    g = std::fmin(s->maxGain, g);
    // The master gain the same way: silence stays silent under an infinite
    // one, and an infinite one is heard as the loudest the mix can sum (an
    // infinite sample is one the limiter can only turn into silence).
    const float limited = std::fmax(s->minGain, g);
    const float m = limited == 0 ? 0.0f : std::fmin(limited * c->listenerGain, MAX_OUTPUT_GAIN);

    const uint32_t channels = device->channels < 9 ? device->channels : 9;
    // 6. A non-spatial source: the same gain everywhere, no Doppler.
    if (s->nonSpatial) {
        for (uint32_t i = 0; i < channels; ++i) out->gain[i] = m;
        out->doppler = 1.0f;
        return;
    }

    // 7. Doppler ratio.
    const float f = s->dopplerFactor * c->dopplerFactor;
    if (f == 0) {
        out->doppler = 1.0f;
    } else {
        const float q = c->speedOfSound * c->dopplerVelocity;
        const float r = q / f;
        auto clamp = [r](float v) { return v >= r ? r - 1 : (v <= -r ? 1 - r : v); };
        const float vs = clamp(static_cast<float>(Pan_Dot(toListener, velocity)));
        const float vl = clamp(static_cast<float>(Pan_Dot(toListener, listenerVelocity)));
        out->doppler = (q - f * vl) / (q - f * vs);
    }

    // 8. Panning row, directional and ambient parts.
    double px = position.x, pz = position.z;
    const double scale = std::fmax(static_cast<double>(s->referenceDistance), distance);
    if (scale > 0) {
        px /= scale;
        pz /= scale;
    }
    const float x = static_cast<float>(px), z = static_cast<float>(pz);
    const float re = -z, im = x;
    const float den = std::fabs(re) + std::fabs(im);
    int32_t p = 0;
    if (den != 0) p = static_cast<int32_t>(static_cast<double>(128.0f * std::fabs(im) / den) + 0.5);
    if (re < 0) p = 256 - p;
    if (im < 0) p = 512 - p;
    p = ((p % AL_PANNING_ROWS) + AL_PANNING_ROWS) % AL_PANNING_ROWS;
    const float directional = static_cast<float>(std::sqrt(static_cast<double>(x * x + z * z)));
    const float ambient = (1.0f - directional) / std::sqrt(static_cast<float>(device->channels ? device->channels : 1));

    // 9. Output gains.
    for (uint32_t i = 0; i < channels; ++i) {
        const int32_t k = device->speakerMap[i];
        if (k == AL_SPEAKER_LFE || !pan || k < 0 || k > 8) out->gain[i] = m;
        else out->gain[i] = (directional * device->panning[p][k] + ambient) * m;
    }
}
