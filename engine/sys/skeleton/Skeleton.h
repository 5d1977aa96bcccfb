// The skeleton layer: skeletal animation data read from a skeleton JSON text
// and an atlas text, a posed skeleton per user, and an animation state that
// plays animations on tracks with mixing and event callbacks.
//
// Atlas text (pages separated by blank lines; a line "key: value" belongs to
// the page or region last named, indentation is not significant):
//   page.png                     a page: its image file name
//   size: 64, 64                 page size (optional; "format", "filter",
//                                "repeat", "pma" are accepted and ignored)
//   head                         a region of the page above
//     rotate: false|true|90      stored turned by 90 degrees in the page
//     xy: 2, 2  size: 16, 16     place and size in the page (or "bounds: x, y, w, h")
//     orig: 16, 16  offset: 0, 0 untrimmed size and trim offset (or "offsets: x, y, w, h")
//     index: -1                  accepted and ignored
// Every region lies inside its page when the page's size is known.
//
// Skeleton JSON: an object with
//   "bones":  [{"name", "parent" (an earlier bone; all but the first),
//              "length", "x", "y", "rotation", "scaleX", "scaleY",
//              "shearX", "shearY", "transform" ("normal" or "onlyTranslation";
//              the other modes are read as "normal")}]
//   "slots":  [{"name", "bone", "attachment", "color" "rrggbbaa",
//              "dark" "rrggbb", "blend" normal|additive|multiply|screen}]
//   "skins":  [{"name", "attachments": {slot: {name: attachment}}}], or the
//             object form {skinName: {slot: {name: attachment}}}
//             attachment "type": "region" (default; "path", "x", "y",
//             "rotation", "scaleX", "scaleY", "width", "height", "color"),
//             "mesh" ("path", "uvs", "triangles", "vertices", "hull",
//             "color", "width", "height"), "boundingbox" and "clipping"
//             ("vertexCount", "vertices"; clipping: "end" slot). Vertices are
//             x, y pairs, or weighted: per vertex a bone count, then per bone
//             its index, x, y and weight.
//   "events": {name: {"int", "float", "string"}}
//   "animations": {name: {"bones": {bone: {"rotate" [{"time", "angle"}],
//             "translate"/"scale"/"shear" [{"time", "x", "y"}]}},
//             "slots": {slot: {"attachment" [{"time", "name"}],
//             "color" [{"time", "color"}]}}, "events" [{"time", "name",
//             "int", "float", "string"}]}}; a key's "curve" is "stepped",
//             linear when absent, or a bezier [cx1, cy1, cx2, cy2] (also as
//             "curve", "c2", "c3", "c4").
// Every name a part refers to must exist and every count and index must fit;
//   "ik":     [{"name", "order", "bones" (one bone, or a bone and its child),
//             "target", "mix", "bendPositive", "compress", "stretch"}]; a
//             chain of two bones ignores compress and stretch
//   animations also take "drawOrder" [{"time", "offsets" [{"slot",
//             "offset"}]}], "ik" {constraint: [{"time", "mix",
//             "bendPositive"}]} and "deform" {skin: {slot: {attachment:
//             [{"time", "offset", "vertices"}]}}} (or the same keys as
//             "attachments" {skin: {slot: {attachment: {"deform": [...]}}}});
//             deform vertices are offsets from the setup vertices (per bone
//             weight for weighted meshes).
// Every name the text refers to must exist and every count and index must fit,
// and the draw-order and deform keys (kept whole: a slot per slot, an offset
// per vertex coordinate) hold no more than 2^24 values in all; the reader
// refuses the text otherwise with an error text. Transform and
// path constraints, IK softness, physics and linked meshes are not read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------- atlas
struct SkelAtlas;
struct SkelAtlasPage {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    void* rendererObject = nullptr;  // set by the page hook
};
struct SkelAtlasRegion {
    std::string name;
    int32_t page = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;  // unrotated size
    int32_t originalWidth = 0, originalHeight = 0, offsetX = 0, offsetY = 0;
    bool rotate = false;
    float u = 0, v = 0, u2 = 0, v2 = 0;
};
struct SkelAtlas {
    std::vector<SkelAtlasPage> pages;
    std::vector<SkelAtlasRegion> regions;
    std::string directory;
    void* rendererObject = nullptr;  // given by the caller (e.g. a load request)
};

// Called once per page while a text is read (path = directory + page name)
// and once per page when the atlas is freed. Empty hooks do nothing.
using SkelPageCreateHook = void (*)(SkelAtlas* atlas, SkelAtlasPage* page, const char* path);
using SkelPageDisposeHook = void (*)(SkelAtlas* atlas, SkelAtlasPage* page);
// Called by sprites/Sprite_Skeleton.cpp (CSkeletonSprite::Build, CSkeletonSprite::Free).
void SkelAtlas_SetHooks(SkelPageCreateHook create, SkelPageDisposeHook dispose);

// Null with error text on a malformed text.
SkelAtlas* SkelAtlas_Read(const char* text, size_t length, const char* directory,
                          void* rendererObject, std::string* error);
// A one-page atlas made by hand with one region covering the page (custom attachments).
SkelAtlas* SkelAtlas_MakeSingle(const char* pageName, int32_t width, int32_t height,
                                void* pageRendererObject);
void SkelAtlas_Free(SkelAtlas* atlas);
const SkelAtlasRegion* SkelAtlas_FindRegion(const SkelAtlas* atlas, const char* name);

// ---------------------------------------------------------------- data
enum SkelAttachmentType : uint8_t { SKEL_REGION, SKEL_MESH, SKEL_BOUNDINGBOX, SKEL_CLIPPING };
enum SkelBlend : uint8_t { SKEL_BLEND_NORMAL, SKEL_BLEND_ADDITIVE, SKEL_BLEND_MULTIPLY, SKEL_BLEND_SCREEN };

struct SkelColor {
    float r = 1, g = 1, b = 1, a = 1;
};

struct SkelAttachment {
    SkelAttachmentType type = SKEL_REGION;
    std::string name;
    std::string path;
    SkelColor color;
    const SkelAtlasRegion* region = nullptr;  // region and mesh
    const SkelAtlas* atlas = nullptr;
    // region: placement and the four corner offsets in bone space (computed)
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    float offset[8] = {};
    float uvs[8] = {};
    // mesh, bounding box, clipping: vertices as read (see the format above)
    int32_t worldVerticesLength = 0;  // 2 x vertex count
    std::vector<int32_t> bones;       // empty: unweighted
    std::vector<float> vertices;
    std::vector<float> regionUVs, meshUVs;  // mesh
    std::vector<uint16_t> triangles;        // mesh
    int32_t hullLength = 0;
    int32_t endSlot = -1;  // clipping
};

struct SkelSkinEntry {
    int32_t slot;
    std::string name;
    SkelAttachment* attachment;
};
struct SkelSkin {
    std::string name;
    std::vector<SkelSkinEntry> entries;
    bool ownsAttachments = true;
};

struct SkelBoneData {
    int32_t index = 0;
    std::string name;
    int32_t parent = -1;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    bool onlyTranslation = false;
};
struct SkelSlotData {
    int32_t index = 0;
    std::string name;
    int32_t bone = 0;
    std::string attachmentName;  // empty: none
    SkelColor color;
    bool hasDark = false;
    SkelColor dark{0, 0, 0, 1};
    SkelBlend blend = SKEL_BLEND_NORMAL;
};
struct SkelEventData {
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

enum SkelTimelineType : uint8_t {
    SKEL_TL_ROTATE, SKEL_TL_TRANSLATE, SKEL_TL_SCALE, SKEL_TL_SHEAR, SKEL_TL_ATTACHMENT,
    SKEL_TL_COLOR, SKEL_TL_EVENT, SKEL_TL_DRAWORDER, SKEL_TL_DEFORM, SKEL_TL_IK
};
struct SkelKey {
    float time = 0;
    float v[4] = {};   // angle; x, y; r, g, b, a; IK mix, bend direction (1 or -1)
    uint8_t curve = 0; // 0 linear, 1 stepped, 2 bezier
    float bezier[4] = {};
    std::string name;  // attachment name (empty: none)
    int32_t event = -1;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    std::vector<int32_t> drawOrder;  // slot indices in drawing order; empty: the setup order
    std::vector<float> deform;       // vertex offsets; empty: none
};
struct SkelTimeline {
    SkelTimelineType type;
    int32_t target = 0;  // bone, slot or IK constraint index
    const SkelAttachment* attachment = nullptr;  // deform: the attachment whose vertices move
    std::vector<SkelKey> keys;  // times ascending
};
struct SkelAnimation {
    std::string name;
    float duration = 0;
    std::vector<SkelTimeline> timelines;
};

struct SkelIkData {
    std::string name;
    int32_t order = 0;
    std::vector<int32_t> bones;  // one bone, or a bone and its child
    int32_t target = 0;
    float mix = 1;
    int32_t bend = 1;  // 1 bends positive, -1 negative
    bool compress = false, stretch = false;
};

struct SkelData {
    std::vector<SkelBoneData> bones;
    std::vector<SkelSlotData> slots;
    std::vector<SkelSkin*> skins;
    SkelSkin* defaultSkin = nullptr;
    std::vector<SkelEventData> events;
    std::vector<SkelAnimation> animations;
    std::vector<SkelIkData> ik;  // in the order they apply
    float width = 0, height = 0;
    // Distinct for every data read, so that objects made from one (skins of
    // attachments) can tell it from a later one at the same address.
    uint64_t serial = 0;
};

// Reads skeleton data from a JSON text, binding attachments to the atlas's
// regions. Null with error text on a malformed or inconsistent text.
SkelData* SkelData_Read(const SkelAtlas* atlas, const char* json, size_t length, std::string* error);
void SkelData_Free(SkelData* data);
int32_t SkelData_FindBone(const SkelData* data, const char* name);
int32_t SkelData_FindSlot(const SkelData* data, const char* name);
SkelSkin* SkelData_FindSkin(const SkelData* data, const char* name);
const SkelAnimation* SkelData_FindAnimation(const SkelData* data, const char* name);

// Skins made at run time (own no attachments unless ownsAttachments is set).
SkelSkin* SkelSkin_Create(const char* name);
void SkelSkin_Free(SkelSkin* skin);
void SkelSkin_SetAttachment(SkelSkin* skin, int32_t slot, const char* name, SkelAttachment* attachment);
SkelAttachment* SkelSkin_GetAttachment(const SkelSkin* skin, int32_t slot, const char* name);
// Floats a deform of the vertex attachment holds: an x, y offset per vertex
// (per bone weight when weighted).
size_t SkelAttachment_DeformLength(const SkelAttachment* attachment);
void SkelSkin_AddSkin(SkelSkin* skin, const SkelSkin* other);
// A region attachment over a region of an atlas (custom attachments).
SkelAttachment* SkelAttachment_MakeRegion(const SkelAtlas* atlas, const char* name, const char* path);
void SkelAttachment_Free(SkelAttachment* attachment);
// Recomputes a region attachment's corner offsets and texture coordinates
// after its placement, size or region changed.
void SkelAttachment_UpdateOffset(SkelAttachment* attachment);

// ---------------------------------------------------------------- pose
struct SkelBone {
    const SkelBoneData* data;
    int32_t parent;
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
    float arotation, ascaleX;  // rotation and x scale as applied (after IK)
    float a, b, c, d, worldX, worldY;
};
struct SkelSlot {
    const SkelSlotData* data;
    int32_t bone;
    SkelColor color, dark;
    SkelAttachment* attachment;
    // Vertex offsets of deformFor, used while it is the slot's attachment.
    std::vector<float> deform;
    const SkelAttachment* deformFor = nullptr;
};
struct SkelIk {
    const SkelIkData* data;
    float mix;
    int32_t bend;
};
struct Skel {
    const SkelData* data;
    std::vector<SkelBone> bones;
    std::vector<SkelSlot> slots;
    std::vector<int32_t> drawOrder;
    std::vector<SkelIk> ik;
    SkelSkin* skin = nullptr;
    SkelColor color;
    float x = 0, y = 0, scaleX = 1, scaleY = 1;
};

// Bones' y axis pointing down (screen space) for every later world transform.
void Skel_SetYDown(bool yDown);
bool Skel_GetYDown();
Skel* Skel_Create(const SkelData* data);
void Skel_Free(Skel* skeleton);
// Bones and IK constraints to their setup values; slots to their setup
// colours, attachments and drawing order, without deforms.
void Skel_SetBonesToSetupPose(Skel* skeleton);
void Skel_SetSlotsToSetupPose(Skel* skeleton);
// Null skin: only the default skin. Attachments of the old skin are swapped for the new one's.
void Skel_SetSkin(Skel* skeleton, SkelSkin* skin);
bool Skel_SetSkinByName(Skel* skeleton, const char* name);
SkelAttachment* Skel_GetAttachment(const Skel* skeleton, int32_t slot, const char* name);
int32_t Skel_FindBone(const Skel* skeleton, const char* name);
int32_t Skel_FindSlot(const Skel* skeleton, const char* name);
// World transforms from the local poses, then the IK constraints in order
// (each turns its bones toward its target by its mix; the bones under them
// follow).
void Skel_UpdateWorldTransform(Skel* skeleton);
float SkelBone_WorldRotationX(const SkelBone& bone);
float SkelBone_WorldRotationY(const SkelBone& bone);
float SkelBone_WorldScaleX(const SkelBone& bone);
float SkelBone_WorldScaleY(const SkelBone& bone);
void SkelBone_WorldToLocal(const SkelBone& bone, float worldX, float worldY, float* localX, float* localY);
// A world point in the frame the bone's local position is taken in: its
// parent's, or for a bone without one the skeleton's place and scale. False
// (nothing written) when that frame is singular.
bool Skel_WorldToParent(const Skel* skeleton, const SkelBone& bone, float worldX, float worldY, float* localX,
                        float* localY);
// World coordinates of an attachment's vertices (region: 4, others: their
// vertex count) written at out[offset], out[offset + stride], ...
void Skel_ComputeWorldVertices(const Skel* skeleton, const SkelSlot& slot, const SkelAttachment* attachment,
                               float* out, int32_t offset, int32_t stride);

// ---------------------------------------------------------------- bounds
struct SkelBounds {
    std::vector<std::vector<float>> polygons;
    std::vector<const SkelAttachment*> boxes;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};
void SkelBounds_Update(SkelBounds* bounds, const Skel* skeleton);
// The first polygon containing the point, or -1.
int32_t SkelBounds_ContainsPoint(const SkelBounds* bounds, float x, float y);
// The first polygon whose edges the segment crosses or touches, or -1 (a
// segment wholly inside a polygon touches none).
int32_t SkelBounds_IntersectsSegment(const SkelBounds* bounds, float x1, float y1, float x2, float y2);

// ---------------------------------------------------------------- clipping
struct SkelClipping {
    const SkelAttachment* clip = nullptr;
    int32_t endSlot = -1;
    std::vector<float> polygon;  // world coordinates of the clipping attachment
    // Convex pieces of the polygon that together cover it (the polygon itself
    // when it is convex), each clipped against in turn.
    std::vector<std::vector<float>> pieces;
    std::vector<float> vertices, uvs;
    // 32-bit: a big mesh clipped triangle by triangle gives more vertices
    // than 16-bit indices reach.
    std::vector<uint32_t> triangles;
};
void SkelClipping_Start(SkelClipping* clipping, const Skel* skeleton, const SkelSlot& slot,
                        const SkelAttachment* clip);
void SkelClipping_EndForSlot(SkelClipping* clipping, int32_t slotIndex);
void SkelClipping_End(SkelClipping* clipping);
bool SkelClipping_IsClipping(const SkelClipping* clipping);
// Clips triangles (positions and texture coordinates in pairs) against the
// clipping polygon, convex or not; the result is in vertices, uvs and
// triangles. Splitting a concave polygon into convex pieces takes up to the
// cube of its point count at every draw: one of more points than this is
// clipped against as if it were convex (only its convex core is kept).
constexpr int32_t SKEL_CLIP_MAX_SPLIT = 256;
void SkelClipping_ClipTriangles(SkelClipping* clipping, const float* vertices, int32_t vertexCount,
                                const uint16_t* triangles, int32_t triangleIndexCount, const float* uvs);

// ---------------------------------------------------------------- animation
// Poses the skeleton at a time of an animation, mixing each keyed property
// toward its value by alpha (1: replace). Fired events are appended.
struct SkelEvent {
    const SkelEventData* data;
    float time;
    int32_t intValue;
    float floatValue;
    std::string stringValue;
};
void SkelAnimation_Apply(const SkelAnimation* animation, Skel* skeleton, float lastTime, float time, bool loop,
                         std::vector<SkelEvent>* events, float alpha);

struct SkelStateData {
    const SkelData* data;
    float defaultMix = 0;
    struct Mix {
        const SkelAnimation* from;
        const SkelAnimation* to;
        float duration;
    };
    std::vector<Mix> mixes;
};
SkelStateData* SkelStateData_Create(const SkelData* data);
void SkelStateData_Free(SkelStateData* stateData);
bool SkelStateData_SetMixByName(SkelStateData* stateData, const char* from, const char* to, float duration);
float SkelStateData_GetMix(const SkelStateData* stateData, const SkelAnimation* from, const SkelAnimation* to);

enum SkelEventType : uint8_t {
    SKEL_EVENT_START, SKEL_EVENT_INTERRUPT, SKEL_EVENT_END, SKEL_EVENT_COMPLETE, SKEL_EVENT_DISPOSE,
    SKEL_EVENT_EVENT
};
struct SkelTrackEntry {
    const SkelAnimation* animation = nullptr;  // null: the empty animation
    int32_t trackIndex = 0;
    bool loop = false;
    float trackTime = 0, lastTrackTime = -1, timeScale = 1;
    float mixTime = 0, mixDuration = 0;
    SkelTrackEntry* mixingFrom = nullptr;
    void* userData = nullptr;
    // Unique within its state: an entry made where a freed one stood is not taken for it.
    uint64_t serial = 0;
};
struct SkelState;
using SkelStateListener = void (*)(SkelState* state, SkelEventType type, SkelTrackEntry* entry,
                                   const SkelEvent* event);
// Tracks a state holds at most: indices 0 .. SKEL_MAX_TRACK.
constexpr int32_t SKEL_MAX_TRACK = 1000;
struct SkelState {
    SkelStateData* data;
    std::vector<SkelTrackEntry*> tracks;
    float timeScale = 1;
    SkelStateListener listener = nullptr;
    void* userData = nullptr;
    uint64_t entriesMade = 0;  // the last entry's serial
};
SkelState* SkelState_Create(SkelStateData* data);
void SkelState_Free(SkelState* state);
// Starts an animation on a track, mixing from the one playing there. Null
// when the track index is outside 0 .. SKEL_MAX_TRACK or the animation is missing.
SkelTrackEntry* SkelState_SetAnimation(SkelState* state, int32_t track, const SkelAnimation* animation, bool loop);
SkelTrackEntry* SkelState_SetAnimationByName(SkelState* state, int32_t track, const char* name, bool loop);
// The empty animation: the track's animation fades back to the setup pose over mixDuration.
SkelTrackEntry* SkelState_SetEmptyAnimation(SkelState* state, int32_t track, float mixDuration);
void SkelState_ClearTrack(SkelState* state, int32_t track);
SkelTrackEntry* SkelState_GetCurrent(const SkelState* state, int32_t track);
// Advances every track by delta seconds, firing key events, completions and
// the end of finished mixes.
void SkelState_Update(SkelState* state, float delta);
// Poses the skeleton from the tracks (lower tracks first).
void SkelState_Apply(SkelState* state, Skel* skeleton);
// The time within the entry's animation (wrapped when looping).
float SkelTrackEntry_AnimationTime(const SkelTrackEntry* entry);
