// Path assets: control points as given, the polyline generated from them
// (straight or smoothed, open or closed), its length, and sampling at a
// fraction of that length. The path table holds them by index; indices never
// move (deleting empties the slot).
#pragma once

#include <cstdint>

struct WadChunk;

struct PathPoint {
    float x, y, speed;  // speed: percent of the path speed (100 = unchanged)
};
struct PathGenPoint {
    float x, y, speed, distance;  // distance from the first generated point
};

class CPath {
public:
    CPath() = default;
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    int32_t AddPoint(float x, float y, float speed);
    void InsertPoint(int32_t n, float x, float y, float speed);
    void ChangePoint(int32_t n, float x, float y, float speed);
    void DeletePoint(int32_t n);
    void Clear();
    void Append(const CPath* other);
    void Assign(const CPath* other);
    // The transforms of every point: false (and the path kept) when a point
    // would be taken past the float range.
    bool Shift(float dx, float dy);
    bool Rotate(float degrees);
    bool Rescale(float sx, float sy);
    void Mirror();
    void Flip();
    void Reverse();
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    void SetPrecision(int32_t precision);
    // Replaces the settings and the control points, then generates once.
    void Load(int32_t kind, bool closed, int32_t precision, const PathPoint* points, int32_t n);

    PathPoint GetPoint(int32_t n) const;
    int32_t GetNumPoints() const { return m_count; }
    float GetLength() const { return m_length; }
    bool GetClosed() const { return m_closed; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetPrecision() const { return m_precision; }
    void GetPosition(float t, float* x, float* y, float* speed) const;
    float GetXAt(float t) const;
    float GetYAt(float t) const;
    float GetSpeedAt(float t) const;
    int32_t GetGeneratedCount() const { return m_genCount; }
    const PathGenPoint* GetGenerated() const { return m_gen; }

    // Rebuilds the polyline from the control points.
    void Generate();

private:
    template <typename F>
    bool TransformPoints(F&& f);
    template <typename F>
    bool TransformAboutCentre(F&& f);
    void AddGenerated(float x, float y, float speed);
    // Adds a generated point with its distance from the first.
    void AddMeasured(float x, float y, float speed);
    // The polyline of a straight path after a point was added at its end.
    void ExtendStraight();
    void Subdivide(PathPoint s, PathPoint c, PathPoint e, int32_t depth);

    int32_t m_capacity = 0;
    PathPoint* m_points = nullptr;
    int32_t m_genCapacity = 0;
    PathGenPoint* m_gen = nullptr;
    int32_t m_count = 0;
    int32_t m_kind = 0;
    bool m_closed = true;
    int32_t m_precision = 4;
    float m_length = 0;
    int32_t m_genCount = 0;
};

void Path_InitTable();
bool Path_LoadChunk(const WadChunk& chunk);
void Path_RegisterChunkLoader();
int32_t Path_Add();
int32_t Path_Duplicate(int32_t index);
bool Path_Assign(int32_t destination, int32_t source);
bool Path_Delete(int32_t index);
bool Path_Exists(int32_t index);
CPath* Path_Data(int32_t index);
const char* Path_GetName(int32_t index);
int32_t Path_FindByName(const char* name);
int32_t Path_GetCount();
int32_t Path_CountUsed();
void Path_FreeAll();
