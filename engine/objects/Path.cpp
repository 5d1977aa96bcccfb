#include "objects/Path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "data/AssetNameIndex.h"
#include "data/Form.h"
#include "data/Wad.h"
#include "objects/Geometry.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

// ---------------------------------------------------------------------------
// CPath

// The deepest smoothing: each depth halves the curve pieces once more.
constexpr int32_t kPathDeepestPrecision = 8;

CPath::~CPath() { Clear(); }

void CPath::Clear()
{
    MEM_FREE(m_points);
    MEM_FREE(m_gen);
    m_points = nullptr;
    m_gen = nullptr;
    m_capacity = m_genCapacity = m_count = m_genCount = 0;
    m_length = 0;
}

int32_t CPath::AddPoint(float x, float y, float speed)
{
    InsertPoint(m_count, x, y, speed);
    return m_count - 1;
}

void CPath::InsertPoint(int32_t n, float x, float y, float speed)
{
    if (n < 0 || n > m_count) return;
    if (m_count == m_capacity) {
        // Grown by half again (at least to the new count + 5): a route the
        // planners write point by point is copied a bounded number of times.
        const int64_t grown = std::max<int64_t>(m_count + 1 + 5, m_capacity + int64_t{m_capacity} / 2);
        m_capacity = static_cast<int32_t>(std::min<int64_t>(grown, INT32_MAX));
        m_points = static_cast<PathPoint*>(MEM_REALLOC(m_points, sizeof(PathPoint) * m_capacity));
    }
    memmove(m_points + n + 1, m_points + n, sizeof(PathPoint) * (m_count - n));
    m_points[n] = {x, y, speed};
    ++m_count;
    // A point added at the end of a straight path only extends its polyline.
    if (n == m_count - 1 && m_kind != 1) ExtendStraight();
    else Generate();
}

void CPath::ChangePoint(int32_t n, float x, float y, float speed)
{
    if (n < 0 || n >= m_count) return;
    m_points[n] = {x, y, speed};
    Generate();
}

void CPath::DeletePoint(int32_t n)
{
    if (n < 0 || n >= m_count) return;
    memmove(m_points + n, m_points + n + 1, sizeof(PathPoint) * (m_count - n - 1));
    --m_count;
    Generate();
}

void CPath::Append(const CPath* other)
{
    if (other == nullptr || other->m_count == 0) return;
    int32_t total = m_count + other->m_count;
    m_points = static_cast<PathPoint*>(MEM_REALLOC(m_points, sizeof(PathPoint) * total));
    m_capacity = total;
    memcpy(m_points + m_count, other->m_points, sizeof(PathPoint) * other->m_count);
    m_count = total;
    Generate();
}

void CPath::Assign(const CPath* other)
{
    m_kind = other->m_kind;
    m_closed = other->m_closed;
    m_precision = other->m_precision;
    m_points = static_cast<PathPoint*>(MEM_REALLOC(m_points, sizeof(PathPoint) * std::max(other->m_count, 1)));
    m_capacity = other->m_count;
    if (other->m_count) memcpy(m_points, other->m_points, sizeof(PathPoint) * other->m_count);
    m_count = other->m_count;
    Generate();
}

// Whether a moved coordinate is one the path can keep: a finite one taken
// past the float range is an infinity no later edit brings back.
static bool KeepsRange(float before, float after) { return std::isfinite(after) || !std::isfinite(before); }

template <typename F>
bool CPath::TransformPoints(F&& f)
{
    std::vector<PathPoint> moved(m_points, m_points + m_count);
    for (PathPoint& p : moved) f(p.x, p.y);
    for (int32_t i = 0; i < m_count; ++i)
        if (!KeepsRange(m_points[i].x, moved[i].x) || !KeepsRange(m_points[i].y, moved[i].y)) return false;
    if (m_count) memcpy(m_points, moved.data(), sizeof(PathPoint) * m_count);
    Generate();
    return true;
}

bool CPath::Shift(float dx, float dy)
{
    return TransformPoints([&](float& x, float& y) {
        x += dx;
        y += dy;
    });
}

template <typename F>
bool CPath::TransformAboutCentre(F&& f)
{
    // Unbounded extremes, so a path lying wholly beyond any fixed bound
    // still turns about its own centre; points that are not numbers are
    // passed over, and without any other the centre is 0.
    constexpr float kUnbounded = std::numeric_limits<float>::infinity();
    float minX = kUnbounded, minY = kUnbounded, maxX = -kUnbounded, maxY = -kUnbounded;
    for (int32_t i = 0; i < m_count; ++i) {
        minX = std::min(minX, m_points[i].x);
        maxX = std::max(maxX, m_points[i].x);
        minY = std::min(minY, m_points[i].y);
        maxY = std::max(maxY, m_points[i].y);
    }
    // The middle in double: the float sum of two extremes past half the
    // float range is infinite, and every point became no number.
    const auto middle = [](float lo, float hi) { return lo <= hi ? static_cast<float>((double{lo} + hi) / 2) : 0.0f; };
    const float cx = middle(minX, maxX), cy = middle(minY, maxY);
    return TransformPoints([&](float& x, float& y) {
        x -= cx;
        y -= cy;
        f(x, y);
        x += cx;
        y += cy;
    });
}

bool CPath::Rotate(float degrees)
{
    // A huge angle turns by its remainder of a full turn (the path was
    // refused as if a point left the range).
    const float a = Geometry_Radians(degrees);
    const float c = std::cos(a), s = std::sin(a);
    return TransformAboutCentre([&](float& x, float& y) {
        float nx = c * x + s * y, ny = c * y - s * x;
        x = nx;
        y = ny;
    });
}

bool CPath::Rescale(float sx, float sy)
{
    return TransformAboutCentre([&](float& x, float& y) {
        x *= sx;
        y *= sy;
    });
}

void CPath::Mirror()
{
    TransformAboutCentre([](float& x, float&) { x = -x; });
}

void CPath::Flip()
{
    TransformAboutCentre([](float&, float& y) { y = -y; });
}

void CPath::Reverse()
{
    if (m_count < 2) return;
    std::reverse(m_points, m_points + m_count);
    Generate();
}

void CPath::SetKind(int32_t kind)
{
    m_kind = (kind == 0 || kind == 1) ? kind : 0;
    Generate();
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    Generate();
}

void CPath::SetPrecision(int32_t precision)
{
    m_precision = std::clamp(precision, 0, kPathDeepestPrecision);
    Generate();
}

void CPath::Load(int32_t kind, bool closed, int32_t precision, const PathPoint* points, int32_t n)
{
    m_kind = (kind == 0 || kind == 1) ? kind : 0;
    m_closed = closed;
    m_precision = std::clamp(precision, 0, kPathDeepestPrecision);
    n = std::max(n, 0);
    if (n > m_capacity) {
        m_points = static_cast<PathPoint*>(MEM_REALLOC(m_points, sizeof(PathPoint) * n));
        m_capacity = n;
    }
    if (n) memcpy(m_points, points, sizeof(PathPoint) * n);
    m_count = n;
    Generate();
}

PathPoint CPath::GetPoint(int32_t n) const
{
    if (n < 0 || n >= m_count) return {0, 0, 1};
    return m_points[n];
}

void CPath::AddGenerated(float x, float y, float speed)
{
    if (m_genCount == m_genCapacity) {
        m_genCapacity = m_genCapacity ? m_genCapacity * 2 : 16;
        m_gen = static_cast<PathGenPoint*>(MEM_REALLOC(m_gen, sizeof(PathGenPoint) * m_genCapacity));
    }
    m_gen[m_genCount++] = {x, y, speed, 0};
}

// The length of the segment from a to b, the one measure of the full
// generation and of the extension of a straight path alike.
// Squared in double: a float square overflows from some 1.8e19 on, which
// made a path between far-off points infinitely long (and every place on it
// between its ends no number).
static float SegmentLength(const PathGenPoint& a, const PathGenPoint& b)
{
    const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

void CPath::AddMeasured(float x, float y, float speed)
{
    AddGenerated(x, y, speed);
    if (m_genCount == 1) m_length = 0;
    else m_length += SegmentLength(m_gen[m_genCount - 2], m_gen[m_genCount - 1]);
    m_gen[m_genCount - 1].distance = m_length;
}

void CPath::ExtendStraight()
{
    // The polyline up to the last point but one stays as it is; a closed
    // path's return to its first point moves behind the new point. Lengths
    // are summed in the order the full generation sums them.
    if (m_closed && m_genCount > 0) {
        --m_genCount;
        m_length = m_gen[m_genCount - 1].distance;
    }
    const PathPoint& p = m_points[m_count - 1];
    AddMeasured(p.x, p.y, p.speed);
    if (m_closed) AddMeasured(m_points[0].x, m_points[0].y, m_points[0].speed);
}

// The smoothing's midpoints and weighted points are summed in double: the
// float sum of points past a quarter of the float range is infinite, and a
// smooth path out there had an infinite polyline of no number's length.
static float Mean2(float a, float b) { return static_cast<float>((double{a} + b) / 2); }
static float Mean4(float s, float c, float e) { return static_cast<float>((double{s} + 2.0 * c + e) / 4); }

static PathPoint Mid(PathPoint a, PathPoint b) { return {Mean2(a.x, b.x), Mean2(a.y, b.y), Mean2(a.speed, b.speed)}; }

static double Dist2(PathPoint a, PathPoint b)
{
    const double dx = double{a.x} - b.x, dy = double{a.y} - b.y;
    return dx * dx + dy * dy;
}

void CPath::Subdivide(PathPoint s, PathPoint c, PathPoint e, int32_t depth)
{
    if (depth == 0) return;
    PathPoint m = {Mean4(s.x, c.x, e.x), Mean4(s.y, c.y, e.y), Mean4(s.speed, c.speed, e.speed)};
    if (Dist2(s, c) > 16) Subdivide(s, Mid(s, c), m, depth - 1);
    AddGenerated(m.x, m.y, m.speed);
    if (Dist2(c, e) > 16) Subdivide(m, Mid(c, e), e, depth - 1);
}

void CPath::Generate()
{
    m_genCount = 0;
    const int32_t n = m_count;
    if (m_kind != 1) {
        for (int32_t i = 0; i < n; ++i) AddGenerated(m_points[i].x, m_points[i].y, m_points[i].speed);
        if (m_closed && n > 0) AddGenerated(m_points[0].x, m_points[0].y, m_points[0].speed);
    } else if (n > 0) {
        if (!m_closed) AddGenerated(m_points[0].x, m_points[0].y, m_points[0].speed);
        const int32_t last = m_closed ? n - 1 : n - 3;
        for (int32_t i = 0; i <= last; ++i) {
            PathPoint p0 = m_points[i % n], p1 = m_points[(i + 1) % n], p2 = m_points[(i + 2) % n];
            Subdivide(Mid(p0, p1), p1, Mid(p1, p2), m_precision);
        }
        if (m_closed) {
            if (m_genCount > 0) {
                PathGenPoint f = m_gen[0];
                AddGenerated(f.x, f.y, f.speed);
            }
        } else {
            AddGenerated(m_points[n - 1].x, m_points[n - 1].y, m_points[n - 1].speed);
        }
    }
    m_length = 0;
    for (int32_t i = 0; i < m_genCount; ++i) {
        if (i > 0) m_length += SegmentLength(m_gen[i - 1], m_gen[i]);
        m_gen[i].distance = m_length;
    }
}

void CPath::GetPosition(float t, float* x, float* y, float* speed) const
{
    if (m_genCount == 0) {
        *x = 0;
        *y = 0;
        *speed = 100;
        return;
    }
    if (m_genCount == 1 || m_length == 0) {
        *x = m_gen[0].x;
        *y = m_gen[0].y;
        *speed = m_gen[0].speed;
        return;
    }
    // Held to 0..1; a fraction that is not a number samples the start (an
    // instance given such a path position keeps a place on its path).
    t = t > 0 ? std::min(t, 1.0f) : 0.0f;
    if (t == 0 || t == 1) {
        const PathGenPoint& p = m_gen[t == 0 ? 0 : m_genCount - 1];
        *x = p.x;
        *y = p.y;
        *speed = p.speed;
        return;
    }
    const float d = m_length * t;
    int32_t a = 0;
    const int32_t maxA = std::max(m_genCount - 2, 0);
    while (a < maxA && !(d < m_gen[a + 1].distance)) ++a;
    const PathGenPoint &p = m_gen[a], &q = m_gen[a + 1];
    const float span = q.distance - p.distance;
    if (span == 0) {
        *x = p.x;
        *y = p.y;
        *speed = p.speed;
        return;
    }
    const float f = (d - p.distance) / span;
    *x = p.x + (q.x - p.x) * f;
    *y = p.y + (q.y - p.y) * f;
    *speed = p.speed + (q.speed - p.speed) * f;
}

float CPath::GetXAt(float t) const
{
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return x;
}
float CPath::GetYAt(float t) const
{
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return y;
}
float CPath::GetSpeedAt(float t) const
{
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return s;
}

// ---------------------------------------------------------------------------
// The path table

static int32_t s_pathCount = 0;
static int32_t s_pathCapacity = 0;
static CPath** s_paths = nullptr;
static char** s_pathNames = nullptr;
static AssetNameIndex s_pathNameIndex;

static char* CopyPathName(const char* text)
{
    size_t n = strlen(text);
    char* c = static_cast<char*>(MEM_ALLOC(n + 1));
    memcpy(c, text, n + 1);
    return c;
}

static void ResizeTable(int32_t capacity)
{
    s_paths = static_cast<CPath**>(MEM_REALLOC(s_paths, sizeof(CPath*) * std::max(capacity, 1)));
    s_pathNames = static_cast<char**>(MEM_REALLOC(s_pathNames, sizeof(char*) * std::max(capacity, 1)));
    for (int32_t i = s_pathCapacity; i < capacity; ++i) {
        s_paths[i] = nullptr;
        s_pathNames[i] = nullptr;
    }
    s_pathCapacity = capacity;
}

void Path_InitTable()
{
    s_paths = nullptr;
    s_pathNames = nullptr;
    s_pathCount = s_pathCapacity = 0;
    s_pathNameIndex.Invalidate();
}

void Path_FreeAll()
{
    for (int32_t i = 0; i < s_pathCount; ++i) {
        delete s_paths[i];
        MEM_FREE(s_pathNames[i]);
    }
    MEM_FREE(s_paths);
    MEM_FREE(s_pathNames);
    Path_InitTable();
}

bool Path_LoadChunk(const WadChunk& chunk)
{
    const WadSpan body = Wad_BodySpan(chunk);
    const WadSpan file = Wad_FileSpan();
    uint32_t count = 0;
    if (chunk.length == 0) return true;
    if (!Wad_ReadCount(chunk, body, 0, 4, count, "path")) return false;
    Path_FreeAll();
    ResizeTable(static_cast<int32_t>(count));
    s_pathCount = static_cast<int32_t>(count);
    std::vector<PathPoint> points;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        body.Read(4 + 4ull * i, at);
        if (at == 0) continue;
        uint32_t nameRef = 0, kind = 0, closed = 0, precision = 0, n = 0;
        if (!file.Read(at, nameRef) || !file.Read(at + 4ull, kind) || !file.Read(at + 8ull, closed) ||
            !file.Read(at + 12ull, precision) || !file.Read(at + 16ull, n))
            return Wad_ChunkError(chunk, "path %u: record at %u is outside the file", i, at);
        if (!file.Has(at + 20ull, 12ull * n))
            return Wad_ChunkError(chunk, "path %u: %u points do not fit in the file", i, n);
        const char* name = nullptr;
        if (!Wad_String(nameRef, name)) return Wad_ChunkError(chunk, "path %u: bad name reference", i);
        points.resize(n);
        for (uint32_t k = 0; k < n; ++k) {
            file.Read(at + 20ull + 12ull * k, points[k].x);
            file.Read(at + 24ull + 12ull * k, points[k].y);
            file.Read(at + 28ull + 12ull * k, points[k].speed);
        }
        // All points and settings first, then one regeneration (a stored
        // precision past the smoothing depths is held at the deepest; held
        // as unsigned, one from 2^31 on is no negative depth).
        CPath* p = new CPath();
        p->Load(kind == 1 ? 1 : 0, closed != 0,
                static_cast<int32_t>(std::min(precision, static_cast<uint32_t>(kPathDeepestPrecision))),
                points.data(), static_cast<int32_t>(n));
        s_paths[i] = p;
        s_pathNames[i] = CopyPathName(name ? name : "");
    }
    s_pathNameIndex.Invalidate();
    return true;
}

void Path_RegisterChunkLoader() { Form_RegisterChunkLoader("PATH", Path_LoadChunk); }

static int32_t AppendNew()
{
    int32_t index = s_pathCount;
    CPath* p = new CPath();
    char name[32];
    snprintf(name, sizeof(name), "__newpath%d", index);
    s_paths[index] = p;
    s_pathNames[index] = CopyPathName(name);
    ++s_pathCount;
    s_pathNameIndex.Invalidate();
    return index;
}

int32_t Path_Add()
{
    if (s_pathCount >= s_pathCapacity) {
        int32_t grown = s_pathCapacity * 3 / 2;
        ResizeTable(grown >= s_pathCount + 1 ? grown : s_pathCount + 1 + 10);
    }
    return AppendNew();
}

bool Path_Exists(int32_t index) { return index >= 0 && index < s_pathCount && s_paths[index] != nullptr; }

CPath* Path_Data(int32_t index) { return Path_Exists(index) ? s_paths[index] : nullptr; }

int32_t Path_Duplicate(int32_t index)
{
    if (!Path_Exists(index)) return -1;
    ResizeTable(s_pathCount + 1);
    int32_t n = AppendNew();
    s_paths[n]->Assign(s_paths[index]);
    return n;
}

bool Path_Assign(int32_t destination, int32_t source)
{
    if (!Path_Exists(source) || destination < 0 || destination >= s_pathCount) return false;
    if (destination == source) {
        ErrorConsole_Output("ERROR: Can not assign a path to itself!\n");
        return false;
    }
    if (s_paths[destination] == nullptr) {
        s_paths[destination] = new CPath();
        s_pathNameIndex.Invalidate();
    }
    s_paths[destination]->Assign(s_paths[source]);
    return true;
}

bool Path_Delete(int32_t index)
{
    if (!Path_Exists(index)) return false;
    delete s_paths[index];
    MEM_FREE(s_pathNames[index]);
    s_paths[index] = nullptr;
    s_pathNames[index] = nullptr;
    s_pathNameIndex.Invalidate();
    return true;
}

const char* Path_GetName(int32_t index)
{
    if (!Path_Exists(index) || s_pathNames[index] == nullptr) return "<undefined>";
    return s_pathNames[index];
}

int32_t Path_FindByName(const char* name)
{
    return s_pathNameIndex.Find(name, [](auto visit) {
        for (int32_t i = 0; i < s_pathCount; ++i)
            if (s_paths[i]) visit(s_pathNames[i], i);
    });
}

int32_t Path_GetCount() { return s_pathCount; }

int32_t Path_CountUsed()
{
    int32_t n = 0;
    for (int32_t i = 0; i < s_pathCount; ++i)
        if (s_paths[i]) ++n;
    return n;
}
