// Skeleton data look-ups, skins, the posed skeleton (world transforms and
// world vertices), bounding-box polygons and triangle clipping.
#include "sys/skeleton/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace {

// Shared by every skeleton. Skel_RootMatrix reads it, so a change reaches a skeleton's bones at
// its next Skel_UpdateWorldTransform, while Skel_WorldToParent sees it at once for bones without a
// parent.
bool g_SkelYDown = false;

// Multiplying turns degrees into radians; dividing by it, as the atan2 callers do, turns radians
// back into degrees.
constexpr float SKEL_DEG = float(M_PI) / 180.0f;

}  // namespace

// ---------------------------------------------------------------- data and skins

void SkelData_Free(SkelData* data)
{
    // The skins are held by raw pointer and need their own free before the data goes. Skeletons
    // keep pointers into the data's bones, slots and constraints, so they must not be used after
    // this.
    if (!data) return;
    for (SkelSkin* skin : data->skins) SkelSkin_Free(skin);
    delete data;
}

// Scans in order, so the first of two equal names wins. The result is the index stored in the bone
// data, or -1 for a null argument or an unknown name.
int32_t SkelData_FindBone(const SkelData* data, const char* name)
{
    if (!data || !name) return -1;
    for (const SkelBoneData& b : data->bones)
        if (b.name == name) return b.index;
    return -1;
}

int32_t SkelData_FindSlot(const SkelData* data, const char* name)
{
    if (!data || !name) return -1;
    for (const SkelSlotData& s : data->slots)
        if (s.name == name) return s.index;
    return -1;
}

SkelSkin* SkelData_FindSkin(const SkelData* data, const char* name)
{
    if (!data || !name) return nullptr;
    for (SkelSkin* s : data->skins)
        if (s->name == name) return s;
    return nullptr;
}

// The pointer leads into data->animations, so it holds only while that vector is neither resized
// nor freed. Mix durations are matched by this address, not by name.
const SkelAnimation* SkelData_FindAnimation(const SkelData* data, const char* name)
{
    if (!data || !name) return nullptr;
    for (const SkelAnimation& a : data->animations)
        if (a.name == name) return &a;
    return nullptr;
}

// A skin made here only borrows its attachments, which is what lets SkelSkin_AddSkin fill it from
// other skins.
SkelSkin* SkelSkin_Create(const char* name)
{
    auto* skin = new SkelSkin;
    skin->name = name ? name : "";
    skin->ownsAttachments = false;
    return skin;
}

void SkelSkin_Free(SkelSkin* skin)
{
    if (!skin) return;
    // A borrowing skin leaves its attachments alone, since another skin or the caller still frees
    // them.
    if (skin->ownsAttachments)
        for (SkelSkinEntry& e : skin->entries) SkelAttachment_Free(e.attachment);
    delete skin;
}

// Keeps one entry per slot and name: a match is replaced in place, otherwise an entry is added. A
// null attachment is stored as it is; Skel_GetAttachment then falls through to the default skin
// for that name.
void SkelSkin_SetAttachment(SkelSkin* skin, int32_t slot, const char* name, SkelAttachment* attachment)
{
    if (!skin || !name) return;
    for (SkelSkinEntry& e : skin->entries) {
        if (e.slot == slot && e.name == name) {
            // An owning skin frees what it replaces, but not when the same pointer is set again,
            // or the entry would be left holding a deleted attachment.
            if (skin->ownsAttachments && e.attachment != attachment) SkelAttachment_Free(e.attachment);
            e.attachment = attachment;
            return;
        }
    }
    skin->entries.push_back(SkelSkinEntry{slot, name, attachment});
}

SkelAttachment* SkelSkin_GetAttachment(const SkelSkin* skin, int32_t slot, const char* name)
{
    if (!skin || !name) return nullptr;
    for (const SkelSkinEntry& e : skin->entries)
        if (e.slot == slot && e.name == name) return e.attachment;
    return nullptr;
}

// Number of floats a deform needs. Without weights it is one x, y pair per vertex. With weights
// each influence takes three floats (x, y, weight) and gets its own pair: 4 vertices with 2
// influences each make 24 floats, so 24 / 3 * 2 = 16, while worldVerticesLength is 8.
size_t SkelAttachment_DeformLength(const SkelAttachment* a)
{
    return a->bones.empty() ? size_t(a->worldVerticesLength) : a->vertices.size() / 3 * 2;
}

void SkelSkin_AddSkin(SkelSkin* skin, const SkelSkin* other)
{
    // An owning skin is refused: it would later free attachments that still belong to the other
    // skin. Where both have the same slot and name, the other skin's attachment wins.
    if (!skin || !other || skin->ownsAttachments) return;
    for (const SkelSkinEntry& e : other->entries) SkelSkin_SetAttachment(skin, e.slot, e.name.c_str(), e.attachment);
}

// Builds a region attachment straight from an atlas. The result is a new object the caller must
// hand to SkelAttachment_Free or to a skin that owns its attachments; it is null when the region
// is missing or has no size.
SkelAttachment* SkelAttachment_MakeRegion(const SkelAtlas* atlas, const char* name, const char* path)
{
    const SkelAtlasRegion* region = SkelAtlas_FindRegion(atlas, path);
    if (!region || region->originalWidth <= 0 || region->originalHeight <= 0) return nullptr;
    auto* a = new SkelAttachment;
    a->type = SKEL_REGION;
    a->name = name ? name : "";
    a->path = path;
    a->region = region;
    a->atlas = atlas;
    // Width and height are the untrimmed image size, while the corners below cover only the packed
    // part. An original of 100 x 60 with offset 10, 5 and packed size 80 x 50 gives corners from
    // -40, -25 to 40, 25.
    a->width = float(region->originalWidth);
    a->height = float(region->originalHeight);
    a->worldVerticesLength = 8;
    // Same corner layout as read attachments: centred on the bone.
    float x0 = -a->width / 2 + float(region->offsetX), y0 = -a->height / 2 + float(region->offsetY);
    float x1 = x0 + float(region->width), y1 = y0 + float(region->height);
    // The corners and the texture coordinates share one order: x0 y0, x0 y1, x1 y1, x1 y0. The low
    // y edge pairs with v2, so changing one array without the other turns the image.
    float off[8] = {x0, y0, x0, y1, x1, y1, x1, y0};
    float uv[8] = {region->u, region->v2, region->u, region->v, region->u2, region->v, region->u2, region->v2};
    memcpy(a->offset, off, sizeof off);
    memcpy(a->uvs, uv, sizeof uv);
    return a;
}

void SkelAttachment_Free(SkelAttachment* attachment)
{
    delete attachment;
}

// ---------------------------------------------------------------- skeleton

void Skel_SetYDown(bool yDown)
{
    g_SkelYDown = yDown;
}

bool Skel_GetYDown()
{
    return g_SkelYDown;
}

// The skeleton borrows the data: its bones, slots and constraints point at elements of the data's
// vectors, which must outlive it and must not be resized meanwhile.
Skel* Skel_Create(const SkelData* data)
{
    if (!data) return nullptr;
    auto* s = new Skel;
    s->data = data;
    s->bones.resize(data->bones.size());
    for (size_t i = 0; i < data->bones.size(); ++i) {
        s->bones[i].data = &data->bones[i];
        s->bones[i].parent = data->bones[i].parent;
    }
    s->slots.resize(data->slots.size());
    for (size_t i = 0; i < data->slots.size(); ++i) {
        s->slots[i].data = &data->slots[i];
        s->slots[i].bone = data->slots[i].bone;
    }
    s->ik.resize(data->ik.size());
    for (size_t i = 0; i < data->ik.size(); ++i) s->ik[i].data = &data->ik[i];
    Skel_SetBonesToSetupPose(s);
    Skel_SetSlotsToSetupPose(s);
    // Fills the world matrices, so that vertices and bounds can be computed right after creation.
    Skel_UpdateWorldTransform(s);
    return s;
}

void Skel_Free(Skel* skeleton)
{
    delete skeleton;
}

// Resets only the local values. The world matrices keep the old pose until
// Skel_UpdateWorldTransform runs.
void Skel_SetBonesToSetupPose(Skel* skeleton)
{
    for (SkelBone& b : skeleton->bones) {
        const SkelBoneData& d = *b.data;
        b.x = d.x, b.y = d.y, b.rotation = d.rotation, b.scaleX = d.scaleX, b.scaleY = d.scaleY;
        b.shearX = d.shearX, b.shearY = d.shearY;
    }
    // Animations also change the constraints' mix and bend side, so these belong to the pose that
    // is restored.
    for (SkelIk& ik : skeleton->ik) ik.mix = ik.data->mix, ik.bend = ik.data->bend;
}

// Restores drawing order, colours, deforms and attachments. Attachments are looked up through the
// skeleton's present skin first, so the result depends on the skin set at the time.
void Skel_SetSlotsToSetupPose(Skel* skeleton)
{
    skeleton->drawOrder.resize(skeleton->slots.size());
    for (size_t i = 0; i < skeleton->slots.size(); ++i) {
        SkelSlot& s = skeleton->slots[i];
        skeleton->drawOrder[i] = int32_t(i);
        s.color = s.data->color;
        s.dark = s.data->dark;
        s.deform.clear();
        // Cleared together with the deform, so no offsets remain tied to an attachment the slot
        // may no longer show.
        s.deformFor = nullptr;
        s.attachment = s.data->attachmentName.empty()
                           ? nullptr
                           : Skel_GetAttachment(skeleton, int32_t(i), s.data->attachmentName.c_str());
    }
}

void Skel_SetSkin(Skel* skeleton, SkelSkin* skin)
{
    // Setting the present skin again changes nothing. A null skin only drops the pointer below;
    // slots keep showing the attachments they have.
    if (!skeleton || skin == skeleton->skin) return;
    if (skin) {
        for (size_t i = 0; i < skeleton->slots.size(); ++i) {
            SkelSlot& s = skeleton->slots[i];
            if (skeleton->skin) {
                // Attachments of the old skin are swapped for the new one's of the same name.
                for (const SkelSkinEntry& e : skeleton->skin->entries) {
                    // A slot stores only a pointer, so the name it goes by is recovered from the
                    // old skin's entry for the same slot and pointer. A slot showing something
                    // from elsewhere, such as the default skin, matches no entry here and stays as
                    // it is.
                    if (e.slot != int32_t(i) || e.attachment != s.attachment) continue;
                    SkelAttachment* a = SkelSkin_GetAttachment(skin, int32_t(i), e.name.c_str());
                    // When the new skin has nothing under that name, the slot keeps the old
                    // attachment.
                    if (a) s.attachment = a;
                    break;
                }
            } else if (!s.data->attachmentName.empty()) {
                // With no skin before, the setup attachment's name is looked up in the new skin,
                // and a hit replaces whatever the slot shows now.
                SkelAttachment* a = SkelSkin_GetAttachment(skin, int32_t(i), s.data->attachmentName.c_str());
                if (a) s.attachment = a;
            }
        }
    }
    skeleton->skin = skin;
}

// False means the name is unknown and the old skin stays; naming the skin already in use returns
// true and changes nothing.
bool Skel_SetSkinByName(Skel* skeleton, const char* name)
{
    SkelSkin* skin = SkelData_FindSkin(skeleton->data, name);
    if (!skin) return false;
    Skel_SetSkin(skeleton, skin);
    return true;
}

SkelAttachment* Skel_GetAttachment(const Skel* skeleton, int32_t slot, const char* name)
{
    // The present skin overrides the default one name by name. With no skin set the first look-up
    // yields null and only the default skin counts.
    if (SkelAttachment* a = SkelSkin_GetAttachment(skeleton->skin, slot, name)) return a;
    return SkelSkin_GetAttachment(skeleton->data->defaultSkin, slot, name);
}

int32_t Skel_FindBone(const Skel* skeleton, const char* name)
{
    return SkelData_FindBone(skeleton->data, name);
}

int32_t Skel_FindSlot(const Skel* skeleton, const char* name)
{
    return SkelData_FindSlot(skeleton->data, name);
}

namespace {

// The matrix bones without a parent hang on: the skeleton's place and scale.
void Skel_RootMatrix(const Skel* s, float m[6])
{
    // Facing down negates the y scale but not the skeleton's own position: at y = 100 with scale
    // 1, a root bone at local y = 10 lands at 100 - 10 = 90.
    m[0] = s->scaleX, m[1] = 0, m[2] = 0, m[3] = g_SkelYDown ? -s->scaleY : s->scaleY;
    m[4] = s->x, m[5] = s->y;
}

// The world matrix a bone's local pose is taken in: its parent's (a, b, c, d,
// x, y), or the root matrix.
void Skel_ParentMatrix(const Skel* s, const SkelBone& b, float m[6])
{
    if (b.parent < 0) return Skel_RootMatrix(s, m);
    // Reads the parent's matrix as it stands, so the parent has to be updated before any child
    // that uses it.
    const SkelBone& p = s->bones[size_t(b.parent)];
    m[0] = p.a, m[1] = p.b, m[2] = p.c, m[3] = p.d, m[4] = p.worldX, m[5] = p.worldY;
}

// Builds the bone's local matrix and multiplies it by the parent's. Rotation and x scale come from
// the applied values, which constraints may have changed; the rest comes straight from the local
// pose.
void SkelBone_UpdateWorld(Skel* s, SkelBone& b)
{
    // The columns are the bone's axes: (la, lc) is the x axis and (lb, ld) the y axis, a further
    // 90 degrees round. A rotation of 90 with scale 1 gives la 0, lc 1, lb -1, ld 0.
    float la = std::cos((b.arotation + b.shearX) * SKEL_DEG) * b.ascaleX;
    float lb = std::cos((b.arotation + 90 + b.shearY) * SKEL_DEG) * b.scaleY;
    float lc = std::sin((b.arotation + b.shearX) * SKEL_DEG) * b.ascaleX;
    float ld = std::sin((b.arotation + 90 + b.shearY) * SKEL_DEG) * b.scaleY;
    float p[6];
    Skel_ParentMatrix(s, b, p);
    // The position goes through the parent's matrix even for bones that take only translation from
    // it.
    b.worldX = p[0] * b.x + p[1] * b.y + p[4];
    b.worldY = p[2] * b.x + p[3] * b.y + p[5];
    if (b.data->onlyTranslation) {
        float r[6];
        Skel_RootMatrix(s, r);
        // Such a bone ignores its parents' rotation and scale but keeps the skeleton's scale and y
        // direction. The root matrix has zeros off its diagonal, so these products are the full
        // matrix product.
        b.a = la * r[0], b.b = lb * r[0], b.c = lc * r[3], b.d = ld * r[3];
    } else {
        b.a = p[0] * la + p[1] * lc;
        b.b = p[0] * lb + p[1] * ld;
        b.c = p[2] * la + p[3] * lc;
        b.d = p[2] * lb + p[3] * ld;
    }
}

// A bone and every bone under it (the data keeps parents first).
void Skel_UpdateSubtree(Skel* s, int32_t root)
{
    // Because parents come first, one forward pass is enough: by the time a bone is reached, its
    // parent is already marked or never will be. The applied values are not reset, so what earlier
    // constraints did inside the subtree survives.
    std::vector<char> moved(s->bones.size(), 0);
    moved[size_t(root)] = 1;
    SkelBone_UpdateWorld(s, s->bones[size_t(root)]);
    for (size_t j = size_t(root) + 1; j < s->bones.size(); ++j) {
        SkelBone& b = s->bones[j];
        if (b.parent < 0 || !moved[size_t(b.parent)]) continue;
        moved[j] = 1;
        SkelBone_UpdateWorld(s, b);
    }
}

// A world point in the local space of matrix m; false when m is singular.
bool Skel_ToLocal(const float m[6], float wx, float wy, float* lx, float* ly)
{
    float det = m[0] * m[3] - m[1] * m[2];
    // The outputs are left unwritten here, so callers have to test the result before using them.
    if (std::fabs(det) < 1e-12f) return false;
    float x = wx - m[4], y = wy - m[5];
    *lx = (x * m[3] - y * m[1]) / det;
    *ly = (y * m[0] - x * m[2]) / det;
    return true;
}

float Skel_Wrap180(float degrees)
{
    // Takes off the nearest number of whole turns: 270 becomes -90 and -340 becomes 20. Used on
    // differences between angles, it gives the shorter way round.
    return degrees - 360.0f * std::round(degrees / 360.0f);
}

// Turns one bone so that its x axis points at (tx, ty), by mix; stretch and
// compress scale its length toward the target's distance.
void SkelIk_One(Skel* s, SkelBone& b, float tx, float ty, float mix, bool compress, bool stretch)
{
    float p[6], lx, ly;
    // The target is brought into the parent's space, because the bone's x, y and applied rotation
    // are measured there.
    Skel_ParentMatrix(s, b, p);
    // A parent squashed flat has no inverse; the bone then keeps its rotation.
    if (!Skel_ToLocal(p, tx, ty, &lx, &ly)) return;
    float dx = lx - b.x, dy = ly - b.y;
    // A target exactly on the joint gives no direction to turn to.
    if (dx == 0 && dy == 0) return;
    // The x axis lies at rotation plus shearX, so the shear is taken off: a target at 45 degrees
    // with shearX 10 asks for a rotation of 35.
    float want = std::atan2(dy, dx) / SKEL_DEG - b.shearX;
    // Wrapping the difference keeps the turn short. From 170 toward -170 the difference is -340,
    // which wraps to 20; at mix 0.5 the bone ends at 180 and does not swing back through 0.
    b.arotation += Skel_Wrap180(want - b.arotation) * mix;
    // The bone's length in its parent's space, including the scale applied so far. Lengths near
    // zero or below are left unscaled, which also avoids dividing by zero.
    float length = b.data->length * b.ascaleX;
    if ((compress || stretch) && length > 0.0001f) {
        float dd = std::sqrt(dx * dx + dy * dy);
        // A length of 100 and a target 150 away give a ratio of 1.5; with stretch on and mix 0.5
        // the scale grows by 1 + 0.5 * 0.5 = 1.25.
        if ((compress && dd < length) || (stretch && dd > length)) b.ascaleX *= 1 + (dd / length - 1) * mix;
    }
}

// A bone and its child bend at the child's joint so that the child's tip
// points at the target; the bend side follows the constraint's direction.
void SkelIk_Two(Skel* s, SkelBone& parent, SkelBone& child, float tx, float ty, float mix, int32_t bend)
{
    float m[6], lx, ly;
    Skel_ParentMatrix(s, parent, m);
    if (!Skel_ToLocal(m, tx, ty, &lx, &ly)) return;
    // The child's offset and tip in the parent's space, turned by the parent's rotation 0.
    float a0 = std::cos(parent.shearX * SKEL_DEG) * parent.ascaleX;
    float b0 = std::cos((90 + parent.shearY) * SKEL_DEG) * parent.scaleY;
    float c0 = std::sin(parent.shearX * SKEL_DEG) * parent.ascaleX;
    float d0 = std::sin((90 + parent.shearY) * SKEL_DEG) * parent.scaleY;
    // Where the child's joint lies from the parent's joint when the parent's rotation is 0. Its
    // length l1 is the first side of the triangle solved below, with the parent's scale and shear
    // included.
    float ox = a0 * child.x + b0 * child.y, oy = c0 * child.x + d0 * child.y;
    float l1 = std::sqrt(ox * ox + oy * oy);
    // The child's tip at its present angle, passed through the same matrix, gives the second side
    // l2 in the same units as l1 and d.
    float tipAngle = (child.arotation + child.shearX) * SKEL_DEG;
    float tipX = std::cos(tipAngle) * child.data->length * child.ascaleX;
    float tipY = std::sin(tipAngle) * child.data->length * child.ascaleX;
    float l2 = std::sqrt((a0 * tipX + b0 * tipY) * (a0 * tipX + b0 * tipY) +
                         (c0 * tipX + d0 * tipY) * (c0 * tipX + d0 * tipY));
    float dx = lx - parent.x, dy = ly - parent.y;
    float d = std::sqrt(dx * dx + dy * dy);
    // With the child on the parent's joint, or the target on it, there is no triangle to solve;
    // the parent stays and only the child is aimed.
    if (l1 > 0.0001f && d > 0.0001f) {
        // Law of cosines for the angle at the parent's joint: sides 3 and 4 with the target 5 away
        // give (9 + 25 - 16) / 30 = 0.6, about 53 degrees. The clamp covers targets out of reach:
        // sides 1 and 1 with distance 3 give 1.5, which becomes 1, an angle of 0 and a straight
        // limb.
        float cosA = std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0f, 1.0f);
        // A mirrored parent bends the other way round in its parent's space.
        float side = float(bend) * (a0 * d0 - b0 * c0 < 0 ? -1.0f : 1.0f);
        // The child's joint belongs this angle to one side of the line to the target; the sign of
        // bend picks the side.
        float toChild = std::atan2(dy, dx) - std::acos(cosA) * side;
        // The offset already points at atan2(oy, ox) when the rotation is 0, so only the remainder
        // is asked of the parent.
        float want = (toChild - std::atan2(oy, ox)) / SKEL_DEG;
        parent.arotation += Skel_Wrap180(want - parent.arotation) * mix;
        // The child aims in the parent's new matrix; the caller then moves the bones under it.
        SkelBone_UpdateWorld(s, parent);
    }
    // Reads the parent's matrix as just rebuilt. Compress and stretch are off here, so a pair of
    // bones only turns and never changes length.
    SkelIk_One(s, child, tx, ty, mix, false, false);
}

}  // namespace

// Recomputes the world matrices from the local pose, then runs the constraints in list order, each
// seeing what the ones before it did. Call it after changing the pose and before reading vertices,
// bounds or bone positions.
void Skel_UpdateWorldTransform(Skel* skeleton)
{
    for (SkelBone& b : skeleton->bones) {
        // Starts again from the local pose on each call. Constraints write only the applied
        // values, so their effect does not pile up from frame to frame.
        b.arotation = b.rotation, b.ascaleX = b.scaleX;
        SkelBone_UpdateWorld(skeleton, b);  // parents come first
    }
    for (const SkelIk& ik : skeleton->ik) {
        const SkelIkData& d = *ik.data;
        if (ik.mix <= 0) continue;
        // The target's position is the one current at this point, including any move by an earlier
        // constraint.
        const SkelBone& target = skeleton->bones[size_t(d.target)];
        SkelBone& first = skeleton->bones[size_t(d.bones[0])];
        if (d.bones.size() == 1) {
            SkelIk_One(skeleton, first, target.worldX, target.worldY, ik.mix, d.compress, d.stretch);
        } else {
            SkelIk_Two(skeleton, first, skeleton->bones[size_t(d.bones[1])], target.worldX, target.worldY, ik.mix,
                       ik.bend);
        }
        // The constraint changed only applied values, so the matrices from the first bone down are
        // rebuilt. For two bones the second is reached through its parent.
        Skel_UpdateSubtree(skeleton, d.bones[0]);
    }
}

// The direction of the bone's x axis in world space, in degrees from -180 to 180. Shear and
// mirroring are part of it, so it need not equal the sum of the rotations up the chain.
float SkelBone_WorldRotationX(const SkelBone& bone)
{
    return std::atan2(bone.c, bone.a) / SKEL_DEG;
}

float SkelBone_WorldRotationY(const SkelBone& bone)
{
    return std::atan2(bone.d, bone.b) / SKEL_DEG;
}

// The length of the x axis in world space. It is never negative, so a mirrored bone shows the same
// value as an unmirrored one.
float SkelBone_WorldScaleX(const SkelBone& bone)
{
    return std::sqrt(bone.a * bone.a + bone.c * bone.c);
}

float SkelBone_WorldScaleY(const SkelBone& bone)
{
    return std::sqrt(bone.b * bone.b + bone.d * bone.d);
}

// Inverts the bone's own matrix, so the result is measured from the bone's joint along its axes.
// Skel_WorldToParent answers in the space of the bone's x and y instead.
void SkelBone_WorldToLocal(const SkelBone& bone, float worldX, float worldY, float* localX, float* localY)
{
    float det = bone.a * bone.d - bone.b * bone.c;
    float x = worldX - bone.worldX, y = worldY - bone.worldY;
    // A matrix squashed flat has no inverse; the caller gets 0, 0 and no other sign of it.
    if (det == 0) {
        *localX = 0, *localY = 0;
        return;
    }
    *localX = (x * bone.d - y * bone.b) / det;
    *localY = (y * bone.a - x * bone.c) / det;
}

// Gives the point in the space where the bone's x and y live, so the result can be stored there to
// put the bone at that world point. On false the outputs are untouched.
bool Skel_WorldToParent(const Skel* skeleton, const SkelBone& bone, float worldX, float worldY, float* localX,
                        float* localY)
{
    float m[6];
    Skel_ParentMatrix(skeleton, bone, m);
    return Skel_ToLocal(m, worldX, worldY, localX, localY);
}

// Writes an x, y pair every stride floats from offset on, so other vertex data can sit between.
// The buffer must reach offset + (count - 1) * stride + 2 floats. World matrices have to be
// current; a null attachment writes nothing.
void Skel_ComputeWorldVertices(const Skel* skeleton, const SkelSlot& slot, const SkelAttachment* attachment,
                               float* out, int32_t offset, int32_t stride)
{
    if (!attachment) return;
    const SkelBone& bone = skeleton->bones[size_t(slot.bone)];
    // A region has four corners and hangs on the slot's bone alone; deforms do not touch it.
    if (attachment->type == SKEL_REGION) {
        for (int i = 0; i < 4; ++i) {
            float x = attachment->offset[i * 2], y = attachment->offset[i * 2 + 1];
            out[offset + i * stride] = x * bone.a + y * bone.b + bone.worldX;
            out[offset + i * stride + 1] = x * bone.c + y * bone.d + bone.worldY;
        }
        return;
    }
    const std::vector<float>& v = attachment->vertices;
    int32_t count = attachment->worldVerticesLength / 2;
    const float* deform = nullptr;
    // Offsets count only for the attachment they were made for and only at the right length.
    // Otherwise the plain vertices are used, since the indexing below would run past a shorter
    // deform.
    if (slot.deformFor == attachment && !slot.deform.empty() &&
        slot.deform.size() == SkelAttachment_DeformLength(attachment))
        deform = slot.deform.data();
    if (attachment->bones.empty()) {
        for (int32_t i = 0; i < count; ++i) {
            float x = v[size_t(i) * 2], y = v[size_t(i) * 2 + 1];
            if (deform) x += deform[i * 2], y += deform[i * 2 + 1];
            out[offset + i * stride] = x * bone.a + y * bone.b + bone.worldX;
            out[offset + i * stride + 1] = x * bone.c + y * bone.d + bone.worldY;
        }
        return;
    }
    // For each vertex the bones list holds a count and then that many bone indices, while vertices
    // holds x, y, weight per influence. With bones 2, 0, 3, 1, 3 the first vertex hangs on bones 0
    // and 3 and the second on bone 3 alone. Both cursors run on across vertices and must advance
    // together.
    size_t bi = 0, vi = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t n = attachment->bones[bi++];
        float wx = 0, wy = 0;
        for (int32_t k = 0; k < n; ++k, ++bi, vi += 3) {
            const SkelBone& b = skeleton->bones[size_t(attachment->bones[bi])];
            float x = v[vi], y = v[vi + 1], w = v[vi + 2];
            // vi moves in threes and the deform in twos: at vi = 6, the third influence, the
            // offsets are floats 4 and 5.
            if (deform) x += deform[vi / 3 * 2], y += deform[vi / 3 * 2 + 1];
            // Each bone places the vertex from its own local position, and the results are summed
            // by weight. The weights are not normalised here, so they have to add up to 1.
            wx += (x * b.a + y * b.b + b.worldX) * w;
            wy += (x * b.c + y * b.d + b.worldY) * w;
        }
        out[offset + i * stride] = wx;
        out[offset + i * stride + 1] = wy;
    }
}

// ---------------------------------------------------------------- bounds

void SkelBounds_Update(SkelBounds* bounds, const Skel* skeleton)
{
    // Collects the bounding boxes slots show now, in drawing order; polygons[i] and boxes[i]
    // belong together. It reads world matrices, so it comes after Skel_UpdateWorldTransform.
    bounds->polygons.clear();
    bounds->boxes.clear();
    bool any = false;
    for (int32_t index : skeleton->drawOrder) {
        const SkelSlot& slot = skeleton->slots[size_t(index)];
        const SkelAttachment* a = slot.attachment;
        if (!a || a->type != SKEL_BOUNDINGBOX) continue;
        std::vector<float> poly(size_t(a->worldVerticesLength));
        Skel_ComputeWorldVertices(skeleton, slot, a, poly.data(), 0, 2);
        for (size_t i = 0; i + 1 < poly.size(); i += 2) {
            // The first point seeds the box. Starting from zero would stretch it to the world
            // origin.
            if (!any) {
                bounds->minX = bounds->maxX = poly[i];
                bounds->minY = bounds->maxY = poly[i + 1];
                any = true;
            }
            bounds->minX = std::fmin(bounds->minX, poly[i]);
            bounds->maxX = std::fmax(bounds->maxX, poly[i]);
            bounds->minY = std::fmin(bounds->minY, poly[i + 1]);
            bounds->maxY = std::fmax(bounds->maxY, poly[i + 1]);
        }
        bounds->polygons.push_back(std::move(poly));
        bounds->boxes.push_back(a);
    }
    // With no points the box shrinks to the origin; a query there passes the box test but finds no
    // polygon and still returns -1.
    if (!any) bounds->minX = bounds->minY = bounds->maxX = bounds->maxY = 0;
}

namespace {

bool SkelBounds_PolygonContains(const std::vector<float>& p, float x, float y)
{
    // Counts the edges a ray toward greater x crosses; an odd count is inside. This also works for
    // concave polygons.
    size_t n = p.size() / 2;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        float xi = p[i * 2], yi = p[i * 2 + 1], xj = p[j * 2], yj = p[j * 2 + 1];
        // Comparing both ends with the same strict test counts a corner at exactly y once, and
        // keeps yj - yi from being zero in the division. In the square 0..4, the point 1, 1
        // crosses only the edge at x = 4, so it is inside.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// Twice the signed area of the triangle a, b, c: positive when c lies left of the line from a to
// b, zero when the three are in line. For 0, 0 to 1, 0 and c at 0, 1 it is 1.
float SkelBounds_Cross(float ax, float ay, float bx, float by, float cx, float cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool SkelBounds_SegmentsCross(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4)
{
    float d1 = SkelBounds_Cross(x3, y3, x4, y4, x1, y1), d2 = SkelBounds_Cross(x3, y3, x4, y4, x2, y2);
    float d3 = SkelBounds_Cross(x1, y1, x2, y2, x3, y3), d4 = SkelBounds_Cross(x1, y1, x2, y2, x4, y4);
    // A proper crossing: each segment has its ends strictly on opposite sides of the other.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    // Covers touching ends and overlap along one line. A zero cross product only says the point is
    // on the endless line, so it must also lie within the segment's extent.
    auto on = [](float ax, float ay, float bx, float by, float px, float py, float d) {
        return d == 0 && std::fmin(ax, bx) <= px && px <= std::fmax(ax, bx) && std::fmin(ay, by) <= py &&
               py <= std::fmax(ay, by);
    };
    return on(x3, y3, x4, y4, x1, y1, d1) || on(x3, y3, x4, y4, x2, y2, d2) || on(x1, y1, x2, y2, x3, y3, d3) ||
           on(x1, y1, x2, y2, x4, y4, d4);
}

}  // namespace

// Returns the index of the first hit in drawing order, which also indexes boxes, or -1. The
// overall box rejects far points cheaply; polygons of fewer than three points are passed over.
int32_t SkelBounds_ContainsPoint(const SkelBounds* bounds, float x, float y)
{
    if (x < bounds->minX || x > bounds->maxX || y < bounds->minY || y > bounds->maxY) return -1;
    for (size_t i = 0; i < bounds->polygons.size(); ++i)
        if (bounds->polygons[i].size() >= 6 && SkelBounds_PolygonContains(bounds->polygons[i], x, y))
            return int32_t(i);
    return -1;
}

// Tests the segment against the polygons' edges, so one lying wholly inside a polygon without
// touching an edge is no hit for it.
int32_t SkelBounds_IntersectsSegment(const SkelBounds* bounds, float x1, float y1, float x2, float y2)
{
    if (std::fmax(x1, x2) < bounds->minX || std::fmin(x1, x2) > bounds->maxX || std::fmax(y1, y2) < bounds->minY ||
        std::fmin(y1, y2) > bounds->maxY)
        return -1;
    for (size_t i = 0; i < bounds->polygons.size(); ++i) {
        const std::vector<float>& p = bounds->polygons[i];
        size_t n = p.size() / 2;
        if (n < 2) continue;
        for (size_t a = 0, b = n - 1; a < n; b = a++)
            if (SkelBounds_SegmentsCross(x1, y1, x2, y2, p[b * 2], p[b * 2 + 1], p[a * 2], p[a * 2 + 1]))
                return int32_t(i);
    }
    return -1;
}

// ---------------------------------------------------------------- clipping

namespace {

// Convex pieces covering a counter-clockwise polygon: the polygon itself when
// it is convex, else the triangles its ears are cut into (each ear a convex
// corner holding none of the reflex points). A polygon that is not simple
// leaves what no ear can be cut from as one piece.
void SkelClipping_Split(const std::vector<float>& p, std::vector<std::vector<float>>* pieces)
{
    pieces->clear();
    const size_t n = p.size() / 2;
    const auto turn = [&p](size_t a, size_t b, size_t c) {
        return SkelBounds_Cross(p[a * 2], p[a * 2 + 1], p[b * 2], p[b * 2 + 1], p[c * 2], p[c * 2 + 1]);
    };
    bool convex = true;
    // With counter-clockwise order, no right turn at any corner means convex; corners in a
    // straight line are allowed. The clockwise case is turned round by SkelClipping_Start before
    // it gets here.
    for (size_t i = 0; i < n && convex; ++i) convex = turn((i + n - 1) % n, i, (i + 1) % n) >= 0;
    // The point limit bounds the ear search below, whose nested loops grow with the cube of the
    // point count at worst.
    if (convex || n > size_t(SKEL_CLIP_MAX_SPLIT)) {
        pieces->push_back(p);
        return;
    }
    // Indices of the corners not yet cut off, in order around the polygon.
    std::vector<size_t> left(n);
    for (size_t i = 0; i < n; ++i) left[i] = i;
    const auto piece = [&p](std::initializer_list<size_t> points) {
        std::vector<float> out;
        for (size_t i : points) out.insert(out.end(), {p[i * 2], p[i * 2 + 1]});
        return out;
    };
    while (left.size() > 3) {
        const size_t m = left.size();
        // The value m stands for no ear found, as valid positions end at m - 1.
        size_t ear = m;
        for (size_t i = 0; i < m && ear == m; ++i) {
            const size_t a = left[(i + m - 1) % m], b = left[i], c = left[(i + 1) % m];
            if (turn(a, b, c) <= 0) continue;
            bool empty = true;
            for (size_t k = 0; k < m && empty; ++k) {
                const size_t q = left[k];
                // Only a reflex or straight corner of what is left can block an ear, so convex
                // corners are passed over along with the ear's own three.
                if (q == a || q == b || q == c || turn(left[(k + m - 1) % m], q, left[(k + 1) % m]) > 0) continue;
                // A point on the triangle's border counts as inside and blocks the ear.
                empty = !(turn(a, b, q) >= 0 && turn(b, c, q) >= 0 && turn(c, a, q) >= 0);
            }
            if (empty) ear = i;
        }
        if (ear == m) break;
        // The triangle is taken before its corner is erased, as the erase shifts the positions. A
        // 6-point L shape loses three ears this way and leaves a last triangle, four pieces in
        // all.
        pieces->push_back(piece({left[(ear + m - 1) % m], left[ear], left[(ear + 1) % m]}));
        left.erase(left.begin() + std::ptrdiff_t(ear));
    }
    std::vector<float> rest;
    for (size_t i : left) rest.insert(rest.end(), {p[i * 2], p[i * 2 + 1]});
    pieces->push_back(std::move(rest));  // the last triangle, or what no ear could be cut from
}

}  // namespace

void SkelClipping_Start(SkelClipping* clipping, const Skel* skeleton, const SkelSlot& slot,
                        const SkelAttachment* clip)
{
    // One clip at a time: while one is active a new one is ignored, as is a polygon of fewer than
    // three points.
    if (clipping->clip || !clip || clip->worldVerticesLength < 6) return;
    clipping->clip = clip;
    clipping->endSlot = clip->endSlot;
    clipping->polygon.assign(size_t(clip->worldVerticesLength), 0.0f);
    Skel_ComputeWorldVertices(skeleton, slot, clip, clipping->polygon.data(), 0, 2);
    // Counter-clockwise in the math sense, so "inside" is left of every edge.
    std::vector<float>& p = clipping->polygon;
    float area = 0;
    size_t n = p.size() / 2;
    // The sum is twice the signed area; for 0, 0 then 0, 1 then 1, 1 it is -1, meaning clockwise,
    // and the points are reversed. Mirrored bones or a y axis facing down flip the winding, so it
    // is checked on the world points.
    for (size_t i = 0, j = n - 1; i < n; j = i++) area += p[j * 2] * p[i * 2 + 1] - p[i * 2] * p[j * 2 + 1];
    if (area < 0) {
        for (size_t i = 0; i < n / 2; ++i) {
            std::swap(p[i * 2], p[(n - 1 - i) * 2]);
            std::swap(p[i * 2 + 1], p[(n - 1 - i) * 2 + 1]);
        }
    }
    // Done once here, so each mesh clipped afterwards reuses the pieces.
    SkelClipping_Split(p, &clipping->pieces);
}

// Ends the clip only at the slot it names. Until this or SkelClipping_End runs, the clip stays
// active and SkelClipping_Start ignores others.
void SkelClipping_EndForSlot(SkelClipping* clipping, int32_t slotIndex)
{
    if (clipping->clip && clipping->endSlot == slotIndex) SkelClipping_End(clipping);
}

void SkelClipping_End(SkelClipping* clipping)
{
    // Frees the way for the next clip. The triangles from the last SkelClipping_ClipTriangles call
    // are left in place.
    clipping->clip = nullptr;
    clipping->endSlot = -1;
    clipping->polygon.clear();
    clipping->pieces.clear();
}

bool SkelClipping_IsClipping(const SkelClipping* clipping)
{
    return clipping->clip != nullptr;
}

// Cuts each triangle against each convex piece and writes new vertices, texture coordinates and
// indices into the clipping object, replacing the last call's output. The input is tightly packed
// x, y and u, v pairs; with no active clip there are no pieces and the output is empty.
void SkelClipping_ClipTriangles(SkelClipping* clipping, const float* vertices, int32_t vertexCount,
                                const uint16_t* triangles, int32_t triangleIndexCount, const float* uvs)
{
    clipping->vertices.clear();
    clipping->uvs.clear();
    clipping->triangles.clear();
    // The pieces Start split the polygon into (the polygon itself when convex).
    const std::vector<std::vector<float>>& pieces = clipping->pieces;
    std::vector<float> poly, next;
    for (int32_t t = 0; t + 2 < triangleIndexCount; t += 3) {
        int32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        float x0 = vertices[i0 * 2], y0 = vertices[i0 * 2 + 1];
        float x1 = vertices[i1 * 2], y1 = vertices[i1 * 2 + 1];
        float x2 = vertices[i2 * 2], y2 = vertices[i2 * 2 + 1];
        // Texture coordinates from the point's barycentric place in the triangle.
        float det = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
        // A triangle without area shows nothing and would divide by zero in the weights below.
        if (det == 0) continue;
        for (const std::vector<float>& clip : pieces) {
            const size_t clipCount = clip.size() / 2;
            poly = {x0, y0, x1, y1, x2, y2};
            // Each edge of the piece trims the polygon to the part on its left, and the next edge
            // works on what remains. Once nothing is left the loop stops.
            for (size_t e = 0; e < clipCount && !poly.empty(); ++e) {
                float ex = clip[e * 2], ey = clip[e * 2 + 1];
                float fx = clip[((e + 1) % clipCount) * 2], fy = clip[((e + 1) % clipCount) * 2 + 1];
                next.clear();
                size_t n = poly.size() / 2;
                for (size_t i = 0; i < n; ++i) {
                    float px = poly[i * 2], py = poly[i * 2 + 1];
                    float qx = poly[((i + 1) % n) * 2], qy = poly[((i + 1) % n) * 2 + 1];
                    float sp = SkelBounds_Cross(ex, ey, fx, fy, px, py), sq = SkelBounds_Cross(ex, ey, fx, fy, qx, qy);
                    if (sp >= 0) next.insert(next.end(), {px, py});
                    if ((sp >= 0) != (sq >= 0)) {
                        // The cross products grow evenly with the distance from the edge, so they
                        // give the crossing point: 3 at p and -1 at q put it at 3 / 4 of the way.
                        // Their signs differ here, so the divisor is not zero.
                        float k = sp / (sp - sq);
                        next.insert(next.end(), {px + (qx - px) * k, py + (qy - py) * k});
                    }
                }
                poly.swap(next);
            }
            size_t n = poly.size() / 2;
            if (n < 3) continue;
            // Indices count from the vertices already written, since all pieces and triangles
            // share one output.
            const auto base = uint32_t(clipping->vertices.size() / 2);
            for (size_t i = 0; i < n; ++i) {
                float px = poly[i * 2], py = poly[i * 2 + 1];
                // Weights of the three corners at this point: at corner 0 a is 1 and the others
                // are 0. Cut points thus get the texture coordinates the whole triangle had there.
                float a = ((y1 - y2) * (px - x2) + (x2 - x1) * (py - y2)) / det;
                float b = ((y2 - y0) * (px - x2) + (x0 - x2) * (py - y2)) / det;
                float c = 1 - a - b;
                clipping->vertices.insert(clipping->vertices.end(), {px, py});
                clipping->uvs.push_back(uvs[i0 * 2] * a + uvs[i1 * 2] * b + uvs[i2 * 2] * c);
                clipping->uvs.push_back(uvs[i0 * 2 + 1] * a + uvs[i1 * 2 + 1] * b + uvs[i2 * 2 + 1] * c);
            }
            // A triangle trimmed by convex pieces stays convex, so a fan from its first point
            // fills it: five points give 0 1 2, 0 2 3 and 0 3 4.
            for (size_t i = 1; i + 1 < n; ++i)
                clipping->triangles.insert(clipping->triangles.end(),
                                           {base, uint32_t(base + i), uint32_t(base + i + 1)});
        }
    }
}
