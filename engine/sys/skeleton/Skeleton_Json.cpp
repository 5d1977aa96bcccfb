// Skeleton JSON texts: bones, slots, skins, attachments, events, IK
// constraints and animations, every reference and count checked (format in Skeleton.h).
#include "sys/skeleton/Skeleton.h"

#include <json.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Animations and meshes beyond these are refused (a bad text cannot ask for
// unbounded work).
constexpr int32_t SKEL_MAX_VERTICES = 65535;
// Draw-order and deform keys are kept whole (a slot index per slot, an offset
// per vertex coordinate) however little of them the text gives: all keys of
// a text together hold no more values than this.
constexpr size_t SKEL_MAX_KEY_VALUES = size_t(1) << 24;

// Builds a SkelData from a JSON text and refuses the whole text at the first fault. One reader
// goes through all the functions, carrying the atlas, the data being filled, the first error and a
// running count of key values. The sections are read in the order bones, slots, skins, events, IK
// constraints, animations, because the later ones look up names in the earlier ones and store
// indices or pointers to them. A failure travels back as false or null to SkelData_Read, which
// frees the half-built data. Strings and numbers are copied out of the JSON tree, but region
// pointers lead into the atlas, which must outlive the data.
struct SkelReader {
    // Borrowed. Null is accepted until a region or mesh attachment asks for a region, which then
    // is not found.
    const SkelAtlas* atlas;
    // Passed to the caller by SkelData_Read on success and freed there on failure; the functions
    // below only fill it.
    SkelData* data;
    std::string error;
    size_t keyValues = 0;  // values the draw-order and deform keys read so far hold
};

bool SkelJson_Fail(SkelReader& r, const std::string& text)
{
    // The first message stays, as it comes from the innermost check and names the actual cause.
    if (r.error.empty()) r.error = text;
    return false;
}

// Counts n more key values; false with the error past the limit.
bool SkelJson_KeyValues(SkelReader& r, size_t n)
{
    // Subtracting keeps the test free of overflow, and the difference cannot wrap because
    // keyValues never passes the limit. With 16777000 values counted, 216 more fit and 217 do not.
    if (n > SKEL_MAX_KEY_VALUES - r.keyValues) return SkelJson_Fail(r, "the animation keys hold too many values");
    r.keyValues += n;
    return true;
}

// The result is borrowed from obj and must not be released. A missing key, an explicit JSON null
// and an obj that is null or no object all give null, so calls can be chained without checks in
// between.
json_object* SkelJson_Get(json_object* obj, const char* key)
{
    json_object* v = nullptr;
    if (obj && json_object_is_type(obj, json_type_object) && json_object_object_get_ex(obj, key, &v)) return v;
    return nullptr;
}

float SkelJson_Float(json_object* obj, const char* key, float fallback)
{
    json_object* v = SkelJson_Get(obj, key);
    // Numbers only: a string such as "12" is not converted but gives the fallback, with no error.
    // Lists are stricter, see SkelJson_FloatArray.
    if (!v || !(json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int))) return fallback;
    double d = json_object_get_double(v);
    // A number no float holds is no more a value than one that is not finite.
    if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX)) return fallback;
    return float(d);
}

int32_t SkelJson_Int(json_object* obj, const char* key, int32_t fallback)
{
    json_object* v = SkelJson_Get(obj, key);
    if (!v || !(json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int))) return fallback;
    int64_t i = json_object_get_int64(v);
    // The value is read as 64 bits and clamped, so 3000000000 becomes 2147483647 instead of
    // wrapping to a negative number.
    return int32_t(std::clamp<int64_t>(i, INT32_MIN, INT32_MAX));
}

std::string SkelJson_String(json_object* obj, const char* key, const char* fallback)
{
    json_object* v = SkelJson_Get(obj, key);
    if (!v || !json_object_is_type(v, json_type_string)) return fallback;
    // Built with the stored length, so a zero byte inside the JSON string does not cut it short.
    return std::string(json_object_get_string(v), size_t(json_object_get_string_len(v)));
}

int SkelJson_Hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "rrggbbaa" or "rrggbb" (alpha 1); false on anything else.
bool SkelJson_Color(const std::string& text, SkelColor* color)
{
    if (text.size() != 8 && text.size() != 6) return false;
    // Starting at 1 leaves alpha opaque for six digits: "ff8000" gives 1, 128/255, 0 and 1. The
    // digits go to this local array first, so a bad text leaves the caller's colour untouched.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < text.size() / 2; ++i) {
        int hi = SkelJson_Hex(text[i * 2]), lo = SkelJson_Hex(text[i * 2 + 1]);
        if (hi < 0 || lo < 0) return false;
        c[i] = float(hi * 16 + lo) / 255.0f;
    }
    *color = SkelColor{c[0], c[1], c[2], c[3]};
    return true;
}

bool SkelJson_ReadColor(SkelReader& r, json_object* obj, const char* key, SkelColor* color)
{
    json_object* v = SkelJson_Get(obj, key);
    // A missing colour is no error and keeps what the caller put in *color, normally the default
    // white. A colour that is present but malformed does refuse the text.
    if (!v) return true;
    if (!json_object_is_type(v, json_type_string) || !SkelJson_Color(json_object_get_string(v), color))
        return SkelJson_Fail(r, std::string("bad colour in \"") + key + "\"");
    return true;
}

bool SkelJson_FloatArray(SkelReader& r, json_object* obj, const char* key, std::vector<float>* out)
{
    json_object* v = SkelJson_Get(obj, key);
    // A missing list succeeds with nothing added; callers that need values find out by comparing
    // sizes.
    if (!v) return true;
    if (!json_object_is_type(v, json_type_array)) return SkelJson_Fail(r, std::string("\"") + key + "\" is no array");
    size_t n = json_object_array_length(v);
    // Checked before the reserve, so the length in the text cannot ask for more than 65535 * 16 =
    // 1048560 floats.
    if (n > size_t(SKEL_MAX_VERTICES) * 16) return SkelJson_Fail(r, std::string("\"") + key + "\" is too long");
    out->reserve(n);
    for (size_t i = 0; i < n; ++i) {
        json_object* e = json_object_array_get_idx(v, i);
        // A bad element refuses the whole list. Skipping it would shift the values behind it, and
        // a fallback would pass as a real coordinate or index.
        if (!(json_object_is_type(e, json_type_double) || json_object_is_type(e, json_type_int)))
            return SkelJson_Fail(r, std::string("\"") + key + "\" holds no number");
        double d = json_object_get_double(e);
        if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX))
            return SkelJson_Fail(r, std::string("\"") + key + "\" holds no number");
        out->push_back(float(d));
    }
    return true;
}

// Vertices of a mesh, bounding box or clipping attachment: vertexCount x, y
// pairs, or weighted lists (bone count, then index, x, y, weight per bone).
bool SkelJson_Vertices(SkelReader& r, json_object* obj, int32_t vertexCount, SkelAttachment* a)
{
    std::vector<float> raw;
    if (!SkelJson_FloatArray(r, obj, "vertices", &raw)) return false;
    if (vertexCount < 0 || vertexCount > SKEL_MAX_VERTICES) return SkelJson_Fail(r, "bad vertex count");
    a->worldVerticesLength = vertexCount * 2;
    // The length alone tells the two layouts apart. Four plain vertices are 8 numbers, while
    // weighted ones take at least 5 each (count, bone, x, y, weight), so at least 20. Here bones
    // stays empty, which marks the attachment as unweighted.
    if (raw.size() == size_t(vertexCount) * 2) {
        a->vertices = std::move(raw);
        return true;
    }
    size_t i = 0;
    const auto boneCount = int32_t(r.data->bones.size());
    for (int32_t v = 0; v < vertexCount; ++v) {
        if (i >= raw.size()) return SkelJson_Fail(r, "too few weighted vertices");
        // Range first: a number past int32 (or NaN) has no cast.
        float fc = raw[i++];
        if (!(fc >= 1 && fc <= float(boneCount))) return SkelJson_Fail(r, "bad weighted vertex");
        auto count = int32_t(fc);
        // A count of 2.5 casts to 2 and fails the comparison. The second test makes sure four
        // numbers per bone are left, so the loop below reads raw without further checks.
        if (float(count) != fc || raw.size() - i < size_t(count) * 4) return SkelJson_Fail(r, "bad weighted vertex");
        // The list is split in two: bones gets the count and then the bone indices, vertices gets
        // x, y and weight per bone. A vertex on bones 3 and 5 adds 2, 3, 5 to bones and six floats
        // to vertices, so both have to be walked together.
        a->bones.push_back(count);
        for (int32_t b = 0; b < count; ++b) {
            float fb = raw[i];
            if (!(fb >= 0 && fb < float(boneCount))) return SkelJson_Fail(r, "bad vertex bone index");
            auto bone = int32_t(fb);
            if (float(bone) != fb) return SkelJson_Fail(r, "bad vertex bone index");
            a->bones.push_back(bone);
            a->vertices.push_back(raw[i + 1]);
            a->vertices.push_back(raw[i + 2]);
            a->vertices.push_back(raw[i + 3]);
            i += 4;
        }
    }
    // Numbers left over mean that the vertex count and the list disagree.
    if (i != raw.size()) return SkelJson_Fail(r, "too many weighted vertices");
    return true;
}

// Computes the four corners in bone space and their texture coordinates. It needs a region with a
// positive original size, since it divides by it; both callers check that first.
void SkelJson_RegionOffsets(SkelAttachment* a)
{
    const SkelAtlasRegion* reg = a->region;
    // Attachment units per region pixel. Width 32 over an original width of 16 at scale 1 gives 2.
    // If one pixel was trimmed on either side (offset 1, region width 14), localX is -16 + 2 = -14
    // and localX2 is -14 + 28 = 14, so the quad shrinks and the picture stays in place.
    float regionScaleX = a->width / float(reg->originalWidth) * a->scaleX;
    float regionScaleY = a->height / float(reg->originalHeight) * a->scaleY;
    float localX = -a->width / 2 * a->scaleX + float(reg->offsetX) * regionScaleX;
    float localY = -a->height / 2 * a->scaleY + float(reg->offsetY) * regionScaleY;
    float localX2 = localX + float(reg->width) * regionScaleX;
    float localY2 = localY + float(reg->height) * regionScaleY;
    float rad = a->rotation * float(M_PI) / 180.0f;
    float cs = std::cos(rad), sn = std::sin(rad);
    // Bottom left, top left, top right, bottom right. The texture coordinates below use the same
    // order, so the two lists have to change together.
    float corners[8] = {localX, localY, localX, localY2, localX2, localY2, localX2, localY};
    for (int i = 0; i < 4; ++i) {
        float x = corners[i * 2], y = corners[i * 2 + 1];
        // Rotated first and moved second, so the attachment turns about its own centre and not
        // about the bone's origin.
        a->offset[i * 2] = x * cs - y * sn + a->x;
        a->offset[i * 2 + 1] = x * sn + y * cs + a->y;
    }
    // Bottom left, top left, top right, bottom right of the region.
    if (reg->rotate) {
        // The region lies a quarter turn round in the page, so the attachment's left edge runs
        // along the page edge at v2, from u2 at the bottom to u at the top.
        float uv[8] = {reg->u2, reg->v2, reg->u, reg->v2, reg->u, reg->v, reg->u2, reg->v};
        std::copy(uv, uv + 8, a->uvs);
    } else {
        float uv[8] = {reg->u, reg->v2, reg->u, reg->v, reg->u2, reg->v, reg->u2, reg->v2};
        std::copy(uv, uv + 8, a->uvs);
    }
}

// Maps the mesh's own coordinates, 0 to 1 over the region, into the region's rectangle in the
// page. regionUVs is kept as the source and meshUVs receives the result. With u = 0.5 and u2 =
// 0.75 in the page, a mesh u of 0.5 becomes 0.625.
void SkelJson_MeshUVs(SkelAttachment* a)
{
    const SkelAtlasRegion* reg = a->region;
    a->meshUVs.resize(a->regionUVs.size());
    float w = reg->u2 - reg->u, h = reg->v2 - reg->v;
    for (size_t i = 0; i + 1 < a->regionUVs.size(); i += 2) {
        float u = a->regionUVs[i], v = a->regionUVs[i + 1];
        if (reg->rotate) {
            // For a turned region v runs along the page's x and u runs backwards along its y. The
            // mesh's bottom left corner (0, 1) lands on u2, v2, the same corner that
            // SkelJson_RegionOffsets gives a turned region.
            a->meshUVs[i] = reg->u + v * w;
            a->meshUVs[i + 1] = reg->v + (1 - u) * h;
        } else {
            a->meshUVs[i] = reg->u + u * w;
            a->meshUVs[i + 1] = reg->v + v * h;
        }
    }
}

// Makes one attachment, owned by the caller, or returns null with the error set. The steps share
// the flag ok: after the first failure the rest are skipped and the single exit below deletes the
// attachment.
SkelAttachment* SkelJson_Attachment(SkelReader& r, json_object* obj, const char* name)
{
    if (!json_object_is_type(obj, json_type_object)) {
        SkelJson_Fail(r, std::string("attachment \"") + name + "\" is no object");
        return nullptr;
    }
    auto* a = new SkelAttachment;
    a->name = SkelJson_String(obj, "name", name);
    // The name falls back to the key in the skin and the path to the name, so an attachment called
    // after its region needs neither.
    a->path = SkelJson_String(obj, "path", a->name.c_str());
    std::string type = SkelJson_String(obj, "type", "region");
    bool ok = SkelJson_ReadColor(r, obj, "color", &a->color);
    if (ok && type == "region") {
        a->type = SKEL_REGION;
        a->x = SkelJson_Float(obj, "x", 0);
        a->y = SkelJson_Float(obj, "y", 0);
        a->rotation = SkelJson_Float(obj, "rotation", 0);
        a->scaleX = SkelJson_Float(obj, "scaleX", 1);
        a->scaleY = SkelJson_Float(obj, "scaleY", 1);
        a->width = SkelJson_Float(obj, "width", 32);
        a->height = SkelJson_Float(obj, "height", 32);
        a->region = SkelAtlas_FindRegion(r.atlas, a->path.c_str());
        a->atlas = r.atlas;
        if (!a->region) ok = SkelJson_Fail(r, "region \"" + a->path + "\" is not in the atlas");
        else if (a->region->originalWidth <= 0 || a->region->originalHeight <= 0)
            ok = SkelJson_Fail(r, "region \"" + a->path + "\" is empty");
        else SkelJson_RegionOffsets(a);
        // Four corners of x and y.
        a->worldVerticesLength = 8;
    } else if (ok && type == "mesh") {
        a->type = SKEL_MESH;
        a->width = SkelJson_Float(obj, "width", 0);
        a->height = SkelJson_Float(obj, "height", 0);
        a->region = SkelAtlas_FindRegion(r.atlas, a->path.c_str());
        a->atlas = r.atlas;
        std::vector<float> tris;
        ok = SkelJson_FloatArray(r, obj, "uvs", &a->regionUVs) && SkelJson_FloatArray(r, obj, "triangles", &tris);
        // The mesh text has no vertex count of its own; it follows from the uv list, two numbers
        // per vertex, and the vertices are then checked against it.
        auto vertexCount = int32_t(a->regionUVs.size() / 2);
        if (ok && !a->region) ok = SkelJson_Fail(r, "region \"" + a->path + "\" is not in the atlas");
        if (ok && (a->regionUVs.size() % 2 || tris.size() % 3))
            ok = SkelJson_Fail(r, "mesh \"" + a->name + "\" has an odd uv or triangle list");
        // Has to come before the triangles: it refuses more than 65535 vertices, and that makes
        // the cast of an index to uint16_t below lossless.
        if (ok) ok = SkelJson_Vertices(r, obj, vertexCount, a);
        for (size_t i = 0; ok && i < tris.size(); ++i) {
            // Range first: an index past int32 has no cast.
            const bool inRange = tris[i] >= 0 && tris[i] < float(vertexCount);
            const auto t = inRange ? int32_t(tris[i]) : -1;
            if (!inRange || float(t) != tris[i])
                ok = SkelJson_Fail(r, "mesh \"" + a->name + "\" has a triangle index out of range");
            else a->triangles.push_back(uint16_t(t));
        }
        // The hull is the first vertices of the mesh: no more than it has.
        const int32_t hull = SkelJson_Int(obj, "hull", 0);
        if (ok && (hull < 0 || hull > vertexCount))
            ok = SkelJson_Fail(r, "mesh \"" + a->name + "\" has a hull of more vertices than it holds");
        // Stored as a count of floats, like worldVerticesLength: a hull of 4 vertices becomes 8.
        a->hullLength = ok ? hull * 2 : 0;
        if (ok) SkelJson_MeshUVs(a);
    } else if (ok && (type == "boundingbox" || type == "clipping")) {
        a->type = type == "clipping" ? SKEL_CLIPPING : SKEL_BOUNDINGBOX;
        // A missing vertexCount gives -1, which SkelJson_Vertices refuses; an attachment without
        // vertices has to say 0.
        ok = SkelJson_Vertices(r, obj, SkelJson_Int(obj, "vertexCount", -1), a);
        if (ok && a->type == SKEL_CLIPPING) {
            std::string end = SkelJson_String(obj, "end", "");
            if (!end.empty()) {
                // Works only because the slots were read before the skins. Without an "end" the
                // slot stays at -1.
                a->endSlot = SkelData_FindSlot(r.data, end.c_str());
                if (a->endSlot < 0) ok = SkelJson_Fail(r, "clipping end slot \"" + end + "\" does not exist");
            }
        }
    } else if (ok) {
        // An unknown type refuses the text instead of being left out, so a skin that was read is
        // complete.
        ok = SkelJson_Fail(r, "attachment type \"" + type + "\" is not supported");
    }
    if (!ok) {
        delete a;
        return nullptr;
    }
    return a;
}

bool SkelJson_SkinAttachments(SkelReader& r, SkelSkin* skin, json_object* slots)
{
    // A skin without attachments is valid and stays empty.
    if (!slots) return true;
    if (!json_object_is_type(slots, json_type_object)) return SkelJson_Fail(r, "skin attachments are no object");
    json_object_object_foreach(slots, slotName, attachments)
    {
        int32_t slot = SkelData_FindSlot(r.data, slotName);
        if (slot < 0) return SkelJson_Fail(r, std::string("skin slot \"") + slotName + "\" does not exist");
        if (!json_object_is_type(attachments, json_type_object))
            return SkelJson_Fail(r, "skin attachments are no object");
        json_object_object_foreach(attachments, attName, attObj)
        {
            SkelAttachment* a = SkelJson_Attachment(r, attObj, attName);
            if (!a) return false;
            // Filed under the key in the text, not under a->name, which a "name" value may have
            // changed. Deform timelines look attachments up by this same key.
            skin->entries.push_back(SkelSkinEntry{slot, attName, a});
        }
    }
    return true;
}

bool SkelJson_Skins(SkelReader& r, json_object* skins)
{
    if (!skins) return true;
    auto add = [&](const std::string& name, json_object* attachments) {
        // The list form can repeat a name, and a missing name reads as the empty string, so two
        // unnamed skins are refused here as well.
        if (SkelData_FindSkin(r.data, name.c_str())) return SkelJson_Fail(r, "skin \"" + name + "\" twice");
        SkelSkin* skin = SkelSkin_Create(name.c_str());
        skin->ownsAttachments = true;
        // Added before its attachments are read. If one of them fails, the skin and what it
        // already holds can be reached from the data that SkelData_Read passes to SkelData_Free.
        r.data->skins.push_back(skin);
        // A second pointer to a skin that is also in skins, not a separate object to free.
        if (name == "default") r.data->defaultSkin = skin;
        return SkelJson_SkinAttachments(r, skin, attachments);
    };
    if (json_object_is_type(skins, json_type_array)) {
        for (size_t i = 0; i < json_object_array_length(skins); ++i) {
            json_object* s = json_object_array_get_idx(skins, i);
            if (!json_object_is_type(s, json_type_object)) return SkelJson_Fail(r, "skin is no object");
            if (!add(SkelJson_String(s, "name", ""), SkelJson_Get(s, "attachments"))) return false;
        }
        return true;
    }
    if (!json_object_is_type(skins, json_type_object)) return SkelJson_Fail(r, "\"skins\" is no list");
    json_object_object_foreach(skins, name, attachments)
    {
        if (!add(name, attachments)) return false;
    }
    return true;
}

bool SkelJson_Curve(SkelReader& r, json_object* key, SkelKey* k)
{
    json_object* c = SkelJson_Get(key, "curve");
    if (!c) return true;
    if (json_object_is_type(c, json_type_string)) {
        // Any other string leaves the curve at 0, so "linear" means the same as no curve at all.
        if (strcmp(json_object_get_string(c), "stepped") == 0) k->curve = 1;
        return true;
    }
    std::vector<float> v;
    if (json_object_is_type(c, json_type_array)) {
        if (!SkelJson_FloatArray(r, key, "curve", &v)) return false;
    } else {
        // The number form spreads the control points over four keys, and missing ones take the
        // straight line's 0, 0, 1, 1. A "curve" of 0.25 with a "c3" of 0.75 gives 0.25, 0, 0.75,
        // 1.
        v = {SkelJson_Float(key, "curve", 0), SkelJson_Float(key, "c2", 0), SkelJson_Float(key, "c3", 1),
             SkelJson_Float(key, "c4", 1)};
    }
    if (v.size() < 4) return SkelJson_Fail(r, "bad curve");
    k->curve = 2;
    for (int i = 0; i < 4; ++i) k->bezier[i] = v[size_t(i)];
    // The control points' x stay within the key's span.
    k->bezier[0] = std::clamp(k->bezier[0], 0.0f, 1.0f);
    // Only the x values are clamped, so that time cannot run backwards within a key. The y values
    // may leave 0 to 1, which lets a curve overshoot its end value.
    k->bezier[2] = std::clamp(k->bezier[2], 0.0f, 1.0f);
    return true;
}

// Keys of one timeline; values read by `fill`. Times must not go back.
template <typename Fill>
bool SkelJson_Keys(SkelReader& r, json_object* keys, SkelTimeline* tl, float* duration, Fill fill)
{
    if (!json_object_is_type(keys, json_type_array)) return SkelJson_Fail(r, "timeline is no array");
    size_t n = json_object_array_length(keys);
    // A timeline in the data thus holds at least one key, and the back() after the loop has an
    // element to read.
    if (n == 0) return SkelJson_Fail(r, "timeline without keys");
    for (size_t i = 0; i < n; ++i) {
        json_object* key = json_object_array_get_idx(keys, i);
        if (!json_object_is_type(key, json_type_object)) return SkelJson_Fail(r, "key is no object");
        SkelKey k;
        k.time = SkelJson_Float(key, "time", 0);
        // Equal times are allowed and make a jump: 0, 0.5, 0.5 passes, 0.5 followed by 0.3 does
        // not. A missing time counts as 0 and so only fits while the times are still 0.
        if (k.time < 0 || (!tl->keys.empty() && k.time < tl->keys.back().time))
            return SkelJson_Fail(r, "key times go back");
        if (!SkelJson_Curve(r, key, &k) || !fill(key, &k)) return false;
        // The times ascend, so after the loop the last key is the end of this timeline. The
        // duration only grows, and ends up as that of the longest timeline.
        tl->keys.push_back(std::move(k));
    }
    *duration = std::max(*duration, tl->keys.back().time);
    return true;
}


// Key lists of the timelines that animate whole orders, constraints and vertices.

// The drawing order a key's offsets give: each named slot (in slot order)
// moves by its offset, the others keep their order in the places left.
bool SkelJson_DrawOrderKey(SkelReader& r, json_object* key, SkelKey* k)
{
    json_object* offsets = SkelJson_Get(key, "offsets");
    // The key keeps an empty drawOrder, which stands for the setup order and counts nothing toward
    // the limit.
    if (!offsets) return true;
    if (!json_object_is_type(offsets, json_type_array)) return SkelJson_Fail(r, "draw order offsets");
    const int32_t count = int32_t(r.data->slots.size());
    const size_t n = json_object_array_length(offsets);
    if (n > size_t(count)) return SkelJson_Fail(r, "too many draw order offsets");
    // Counted by the number of slots, not of offsets, because the key stores a complete order even
    // when one slot moves.
    if (!SkelJson_KeyValues(r, size_t(count))) return false;
    // order is indexed by place and holds slots, with -1 for a free place; unchanged gathers the
    // slots that no offset names.
    std::vector<int32_t> order(size_t(count), -1), unchanged;
    int32_t original = 0;
    for (size_t i = 0; i < n; ++i) {
        json_object* o = json_object_array_get_idx(offsets, i);
        std::string slotName = SkelJson_String(o, "slot", "");
        int32_t slot = SkelData_FindSlot(r.data, slotName.c_str());
        // One test for three faults: an unknown slot is -1, and a repeated or earlier one lies
        // below original, which has already moved past it.
        if (slot < original) return SkelJson_Fail(r, "draw order slot \"" + slotName + "\" is unknown or out of order");
        while (original != slot) unchanged.push_back(original++);
        // Added in 64 bits, since an offset near the int32 limit would overflow before the range
        // test.
        int64_t place = int64_t(original) + SkelJson_Int(o, "offset", 0);
        if (place < 0 || place >= count || order[size_t(place)] != -1)
            return SkelJson_Fail(r, "draw order offset of slot \"" + slotName + "\" is out of range");
        order[size_t(place)] = original++;
    }
    while (original < count) unchanged.push_back(original++);
    // The free places are as many as the unchanged slots, and filling both from the back keeps
    // those slots in order. With four slots and slot 0 moved by 2, order starts as -1, -1, 0, -1
    // and unchanged as 1, 2, 3, which gives 1, 2, 0, 3.
    for (int32_t i = count - 1; i >= 0; --i)
        if (order[size_t(i)] == -1) {
            order[size_t(i)] = unchanged.back();
            unchanged.pop_back();
        }
    k->drawOrder = std::move(order);
    return true;
}

bool SkelJson_DrawOrder(SkelReader& r, SkelAnimation& anim, json_object* keys)
{
    SkelTimeline tl;
    tl.type = SKEL_TL_DRAWORDER;
    if (!SkelJson_Keys(r, keys, &tl, &anim.duration,
                       [&](json_object* key, SkelKey* k) { return SkelJson_DrawOrderKey(r, key, k); }))
        return false;
    anim.timelines.push_back(std::move(tl));
    return true;
}

bool SkelJson_IkTimelines(SkelReader& r, SkelAnimation& anim, json_object* ik)
{
    if (!json_object_is_type(ik, json_type_object)) return SkelJson_Fail(r, "animation ik");
    json_object_object_foreach(ik, name, keys)
    {
        SkelTimeline tl;
        tl.type = SKEL_TL_IK;
        tl.target = -1;
        // The index refers to the list as sorted by SkelJson_Ik, so that sort has to be finished
        // before animations are read.
        for (size_t i = 0; i < r.data->ik.size(); ++i)
            if (r.data->ik[i].name == name) tl.target = int32_t(i);
        if (tl.target < 0) return SkelJson_Fail(r, std::string("IK constraint \"") + name + "\" does not exist");
        bool ok = SkelJson_Keys(r, keys, &tl, &anim.duration, [&](json_object* key, SkelKey* k) {
            // A missing mix means full strength and a missing bendPositive means positive,
            // whatever the constraint itself was set to.
            k->v[0] = SkelJson_Float(key, "mix", 1);
            json_object* bend = SkelJson_Get(key, "bendPositive");
            k->v[1] = bend && !json_object_get_boolean(bend) ? -1.0f : 1.0f;
            return true;
        });
        if (!ok) return false;
        anim.timelines.push_back(std::move(tl));
    }
    return true;
}

// One attachment's deform keys; each key's offsets cover the whole vertex
// list, zero outside "offset" .. "offset" + the values given.
bool SkelJson_DeformKeys(SkelReader& r, SkelAnimation& anim, int32_t slot, const SkelAttachment* a, json_object* keys)
{
    SkelTimeline tl;
    tl.type = SKEL_TL_DEFORM;
    tl.target = slot;
    tl.attachment = a;
    // The deform covers one x, y offset per vertex, or per bone weight when weighted, so its
    // length can differ from worldVerticesLength.
    const size_t length = SkelAttachment_DeformLength(a);
    bool ok = SkelJson_Keys(r, keys, &tl, &anim.duration, [&](json_object* key, SkelKey* k) {
        std::vector<float> values;
        if (SkelJson_Get(key, "vertices") && !SkelJson_FloatArray(r, key, "vertices", &values)) return false;
        // No values means no deform. The vector stays empty, and the offset is not looked at.
        if (values.empty()) return true;
        int32_t offset = SkelJson_Int(key, "offset", 0);
        // Written with a subtraction so that nothing overflows. For a length of 8 and an offset of
        // 6, two values still fit and three do not.
        if (offset < 0 || size_t(offset) > length || values.size() > length - size_t(offset))
            return SkelJson_Fail(r, "deform vertices of \"" + a->name + "\" do not fit");
        // The limit is charged with the full length, since a key that gives two values still
        // stores all of them.
        if (!SkelJson_KeyValues(r, length)) return false;
        // Zeros first, then the given values on top: length 8, offset 4 and values 1, 2 give 0, 0,
        // 0, 0, 1, 2, 0, 0.
        k->deform.assign(length, 0.0f);
        std::copy(values.begin(), values.end(), k->deform.begin() + offset);
        return true;
    });
    if (!ok) return false;
    anim.timelines.push_back(std::move(tl));
    return true;
}

// {skin: {slot: {attachment: keys}}}; nested: the keys sit under "deform".
bool SkelJson_Deform(SkelReader& r, SkelAnimation& anim, json_object* skins, bool nested)
{
    if (!json_object_is_type(skins, json_type_object)) return SkelJson_Fail(r, "animation deform");
    json_object_object_foreach(skins, skinName, slots)
    {
        const SkelSkin* skin = SkelData_FindSkin(r.data, skinName);
        if (!skin) return SkelJson_Fail(r, std::string("deformed skin \"") + skinName + "\" does not exist");
        if (!json_object_is_type(slots, json_type_object)) return SkelJson_Fail(r, "deform slots");
        json_object_object_foreach(slots, slotName, attachments)
        {
            int32_t slot = SkelData_FindSlot(r.data, slotName);
            if (slot < 0) return SkelJson_Fail(r, std::string("deformed slot \"") + slotName + "\" does not exist");
            if (!json_object_is_type(attachments, json_type_object)) return SkelJson_Fail(r, "deform attachments");
            json_object_object_foreach(attachments, attachmentName, keys)
            {
                const SkelAttachment* a = SkelSkin_GetAttachment(skin, slot, attachmentName);
                // A region attachment has corners computed from its placement and no vertex list
                // to move, so keys for one are refused.
                if (!a || a->type == SKEL_REGION)
                    return SkelJson_Fail(r, std::string("deformed attachment \"") + attachmentName +
                                                "\" is no vertex attachment of its slot");
                json_object* list = nested ? SkelJson_Get(keys, "deform") : keys;
                // In the nested form an attachment may carry other keys only; without "deform"
                // there is no list and it is passed over.
                if (list && !SkelJson_DeformKeys(r, anim, slot, a, list)) return false;
            }
        }
    }
    return true;
}

bool SkelJson_Animation(SkelReader& r, const char* name, json_object* obj)
{
    if (!json_object_is_type(obj, json_type_object)) return SkelJson_Fail(r, "animation is no object");
    // Built up locally and moved into the data at the end, so the data's list holds only
    // animations that were read in full.
    SkelAnimation anim;
    anim.name = name;
    json_object* bones = SkelJson_Get(obj, "bones");
    if (bones && !json_object_is_type(bones, json_type_object)) return SkelJson_Fail(r, "animation bones");
    if (bones) {
        json_object_object_foreach(bones, boneName, timelines)
        {
            int32_t bone = SkelData_FindBone(r.data, boneName);
            if (bone < 0) return SkelJson_Fail(r, std::string("animated bone \"") + boneName + "\" does not exist");
            if (!json_object_is_type(timelines, json_type_object)) return SkelJson_Fail(r, "bone timelines");
            json_object_object_foreach(timelines, tlName, keys)
            {
                SkelTimeline tl;
                tl.target = bone;
                bool rotate = strcmp(tlName, "rotate") == 0;
                // What a missing x or y stands for: 0 for moves and shears, but 1 for scale, where
                // 0 would collapse the bone.
                float defaultValue = 0;
                if (rotate) tl.type = SKEL_TL_ROTATE;
                else if (strcmp(tlName, "translate") == 0) tl.type = SKEL_TL_TRANSLATE;
                else if (strcmp(tlName, "scale") == 0) tl.type = SKEL_TL_SCALE, defaultValue = 1;
                else if (strcmp(tlName, "shear") == 0) tl.type = SKEL_TL_SHEAR;
                else return SkelJson_Fail(r, std::string("bone timeline \"") + tlName + "\" is not supported");
                bool ok = SkelJson_Keys(r, keys, &tl, &anim.duration, [&](json_object* key, SkelKey* k) {
                    if (rotate) {
                        // Either key is accepted for the rotation, and "angle" wins when both are
                        // there.
                        k->v[0] = SkelJson_Float(key, "angle", SkelJson_Float(key, "value", 0));
                    } else {
                        k->v[0] = SkelJson_Float(key, "x", defaultValue);
                        k->v[1] = SkelJson_Float(key, "y", defaultValue);
                    }
                    return true;
                });
                if (!ok) return false;
                anim.timelines.push_back(std::move(tl));
            }
        }
    }
    json_object* slots = SkelJson_Get(obj, "slots");
    if (slots && !json_object_is_type(slots, json_type_object)) return SkelJson_Fail(r, "animation slots");
    if (slots) {
        json_object_object_foreach(slots, slotName, timelines)
        {
            int32_t slot = SkelData_FindSlot(r.data, slotName);
            if (slot < 0) return SkelJson_Fail(r, std::string("animated slot \"") + slotName + "\" does not exist");
            if (!json_object_is_type(timelines, json_type_object)) return SkelJson_Fail(r, "slot timelines");
            json_object_object_foreach(timelines, tlName, keys)
            {
                SkelTimeline tl;
                tl.target = slot;
                bool ok;
                if (strcmp(tlName, "attachment") == 0) {
                    tl.type = SKEL_TL_ATTACHMENT;
                    ok = SkelJson_Keys(r, keys, &tl, &anim.duration, [&](json_object* key, SkelKey* k) {
                        // A missing or null name gives the empty string, which stands for no
                        // attachment.
                        k->name = SkelJson_String(key, "name", "");
                        return true;
                    });
                } else if (strcmp(tlName, "color") == 0) {
                    tl.type = SKEL_TL_COLOR;
                    ok = SkelJson_Keys(r, keys, &tl, &anim.duration, [&](json_object* key, SkelKey* k) {
                        // Starts as opaque white, so a colour key without a colour sets white and
                        // not the slot's setup colour.
                        SkelColor c;
                        if (!SkelJson_ReadColor(r, key, "color", &c)) return false;
                        k->v[0] = c.r, k->v[1] = c.g, k->v[2] = c.b, k->v[3] = c.a;
                        return true;
                    });
                } else {
                    return SkelJson_Fail(r, std::string("slot timeline \"") + tlName + "\" is not supported");
                }
                if (!ok) return false;
                anim.timelines.push_back(std::move(tl));
            }
        }
    }
    json_object* events = SkelJson_Get(obj, "events");
    if (events) {
        SkelTimeline tl;
        tl.type = SKEL_TL_EVENT;
        bool ok = SkelJson_Keys(r, events, &tl, &anim.duration, [&](json_object* key, SkelKey* k) {
            std::string eventName = SkelJson_String(key, "name", "");
            for (size_t i = 0; i < r.data->events.size(); ++i)
                if (r.data->events[i].name == eventName) k->event = int32_t(i);
            if (k->event < 0) return SkelJson_Fail(r, "event \"" + eventName + "\" does not exist");
            // The event's own values serve as defaults, so a key has to give only what differs.
            // The result is copied into the key, which then stands by itself.
            const SkelEventData& e = r.data->events[size_t(k->event)];
            k->intValue = SkelJson_Int(key, "int", e.intValue);
            k->floatValue = SkelJson_Float(key, "float", e.floatValue);
            k->stringValue = SkelJson_String(key, "string", e.stringValue.c_str());
            return true;
        });
        if (!ok) return false;
        anim.timelines.push_back(std::move(tl));
    }
    json_object* drawOrder = SkelJson_Get(obj, "drawOrder");
    if (!drawOrder) drawOrder = SkelJson_Get(obj, "draworder");
    if (drawOrder && !SkelJson_DrawOrder(r, anim, drawOrder)) return false;
    if (json_object* ik = SkelJson_Get(obj, "ik"); ik && !SkelJson_IkTimelines(r, anim, ik)) return false;
    if (json_object* deform = SkelJson_Get(obj, "deform"); deform && !SkelJson_Deform(r, anim, deform, false))
        return false;
    // Both spellings of the deform keys may occur in one animation; the timelines of the second
    // are simply added to those of the first.
    if (json_object* deform = SkelJson_Get(obj, "attachments"); deform && !SkelJson_Deform(r, anim, deform, true))
        return false;
    r.data->animations.push_back(std::move(anim));
    return true;
}

bool SkelJson_Bones(SkelReader& r, json_object* bones)
{
    if (!bones || !json_object_is_type(bones, json_type_array)) return SkelJson_Fail(r, "no \"bones\" list");
    size_t n = json_object_array_length(bones);
    // An empty list is refused, so data that was read has at least a root bone. The upper limit
    // also keeps bone indices exact as floats, which SkelJson_Vertices compares them as.
    if (n == 0 || n > size_t(SKEL_MAX_VERTICES)) return SkelJson_Fail(r, "bad bone count");
    for (size_t i = 0; i < n; ++i) {
        json_object* b = json_object_array_get_idx(bones, i);
        if (!json_object_is_type(b, json_type_object)) return SkelJson_Fail(r, "bone is no object");
        SkelBoneData bd;
        bd.index = int32_t(i);
        bd.name = SkelJson_String(b, "name", "");
        // Names are how slots, constraints and timelines find their bone, so they have to be
        // unique. Refusing the empty name also makes a lookup of a missing reference fail.
        if (bd.name.empty() || SkelData_FindBone(r.data, bd.name.c_str()) >= 0)
            return SkelJson_Fail(r, "bone " + std::to_string(i) + " has no name or a repeated one");
        std::string parent = SkelJson_String(b, "parent", "");
        // Only the first bone may go without a parent, and naming one there fails because no bone
        // exists yet. The current bone is not in the list during the lookup, so a parent's index
        // is lower than its child's: there is one root, no cycle, and a forward pass meets parents
        // first.
        if (i > 0 || !parent.empty()) {
            bd.parent = SkelData_FindBone(r.data, parent.c_str());
            if (bd.parent < 0) return SkelJson_Fail(r, "parent of bone \"" + bd.name + "\" is no earlier bone");
        }
        bd.length = SkelJson_Float(b, "length", 0);
        bd.x = SkelJson_Float(b, "x", 0);
        bd.y = SkelJson_Float(b, "y", 0);
        bd.rotation = SkelJson_Float(b, "rotation", 0);
        bd.scaleX = SkelJson_Float(b, "scaleX", 1);
        bd.scaleY = SkelJson_Float(b, "scaleY", 1);
        bd.shearX = SkelJson_Float(b, "shearX", 0);
        bd.shearY = SkelJson_Float(b, "shearY", 0);
        bd.onlyTranslation = SkelJson_String(b, "transform", "normal") == "onlyTranslation";
        r.data->bones.push_back(std::move(bd));
    }
    return true;
}

bool SkelJson_Slots(SkelReader& r, json_object* slots)
{
    if (!slots) return true;
    if (!json_object_is_type(slots, json_type_array)) return SkelJson_Fail(r, "\"slots\" is no array");
    for (size_t i = 0; i < json_object_array_length(slots); ++i) {
        json_object* s = json_object_array_get_idx(slots, i);
        if (!json_object_is_type(s, json_type_object)) return SkelJson_Fail(r, "slot is no object");
        SkelSlotData sd;
        sd.index = int32_t(i);
        sd.name = SkelJson_String(s, "name", "");
        // Duplicates are refused because skins, clipping ends and timelines refer to slots by name
        // alone.
        if (sd.name.empty() || SkelData_FindSlot(r.data, sd.name.c_str()) >= 0)
            return SkelJson_Fail(r, "slot " + std::to_string(i) + " has no name or a repeated one");
        std::string bone = SkelJson_String(s, "bone", "");
        sd.bone = SkelData_FindBone(r.data, bone.c_str());
        if (sd.bone < 0) return SkelJson_Fail(r, "bone of slot \"" + sd.name + "\" does not exist");
        sd.attachmentName = SkelJson_String(s, "attachment", "");
        if (!SkelJson_ReadColor(r, s, "color", &sd.color)) return false;
        // Only the presence of the key turns the dark colour on, so "000000" still counts as
        // having one.
        if (SkelJson_Get(s, "dark")) {
            sd.hasDark = true;
            if (!SkelJson_ReadColor(r, s, "dark", &sd.dark)) return false;
            // An eight-digit text is accepted too, but its alpha is dropped.
            sd.dark.a = 1;
        }
        std::string blend = SkelJson_String(s, "blend", "normal");
        // Any other text leaves the blend mode at normal, without an error.
        if (blend == "additive") sd.blend = SKEL_BLEND_ADDITIVE;
        else if (blend == "multiply") sd.blend = SKEL_BLEND_MULTIPLY;
        else if (blend == "screen") sd.blend = SKEL_BLEND_SCREEN;
        r.data->slots.push_back(std::move(sd));
    }
    return true;
}

bool SkelJson_Events(SkelReader& r, json_object* events)
{
    if (!events) return true;
    if (!json_object_is_type(events, json_type_object)) return SkelJson_Fail(r, "\"events\" is no object");
    json_object_object_foreach(events, name, e)
    {
        SkelEventData ed;
        ed.name = name;
        // The getters accept an e that is null or no object and return the fallbacks, so an event
        // without values is valid.
        ed.intValue = SkelJson_Int(e, "int", 0);
        ed.floatValue = SkelJson_Float(e, "float", 0);
        ed.stringValue = SkelJson_String(e, "string", "");
        r.data->events.push_back(std::move(ed));
    }
    return true;
}


// IK constraints, applied in their "order".
bool SkelJson_Ik(SkelReader& r, json_object* list)
{
    if (!list) return true;
    if (!json_object_is_type(list, json_type_array)) return SkelJson_Fail(r, "\"ik\" is no array");
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        json_object* c = json_object_array_get_idx(list, i);
        SkelIkData ik;
        ik.name = SkelJson_String(c, "name", "");
        ik.order = SkelJson_Int(c, "order", 0);
        json_object* bones = SkelJson_Get(c, "bones");
        // This also refuses a list entry that is no object, since looking up "bones" in it gives
        // null.
        if (!bones || !json_object_is_type(bones, json_type_array))
            return SkelJson_Fail(r, "IK constraint without bones");
        for (size_t k = 0; k < json_object_array_length(bones); ++k) {
            json_object* b = json_object_array_get_idx(bones, k);
            int32_t bone =
                json_object_is_type(b, json_type_string) ? SkelData_FindBone(r.data, json_object_get_string(b)) : -1;
            if (bone < 0) return SkelJson_Fail(r, "a bone of IK constraint \"" + ik.name + "\" does not exist");
            ik.bones.push_back(bone);
        }
        // The order matters with two bones: the parent comes first, and the second must be its
        // direct child. A grandchild or a swapped pair is refused.
        if (ik.bones.empty() || ik.bones.size() > 2 ||
            (ik.bones.size() == 2 && r.data->bones[size_t(ik.bones[1])].parent != ik.bones[0]))
            return SkelJson_Fail(r, "IK constraint \"" + ik.name + "\" needs one bone or a bone and its child");
        std::string target = SkelJson_String(c, "target", "");
        ik.target = SkelData_FindBone(r.data, target.c_str());
        if (ik.target < 0) return SkelJson_Fail(r, "target of IK constraint \"" + ik.name + "\" does not exist");
        ik.mix = SkelJson_Float(c, "mix", 1);
        json_object* bend = SkelJson_Get(c, "bendPositive");
        // Missing counts as positive, so only an explicit false value bends the other way.
        ik.bend = bend && !json_object_get_boolean(bend) ? -1 : 1;
        json_object* flag = SkelJson_Get(c, "compress");
        ik.compress = flag && json_object_get_boolean(flag);
        flag = SkelJson_Get(c, "stretch");
        ik.stretch = flag && json_object_get_boolean(flag);
        r.data->ik.push_back(std::move(ik));
    }
    // Constraints of equal order keep their order in the text: orders 1, 0, 0 end up as second,
    // third, first. It has to happen before the animations are read, because IK timelines store
    // positions in this list.
    std::stable_sort(r.data->ik.begin(), r.data->ik.end(),
                     [](const SkelIkData& a, const SkelIkData& b) { return a.order < b.order; });
    return true;
}

bool SkelJson_Read(SkelReader& r, json_object* root)
{
    if (!json_object_is_type(root, json_type_object)) return SkelJson_Fail(r, "the text is no JSON object");
    // May be null when the text has no such object; the two reads below then give 0.
    json_object* info = SkelJson_Get(root, "skeleton");
    r.data->width = SkelJson_Float(info, "width", 0);
    r.data->height = SkelJson_Float(info, "height", 0);
    // The order is needed: slots look up bones, skins look up slots and weighted vertices check
    // bone indices, and IK constraints look up bones. The || stops at the first failure, so no
    // section is read on top of a broken one.
    if (!SkelJson_Bones(r, SkelJson_Get(root, "bones")) || !SkelJson_Slots(r, SkelJson_Get(root, "slots")) ||
        !SkelJson_Skins(r, SkelJson_Get(root, "skins")) || !SkelJson_Events(r, SkelJson_Get(root, "events")) ||
        !SkelJson_Ik(r, SkelJson_Get(root, "ik")))
        return false;
    json_object* animations = SkelJson_Get(root, "animations");
    if (animations) {
        if (!json_object_is_type(animations, json_type_object)) return SkelJson_Fail(r, "\"animations\" is no object");
        json_object_object_foreach(animations, name, anim)
        {
            if (!SkelJson_Animation(r, name, anim)) return false;
        }
    }
    return true;
}

}  // namespace

SkelData* SkelData_Read(const SkelAtlas* atlas, const char* json, size_t length, std::string* error)
{
    // The parser takes the length as an int, so a longer text has to be refused before the cast.
    if (!json || length > size_t(INT32_MAX)) {
        if (error) *error = "no JSON text";
        return nullptr;
    }
    json_tokener* tok = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tok, json, int(length));
    // Fetched while the tokener exists, because both paths below free it before the tree is read.
    json_tokener_error jerr = json_tokener_get_error(tok);
    if (!root || jerr != json_tokener_success) {
        // A null root together with success has no error text of its own, so it is described as a
        // text that is not finished.
        if (error) *error = std::string("JSON: ") + json_tokener_error_desc(jerr == json_tokener_success ? json_tokener_continue : jerr);
        if (root) json_object_put(root);
        json_tokener_free(tok);
        return nullptr;
    }
    json_tokener_free(tok);
    // Shared by all reads and atomic, so reads on several threads still get different numbers. The
    // first one is 1, which leaves 0 for data not made here.
    static std::atomic<uint64_t> s_serial{0};
    SkelReader r{atlas, new SkelData, {}};
    r.data->serial = ++s_serial;
    bool ok = SkelJson_Read(r, root);
    // Released on success and failure alike, before the result is looked at. That is possible
    // because the data and r.error hold copies and no pointers into the tree.
    json_object_put(root);
    if (!ok) {
        if (error) *error = r.error;
        SkelData_Free(r.data);
        return nullptr;
    }
    return r.data;
}

void SkelAttachment_UpdateOffset(SkelAttachment* attachment)
{
    // The original size is tested again because the caller may have set another region since the
    // read, and the corners divide by it. When a test fails, the old corners and texture
    // coordinates stay as they were. Meshes are not touched.
    if (attachment && attachment->type == SKEL_REGION && attachment->region &&
        attachment->region->originalWidth > 0 && attachment->region->originalHeight > 0)
        SkelJson_RegionOffsets(attachment);
}
