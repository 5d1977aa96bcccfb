// The skeleton built-ins: animation tracks, skins, attachments, bones,
// slots and bounds of the calling instance's skeleton state, the sprite
// queries that fill lists, and the skeleton draws. Track, box, list, map,
// subimage and instance numbers are held at the int32 range's ends: one past
// the range names nothing, where its low word would name track 0 or list 0.
#include "sprites/Function_Skeleton.h"

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/VM_Trunc.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "platform/Console.h"
#include "render/Graphics_TextureTable.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sprites/Sprite_SkeletonRun.h"

namespace {

// Gives the built-ins below one signature. The names result, self, argc and args in their bodies
// come from here; the second instance is left unnamed because none of them uses it.
#define SKELETON_BUILTIN(fn) void fn(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)

bool SkeletonFn_IsInstance(const CInstance* self)
{
    return ZBObject_IsInstance(reinterpret_cast<const ZBObjectBase*>(self));
}

// The calling instance's state after the instance-context check; null when
// its sprite is no skeleton.
CSkeletonInstance* SkeletonFn_Self(CInstance* self)
{
    Builtin_RequireInstance(self);
    // SkeletonRun_Get is reached only with a real instance. A struct or a missing self that gets
    // past the check ends as null, which the callers treat like a sprite without a skeleton.
    return SkeletonFn_IsInstance(self) ? SkeletonRun_Get(self) : nullptr;
}

// The state again once the other arguments are read: converting one may run
// script code (a struct's valueOf or toString) that deletes the sprite or
// changes the instance's, and with it the state found before.
CSkeletonInstance* SkeletonFn_Again(CInstance* self)
{
    // Leaves out the instance-context check, which the first lookup has made already, and just
    // tests and looks up again. The pointer from the first lookup must not be used after this.
    return SkeletonFn_IsInstance(self) ? SkeletonRun_Get(self) : nullptr;
}

// Null stands both for an index without a sprite and for a sprite that is no skeleton. The
// optional outputs are filled in either case; callers keep the index so that they can find the
// sprite again after converting more arguments.
CSkeletonSprite* SkeletonFn_Sprite(RValue* args, int32_t i, CSprite** sprite = nullptr, int32_t* index = nullptr)
{
    const auto id = int32_t(ZBGetRefChecked(args, i, REFTYPE_SPRITE, Sprite_Exists, false));
    CSprite* s = Sprite_Data(id);
    if (sprite) *sprite = s;
    if (index) *index = id;
    return Sprite_GetSkeleton(s);
}

// Frees what the result held, then makes it own a new array of n items. The returned pointer is
// only for filling the items in; it belongs to the result. Resizing first means each index below n
// has an item to write to.
RefArray* SkeletonFn_Array(RValue& result, int32_t n)
{
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    Array_Resize(a, n);
    return a;
}

// Adds behind whatever the list already holds; nothing is cleared. One lock covers the lookup and
// all the adds, so the list found is the one filled. An unknown list number leaves the function
// without adding.
void SkeletonFn_ListAppend(int32_t list, const std::vector<std::string>& names)
{
    DsLock lock;
    CDS_List* l = DsList_GetOrError(list);
    if (!l) return;
    for (const std::string& n : names) {
        RValue v;
        RValue_InitString(&v, n.c_str());
        l->Add(&v);
        RValue_Release(&v);
    }
}

// Red sits in the lowest byte and the bits above the third byte are ignored, as alpha comes
// separately. 0x0080FF gives red 1.0, green about 0.502 and blue 0; the callers' -1 gives white.
SkelColor SkeletonFn_Colour(int64_t colour, float alpha)
{
    const auto c = uint32_t(colour);
    return SkelColor{float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f,
                     alpha};
}

// A custom region attachment from a bitmap sprite's frame.
void SkeletonFn_CreateAttachment(CSkeletonInstance* s, const char* name, CSprite* sprite, int32_t frame, float x,
                                 float y, float xScale, float yScale, float rotation, int64_t colour, float alpha,
                                 bool replace)
{
    const char* spriteName = sprite->m_name ? sprite->m_name : "";
    // The frame count has to be positive before the remainder below is taken, which would
    // otherwise divide by zero.
    if (!sprite->HasPageEntries() || sprite->m_frameCount <= 0) {
        ReleaseConsole_Output("ERROR: Sprite '%s' is not valid for use as an attachment\n", spriteName);
        return;
    }
    // Frames past the end wrap: frame 7 of a three-frame sprite shows frame 1. The callers pass no
    // negative frame, for which the remainder would be negative too.
    const int32_t shown = frame % sprite->m_frameCount;
    const TPageEntry* e = sprite->GetPageEntry(shown);
    const CTexture* texture = e ? GR_Texture_Get(e->texturePage, true) : nullptr;
    // A texture side of zero is turned away here because the texel size below divides by it.
    if (!e || !texture || texture->width == 0 || texture->height == 0) {
        ReleaseConsole_Output("ERROR: Sprite '%s' is not valid for use as an attachment\n", spriteName);
        return;
    }
    // Size of one texel, to turn the page rectangle into texture coordinates. On a page 1024 wide,
    // a source x of 256 and a width of 128 give 0.25 to 0.375.
    const float tw = 1.0f / float(texture->width), th = 1.0f / float(texture->height);
    if (e->sourceWidth != e->boundingWidth || e->sourceHeight != e->boundingHeight)
        ErrorConsole_Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n", spriteName);
    // The entry's target offset is taken off the given position. The sprite index and the wrapped
    // frame go along with the region.
    s->CreateRegionAttachment(name, spriteName, e->texturePage, texture->width, texture->height, e->sourceWidth,
                              e->sourceHeight, float(e->sourceX) * tw, float(e->sourceY) * th,
                              float(e->sourceX + e->sourceWidth) * tw, float(e->sourceY + e->sourceHeight) * th,
                              x - float(e->targetX), y - float(e->targetY), xScale, yScale, rotation,
                              SkeletonFn_Colour(colour, alpha), replace, sprite->m_index, shown);
}

// ---- tracks ----

// After an animation is set on track 0, the image index (kept by a mix, else
// 0) counts in the new animation's frames at once (CInstance::GetImageIndex),
// so that the next frame step counts and wraps in them. Left to the next
// read (the draw), that step would be scaled from the old frames to the new
// (a new start moved on by the ratio of the lengths), or wrapped at the new
// end in the old frames (a mix would see a jump of half the animation and end
// at once).
void SkeletonFn_KeepPlace(CInstance* self)
{
    self->GetImageIndex();
}

SKELETON_BUILTIN(F_SkeletonAnimationSet)
{
    // The script gets 0 when the instance has no skeleton state and 1 once the animation has been
    // asked for.
    RValue_SetReal(&result, 0);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    const char* name = ZBGetString(args, 0);
    // The loop flag is optional: the table asks for one argument, so argc has to be looked at
    // before the second is read. Left out, the animation loops.
    const bool loop = argc > 1 ? ZBGetBool(args, 1) : true;
    if (!(s = SkeletonFn_Again(self))) return;
    bool kept = true;
    // A false return puts the image index back to 0 and track 0 at its start; after a true one the
    // index stays where it was. The state is touched again only while kept is true.
    if (!SkeletonRun_SetAnimation(s, name, 0, loop, self->m_imageSpeed == 0, &kept)) {
        self->m_imageIndex = 0;
        if (kept) s->SetTrackFrame(0, 0, SkeletonRun_GameRate());
    }
    if (kept) SkeletonFn_KeepPlace(self);
    RValue_SetReal(&result, 1);
}

SKELETON_BUILTIN(F_SkeletonAnimationSetExt)
{
    RValue_SetReal(&result, -1);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    const char* name = ZBGetString(args, 0);
    const int32_t track = ZBGetInt32Held(args, 1);
    const bool loop = argc > 2 ? ZBGetBool(args, 2) : true;
    if (!(s = SkeletonFn_Again(self))) return;
    // The state holds no such track: nothing would play, and nothing said so.
    if (track < 0 || track > SKEL_MAX_TRACK)
        ErrorConsole_Output("skeleton_animation_set_ext: track %d is outside 0 to %d\n", track, SKEL_MAX_TRACK);
    bool kept = true;
    // The animation has to be set on every track, so that call stands to the left of the track
    // test. Only track 0 is tied to the image index: a set on track 2 leaves the index alone.
    if (!SkeletonRun_SetAnimation(s, name, track, loop, self->m_imageSpeed == 0, &kept) && track == 0) {
        self->m_imageIndex = 0;
        if (kept) s->SetTrackFrame(0, 0, SkeletonRun_GameRate());
    }
    if (kept && track == 0) SkeletonFn_KeepPlace(self);
    RValue_SetReal(&result, 1);
}

SKELETON_BUILTIN(F_SkeletonAnimationGet)
{
    // The empty string is set first and remains the answer when there is no state, or when
    // converting the track number lets go of it.
    RValue_SetString(&result, "");
    CSkeletonInstance* s = SkeletonFn_Self(self);
    // Serves two names: skeleton_animation_get comes without an argument and means track 0, the
    // ext form passes its track.
    const int32_t track = argc == 1 ? ZBGetInt32Held(args, 0) : 0;
    if (s) s = SkeletonFn_Again(self);
    if (s) RValue_SetString(&result, s->GetTrackAnimationName(track).c_str());
}

SKELETON_BUILTIN(F_SkeletonAnimationMix)
{
    // Stays -1 for a missing state and for a refused duration; 1 means the mix was handed to the
    // state.
    RValue_SetReal(&result, -1);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    const char* from = ZBGetString(args, 0);
    const char* to = ZBGetString(args, 1);
    const float duration = ZBGetFloat(args, 2);
    // No number, or a mix that never ends (the new animation would never show).
    if (!std::isfinite(duration)) {
        ErrorConsole_Output("skeleton_animation_mix: duration %g is not a finite number\n", double(duration));
        return;
    }
    if (!(s = SkeletonFn_Again(self))) return;
    s->SetAnimationMix(from, to, duration);
    RValue_SetReal(&result, 1);
}

SKELETON_BUILTIN(F_SkeletonAnimationGetDuration)
{
    RValue_SetReal(&result, 0);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    const char* name = ZBGetString(args, 0);
    if (!(s = SkeletonFn_Again(self))) return;
    // The duration is returned as the animation data has it, without a frame rate;
    // skeleton_animation_get_frames is the one that counts frames. An unknown name warns and
    // leaves 0.
    const SkelAnimation* a = SkelData_FindAnimation(s->m_data, name);
    if (!a) ErrorConsole_Output("WARNING: Could not find animation \"%s\"\n", name);
    else RValue_SetReal(&result, a->duration);
}

SKELETON_BUILTIN(F_SkeletonAnimationGetFrames)
{
    RValue_SetReal(&result, 0);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    const char* name = ZBGetString(args, 0);
    if (!(s = SkeletonFn_Again(self))) return;
    if (!SkelData_FindAnimation(s->m_data, name)) ErrorConsole_Output("WARNING: Could not find animation \"%s\"\n", name);
    // Counted at the game's rate. An unknown name is warned about, but the count is still asked
    // for and its answer returned.
    RValue_SetReal(&result, Skeleton_AnimationFrames(s->m_data, name, SkeletonRun_GameRate()));
}

SKELETON_BUILTIN(F_SkeletonAnimationClear)
{
    RValue_SetReal(&result, 0);
    // The pointer is only tested, not kept, because reading the track number may run script code.
    // The one used afterwards comes from SkeletonFn_Again; the track readers below follow the same
    // pattern.
    if (!SkeletonFn_Self(self)) return;
    const int32_t track = ZBGetInt32Held(args, 0);
    if (CSkeletonInstance* s = SkeletonFn_Again(self)) s->ClearTrack(track);
}

// Counts in frames at the game's rate, as skeleton_animation_set_frame does, so a frame read here
// can be written back there. The position built-ins work at the sprite's rate instead.
SKELETON_BUILTIN(F_SkeletonAnimationGetFrame)
{
    RValue_SetReal(&result, -1);
    if (!SkeletonFn_Self(self)) return;
    const int32_t track = ZBGetInt32Held(args, 0);
    if (CSkeletonInstance* s = SkeletonFn_Again(self))
        RValue_SetReal(&result, s->GetTrackFrame(track, SkeletonRun_GameRate()));
}

SKELETON_BUILTIN(F_SkeletonAnimationSetFrame)
{
    RValue_SetReal(&result, 0);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    const int32_t track = ZBGetInt32Held(args, 0);
    const float frame = ZBGetFloat(args, 1);
    if (!std::isfinite(frame)) {
        ErrorConsole_Output("skeleton_animation_set_frame: frame %g is not a finite number\n", double(frame));
        return;
    }
    // The state is looked up again after both numbers are read; the result is 0 whether or not a
    // frame was set.
    if (!(s = SkeletonFn_Again(self))) return;
    s->SetTrackFrame(track, frame, SkeletonRun_GameRate());
}

SKELETON_BUILTIN(F_SkeletonAnimationIsLooping)
{
    RValue_SetBool(&result, false);
    if (!SkeletonFn_Self(self)) return;
    const int32_t track = ZBGetInt32Held(args, 0);
    if (CSkeletonInstance* s = SkeletonFn_Again(self)) RValue_SetBool(&result, s->IsTrackLooping(track));
}

SKELETON_BUILTIN(F_SkeletonAnimationIsFinished)
{
    RValue_SetBool(&result, false);
    if (!SkeletonFn_Self(self)) return;
    const int32_t track = ZBGetInt32Held(args, 0);
    if (CSkeletonInstance* s = SkeletonFn_Again(self)) RValue_SetBool(&result, s->IsTrackFinished(track));
}

SKELETON_BUILTIN(F_SkeletonAnimationGetPosition)
{
    RValue_SetReal(&result, -1);
    // The track is read before the state is looked up, so no script code can come between finding
    // the state and using it, and one lookup is enough.
    const int32_t track = ZBGetInt32Held(args, 0);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    // The length and the frame at one rate, the sprite's: the frame taken at
    // the game's put a sprite counted at its own rate out of proportion.
    // Lengths past the integer range (absurd key times) count as the largest integer.
    const float rate = SkeletonRun_SpriteRate(Sprite_Data(self->m_spriteIndex));
    // Both values are cut to whole frames before dividing. A length of 29.6 and a frame of 14.8
    // give 14 / 29, about 0.483.
    const int32_t duration = VM_TruncHeld32(s->GetTrackDuration(track, rate));
    const int32_t frame = VM_TruncHeld32(s->GetTrackFrame(track, rate));
    // A track shorter than one frame would divide by zero; the script sees the -1 set at the
    // start.
    if (duration == 0) return;
    RValue_SetReal(&result, std::fmin(std::fmax(float(frame) / float(duration), 0.0f), 1.0f));
}

SKELETON_BUILTIN(F_SkeletonAnimationSetPosition)
{
    RValue_SetReal(&result, 0);
    const int32_t track = ZBGetInt32Held(args, 0);
    const float position = ZBGetFloat(args, 1);
    if (!std::isfinite(position)) {
        ErrorConsole_Output("skeleton_animation_set_position: position %g is not a finite number\n", double(position));
        return;
    }
    // Only the fraction counts: 1.25 becomes 0.25, and -0.25 becomes 0.75 through the line below.
    // A position of exactly 1 is therefore the start, not the end.
    float p = position - std::trunc(position);
    if (p < 0) p += 1;
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    const float rate = SkeletonRun_SpriteRate(Sprite_Data(self->m_spriteIndex));  // as _get_position
    const int32_t duration = VM_TruncHeld32(s->GetTrackDuration(track, rate));
    if (duration == 0) return;
    // With 30 frames, 0.75 gives 22.5 and so frame 22. The upper limit is needed because a tiny
    // negative position plus 1 can round to 1.0, which would ask for frame 30 where 29 is the
    // last.
    const int32_t frame = std::min(std::max(VM_TruncHeld32(float(duration) * p), 0), duration - 1);
    // Written at the rate the length was taken at; a different rate here would put the track at
    // another place than the one asked for.
    s->SetTrackFrame(track, float(frame), rate);
}

SKELETON_BUILTIN(F_SkeletonAnimationGetEventFrames)
{
    CSkeletonInstance* s = SkeletonFn_Self(self);
    std::vector<float> frames;
    if (s) {
        const char* animation = ZBGetString(args, 0);
        const char* event = ZBGetString(args, 1);
        if ((s = SkeletonFn_Again(self))) frames = s->GetEventFrames(animation, event, SkeletonRun_GameRate());
    }
    // The script gets an array in every case: a missing state and an event without frames both
    // give one item, -1.
    if (frames.empty()) frames.push_back(-1);
    RefArray* a = SkeletonFn_Array(result, int32_t(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i) RValue_SetReal(Array_ItemPtr(a, int32_t(i)), frames[i]);
}

// ---- skins and attachments ----

SKELETON_BUILTIN(F_SkeletonSkinSet)
{
    RValue_SetReal(&result, -1);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    // Tried before the argument is read as a string, so that a skin struct from
    // skeleton_skin_create is used as such and not turned into a name.
    if (CSkeletonSkin* skin = SkeletonSkin_FromValue(&args[0])) {
        s->SetCustomSkin(skin);
        return;
    }
    const char* name = ZBGetString(args, 0);
    if (!(s = SkeletonFn_Again(self))) return;
    s->SetSkin(name);
    RValue_SetReal(&result, 1);
}

SKELETON_BUILTIN(F_SkeletonSkinCreate)
{
    RValue_InitUndefined(&result);
    const char* name = ZBGetString(args, 0);
    std::vector<std::string> names;
    // The kind is tested before the array pointer is read, since the value holds one only for an
    // array. An element that is no string is reported and adds nothing to the names.
    if (KindOf(&args[1]) != VALUE_ARRAY) {
        Error_Report("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array", RValue_KindName(&args[1]));
    } else {
        RefArray* a = args[1].pRefArray;
        for (int32_t i = 0; i < Array_Length(a); ++i) {
            const RValue* e = Array_ItemPtr(a, i);
            // The names are copied out of the script array, with a null text counted as an empty
            // name, so the skin is made from strings of our own.
            if (KindOf(e) == VALUE_STRING) names.emplace_back(e->pRefString->text ? e->pRefString->text : "");
            else
                Error_Report("skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String",
                             i, RValue_KindName(e));
        }
    }
    // Looked up only after the arguments have been read, so a second lookup is not needed.
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    // The new skin becomes the result directly as a struct value. The result was set to undefined
    // before, so there is nothing to release.
    result.pObj = s->CreateSkin(name, names);
    result.flags = 0;
    result.kind = VALUE_STRUCT;
}

SKELETON_BUILTIN(F_SkeletonSkinGet)
{
    RValue_SetString(&result, "");
    if (CSkeletonInstance* s = SkeletonFn_Self(self)) RValue_SetString(&result, s->GetSkin().c_str());
}

SKELETON_BUILTIN(F_SkeletonAttachmentSet)
{
    RValue_SetReal(&result, -1);
    const char* slot = ZBGetString(args, 0);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    // The kind of the second argument decides its meaning: a string names an attachment, the
    // number -1 empties the slot, and everything else is taken as a sprite.
    const uint32_t kind = KindOf(&args[1]);
    std::string name;
    bool none = false;
    if (kind == VALUE_STRING) {
        name = ZBGetString(args, 1);
    } else if ((kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64) && ZBGetInt64(args, 1) == -1) {
        none = true;
    } else {
        CSprite* sprite = Sprite_Data(int32_t(ZBGetRefChecked(args, 1, REFTYPE_SPRITE, Sprite_Exists, false)));
        if (!sprite || !(s = SkeletonFn_Again(self))) return;
        // The sprite's name doubles as the attachment's name, so a second call with the same
        // sprite finds the region made by the first one.
        name = sprite->m_name ? sprite->m_name : "";
        // Created only when the name is not found: frame 0, placed by the sprite's origin, at
        // scale 1, not turned, white and opaque.
        if (!s->FindAttachment(slot, name.c_str(), true))
            SkeletonFn_CreateAttachment(s, name.c_str(), sprite, 0, float(sprite->m_xOrigin), float(sprite->m_yOrigin),
                                        1, 1, 0, -1, 1, false);
    }
    // Null, not an empty string, is what asks for no attachment. The name lives in a local string,
    // so it does not depend on the sprite still being there.
    s->SetAttachment(slot, none ? nullptr : name.c_str(), false);
    RValue_SetReal(&result, 1);
}

SKELETON_BUILTIN(F_SkeletonAttachmentGet)
{
    RValue_SetString(&result, "");
    if (!SkeletonFn_Self(self)) return;
    const char* slot = ZBGetString(args, 0);
    if (CSkeletonInstance* s = SkeletonFn_Again(self)) RValue_SetString(&result, s->GetAttachment(slot).c_str());
}

// Shared body of the create and replace built-ins. The colour flag says whether arguments 8 and 9
// exist and may be read; the replace flag is passed through to the region's creation.
void SkeletonFn_Create(RValue& result, CInstance* self, RValue* args, bool colour, bool replace)
{
    RValue_SetReal(&result, -1);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    const char* name = ZBGetString(args, 0);
    const auto spriteIndex = int32_t(ZBGetRefChecked(args, 1, REFTYPE_SPRITE, Sprite_Exists, false));
    const int32_t frame = ZBGetInt32Held(args, 2);
    CSprite* sprite = nullptr;
    // A negative frame is refused here because SkeletonFn_CreateAttachment takes a remainder of it
    // to pick the frame.
    if (!(sprite = Sprite_Data(spriteIndex)) || frame < 0 || !(s = SkeletonFn_Again(self))) return;
    if (sprite->m_kind != SPRITE_KIND_BITMAP) {
        ReleaseConsole_Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                              sprite->m_name ? sprite->m_name : "");
        return;
    }
    // Arguments 3 to 7. Eight arguments end here; the colour forms add two, which makes the 10 of
    // their rows.
    const auto p = ZBGetFloats<5>(args, 3);  // x, y, x scale, y scale, rotation
    const int64_t tint = colour ? ZBGetInt64(args, 8) : -1;
    const float alpha = colour ? ZBGetFloat(args, 9) : 1;
    // Up to seven values have been converted since the first lookup, each a chance for script code
    // to delete the sprite or change the instance's, so both pointers are taken afresh.
    if (!(sprite = Sprite_Data(spriteIndex)) || !(s = SkeletonFn_Again(self))) return;
    SkeletonFn_CreateAttachment(s, name, sprite, frame, p[0], p[1], p[2], p[3], p[4], tint, alpha, replace);
    RValue_SetReal(&result, 1);
}

SKELETON_BUILTIN(F_SkeletonAttachmentCreate) { SkeletonFn_Create(result, self, args, false, false); }
SKELETON_BUILTIN(F_SkeletonAttachmentCreateColour) { SkeletonFn_Create(result, self, args, true, false); }
SKELETON_BUILTIN(F_SkeletonAttachmentReplace) { SkeletonFn_Create(result, self, args, false, true); }
SKELETON_BUILTIN(F_SkeletonAttachmentReplaceColour) { SkeletonFn_Create(result, self, args, true, true); }

SKELETON_BUILTIN(F_SkeletonAttachmentDestroy)
{
    // Undefined is returned in every case; a name that matches nothing only shows up on the
    // console.
    RValue_InitUndefined(&result);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    const char* name = ZBGetString(args, 0);
    if (s) s = SkeletonFn_Again(self);
    if (s && !s->DestroyAttachment(name))
        ErrorConsole_Output("skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n", name);
}

SKELETON_BUILTIN(F_SkeletonAttachmentExists)
{
    RValue_InitUndefined(&result);
    if (!SkeletonFn_Self(self)) return;
    const char* name = ZBGetString(args, 0);
    // No slot is named here, while skeleton_attachment_set searches with its slot. Without a
    // skeleton state the result stays undefined instead of false.
    if (CSkeletonInstance* s = SkeletonFn_Again(self)) RValue_SetBool(&result, s->FindAttachment(nullptr, name, true));
}

SKELETON_BUILTIN(F_SkeletonCollisionDrawSet)
{
    RValue_SetReal(&result, -1);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    s->m_drawCollision = ZBGetBool(args, 0);
    RValue_SetReal(&result, 1);
}

// ---- bones ----

CDS_Map* SkeletonFn_Map(int32_t index)
{
    // Negative numbers, among them a value held at the lower end of the range, end here as null
    // and are never looked up.
    return index >= 0 ? DsMap_Get(index) : nullptr;
}

void SkeletonFn_MapReal(CDS_Map* map, const char* key, double value)
{
    RValue k, v;
    RValue_InitString(&k, key);
    RValue_SetReal(&v, value);
    map->Set(&k, &v, nullptr);
    // Only the key is released: a real holds no reference. SkeletonFn_MapString has to release its
    // value too.
    RValue_Release(&k);
}

void SkeletonFn_MapString(CDS_Map* map, const char* key, const char* value)
{
    RValue k, v;
    RValue_InitString(&k, key);
    RValue_InitString(&v, value);
    map->Set(&k, &v, nullptr);
    RValue_Release(&k);
    RValue_Release(&v);
}

// What a bone set takes from a ds_map: the value of each key the map holds,
// read before the bone is found. Converting one (a struct's valueOf) runs
// script that may destroy the map or let go of the state or the sprite the
// bone belongs to, so the map is found again for every key and each value
// converts from a reference of its own.
template <size_t N>
struct SkeletonFnMapValues {
    // Values and flags share the index of the key list. The flag is what tells a key holding 0
    // from a key the map lacks, so value must not be read without it.
    float value[N] = {};
    bool has[N] = {};
};

template <size_t N>
SkeletonFnMapValues<N> SkeletonFn_MapRead(int32_t mapIndex, const char* const (&keys)[N])
{
    SkeletonFnMapValues<N> out;
    for (size_t i = 0; i < N; ++i) {
        CDS_Map* map = SkeletonFn_Map(mapIndex);
        // When a conversion has destroyed the map, the remaining keys count as absent, while the
        // values read before are kept.
        if (!map) break;
        RValue k, v;
        RValue_InitString(&k, keys[i]);
        RValue_InitUndefined(&v);
        // Releases key and value on each way out of the round, also when the key is not found.
        // That is why the value is set to undefined first: there must be something valid to
        // release.
        const RValue_ReleasePair release{&k, &v};
        const DsMapEntry* e = map->Find(&k);
        if (!e) continue;
        RValue_CopyConstruct(&v, &e->value);
        out.value[i] = float(RValue_ToReal(&v));
        out.has[i] = true;
    }
    return out;
}

SKELETON_BUILTIN(F_SkeletonBoneDataGet)
{
    RValue_SetReal(&result, -1);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    DsLock lock;
    const char* name = ZBGetString(args, 0);
    const int32_t mapIndex = ZBGetInt32Held(args, 1);
    if (!(s = SkeletonFn_Again(self))) return;
    const int32_t bone = SkelData_FindBone(s->m_data, name);
    CDS_Map* map = SkeletonFn_Map(mapIndex);
    // From here on the state is known to exist: -1 meant no skeleton, 0 now means an unknown bone
    // or map, and 1 at the end means the map was filled.
    RValue_SetReal(&result, 0);
    if (bone < 0 || !map) return;
    const SkelBoneData& b = s->m_data->bones[size_t(bone)];
    // Cleared only after bone and map have both been found, so a failed call leaves the script's
    // map as it was. A successful one drops all earlier keys.
    map->Clear();
    SkeletonFn_MapReal(map, "length", b.length);
    SkeletonFn_MapReal(map, "x", b.x);
    SkeletonFn_MapReal(map, "y", b.y);
    SkeletonFn_MapReal(map, "angle", b.rotation);
    SkeletonFn_MapReal(map, "xscale", b.scaleX);
    SkeletonFn_MapReal(map, "yscale", b.scaleY);
    // A root bone has a negative parent index and gets an empty string, so the key is present for
    // every bone.
    SkeletonFn_MapString(map, "parent", b.parent >= 0 ? s->m_data->bones[size_t(b.parent)].name.c_str() : "");
    RValue_SetReal(&result, 1);
}

SKELETON_BUILTIN(F_SkeletonBoneDataSet)
{
    RValue_SetReal(&result, -1);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    DsLock lock;
    const char* name = ZBGetString(args, 0);
    const int32_t mapIndex = ZBGetInt32Held(args, 1);
    if (!(s = SkeletonFn_Again(self))) return;
    RValue_SetReal(&result, 0);
    // Checked before the values are read, so an unknown bone or map gives 0 without running any
    // conversion.
    if (SkelData_FindBone(s->m_data, name) < 0 || !SkeletonFn_Map(mapIndex)) return;
    static const char* const keys[] = {"length", "x", "y", "angle", "xscale", "yscale"};
    const auto values = SkeletonFn_MapRead(mapIndex, keys);
    // Found again: see SkeletonFn_MapRead.
    const int32_t bone = (s = SkeletonFn_Again(self)) ? SkelData_FindBone(s->m_data, name) : -1;
    if (bone < 0) return;
    // The setup values are the sprite's, shared by all its instances.
    auto& b = const_cast<SkelBoneData&>(s->m_data->bones[size_t(bone)]);
    // The order has to match the key list above, since one index runs through both. Only keys the
    // map holds are written: a map with just x set to 0 moves x to 0 and leaves the rest.
    float* fields[] = {&b.length, &b.x, &b.y, &b.rotation, &b.scaleX, &b.scaleY};
    for (size_t k = 0; k < std::size(keys); ++k)
        if (values.has[k]) *fields[k] = values.value[k];
    RValue_SetReal(&result, 1);
}

// Bone world positions are kept in the skeleton's own frame; scripts see them
// turned by the instance's image angle about the skeleton's origin.
struct SkeletonFn_ImageTurn {
    // Cosine and sine of the turn, and the skeleton's origin that it goes about. They are copies,
    // so the turn must be built again after the instance or its skeleton has moved.
    float c, n, ox, oy;
    SkeletonFn_ImageTurn(const CInstance* self, const CSkeletonInstance* s)
        : ox(s->m_skeleton->x), oy(s->m_skeleton->y)
    {
        // The angle is negated because image angles run counter-clockwise while y points down. At
        // 90 degrees the cosine is 0 and the sine -1, so a point 10 to the right of the origin
        // lands 10 above it.
        const float t = Geometry_Radians(-self->m_imageAngle);
        c = std::cos(t);
        n = std::sin(t);
    }
    void ToScreen(float x, float y, float* wx, float* wy) const
    {
        *wx = c * (x - ox) - n * (y - oy) + ox;
        *wy = n * (x - ox) + c * (y - oy) + oy;
    }
    // The inverse of ToScreen, with the sign of the sine swapped. In the 90-degree case the point
    // 10 above the origin comes back to 10 at its right.
    void ToSkeleton(float x, float y, float* bx, float* by) const
    {
        *bx = c * (x - ox) + n * (y - oy) + ox;
        *by = -n * (x - ox) + c * (y - oy) + oy;
    }
};

SKELETON_BUILTIN(F_SkeletonBoneStateGet)
{
    RValue_SetReal(&result, -1);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    // A state can exist without a skeleton, and this built-in reads live bones, so both are
    // tested, here and again after the arguments are read.
    if (!s || !s->m_skeleton) return;
    DsLock lock;
    const char* name = ZBGetString(args, 0);
    const int32_t mapIndex = ZBGetInt32Held(args, 1);
    if (!(s = SkeletonFn_Again(self)) || !s->m_skeleton) return;
    const int32_t bone = Skel_FindBone(s->m_skeleton, name);
    CDS_Map* map = SkeletonFn_Map(mapIndex);
    RValue_SetReal(&result, 0);
    if (bone < 0 || !map) return;
    const SkelBone& b = s->m_skeleton->bones[size_t(bone)];
    const SkeletonFn_ImageTurn turn(self, s);
    float wx, wy;
    // The world place is worked out before the map is touched; x and y below remain the bone's own
    // values, without the turn.
    turn.ToScreen(b.worldX, b.worldY, &wx, &wy);
    map->Clear();
    SkeletonFn_MapReal(map, "x", b.x);
    SkeletonFn_MapReal(map, "y", b.y);
    SkeletonFn_MapReal(map, "angle", b.rotation);
    SkeletonFn_MapReal(map, "xscale", b.scaleX);
    SkeletonFn_MapReal(map, "yscale", b.scaleY);
    SkeletonFn_MapReal(map, "worldX", wx);
    SkeletonFn_MapReal(map, "worldY", wy);
    // The image angle is taken off the world angles too, so that they go with the turned world
    // position.
    SkeletonFn_MapReal(map, "worldAngleX", SkelBone_WorldRotationX(b) - self->m_imageAngle);
    SkeletonFn_MapReal(map, "worldAngleY", SkelBone_WorldRotationY(b) - self->m_imageAngle);
    SkeletonFn_MapReal(map, "worldScaleX", SkelBone_WorldScaleX(b));
    SkeletonFn_MapReal(map, "worldScaleY", SkelBone_WorldScaleY(b));
    SkeletonFn_MapReal(map, "appliedAngle", b.arotation);
    // For a root bone the key is left out, where skeleton_bone_data_get stores an empty string.
    if (b.parent >= 0) SkeletonFn_MapString(map, "parent", s->m_skeleton->bones[size_t(b.parent)].data->name.c_str());
    RValue_SetReal(&result, 1);
}

SKELETON_BUILTIN(F_SkeletonBoneStateSet)
{
    RValue_SetReal(&result, -1);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s || !s->m_skeleton) return;
    DsLock lock;
    const char* name = ZBGetString(args, 0);
    const int32_t mapIndex = ZBGetInt32Held(args, 1);
    if (!(s = SkeletonFn_Again(self)) || !s->m_skeleton) return;
    RValue_SetReal(&result, 0);
    if (Skel_FindBone(s->m_skeleton, name) < 0 || !SkeletonFn_Map(mapIndex)) return;
    // Names the places in the key list below, so the two orders have to be changed together.
    enum { ANGLE, XSCALE, YSCALE, WORLD_X, WORLD_Y, X, Y };
    static const char* const keys[] = {"angle", "xscale", "yscale", "worldX", "worldY", "x", "y"};
    const auto values = SkeletonFn_MapRead(mapIndex, keys);
    // Found again: see SkeletonFn_MapRead.
    s = SkeletonFn_Again(self);
    const int32_t bone = s && s->m_skeleton ? Skel_FindBone(s->m_skeleton, name) : -1;
    if (bone < 0) return;
    SkelBone& b = s->m_skeleton->bones[size_t(bone)];
    // Overwrites a field only when the map holds the key; all others keep the value they have now.
    const auto take = [&values](int key, float* field) {
        if (values.has[key]) *field = values.value[key];
    };
    take(ANGLE, &b.rotation);
    take(XSCALE, &b.scaleX);
    take(YSCALE, &b.scaleY);
    const SkeletonFn_ImageTurn turn(self, s);
    float wx, wy, bx, by;
    // Starts from where the bone is now, in the coordinates scripts see. A map with only worldX
    // thus changes that axis and keeps the present worldY.
    turn.ToScreen(b.worldX, b.worldY, &wx, &wy);
    take(WORLD_X, &wx);
    take(WORLD_Y, &wy);
    turn.ToSkeleton(wx, wy, &bx, &by);
    // Tells whether the world place was really changed. A map filled by skeleton_bone_state_get
    // and edited only in x comes back within 0.01 of the old place, the rest being rounding, and
    // then x and y count. If worldX was moved from 100 to 120, the world place wins and x and y
    // from the map are ignored.
    if (std::fabs(bx - b.worldX) < 0.01f && std::fabs(by - b.worldY) < 0.01f) {
        take(X, &b.x);
        take(Y, &b.y);
    } else {
        // The place in the frame the bone hangs on: its parent's, or the
        // skeleton's own for a root bone (a collapsed frame reaches no point).
        Skel_SetYDown(true);
        if (!Skel_WorldToParent(s->m_skeleton, b, bx, by, &b.x, &b.y)) b.x = b.y = 0;
    }
    // Marks the state as changed, since the bone's fields were written directly and not through
    // one of its methods.
    s->m_changed = true;
    RValue_SetReal(&result, 1);
}

// ---- slots and bounds ----

void SkeletonFn_SlotMaps(int32_t list, const std::vector<CSkeletonSprite::SlotInfo>& slots)
{
    // The calls below whose names end in Locked take no lock of their own by that contract, so
    // this one has to be held across the whole loop.
    DsLock lock;
    // Tested before any map is made; otherwise an unknown list would leave maps behind that no
    // list holds.
    if (!DsList_GetOrError(list)) return;
    for (const CSkeletonSprite::SlotInfo& slot : slots) {
        const int32_t map = DsMap_CreateWithPairs(0);
        DsMap_AddStringLocked(map, "name", slot.name.c_str());
        DsMap_AddStringLocked(map, "bone", slot.bone.c_str());
        DsMap_AddStringLocked(map, "attachment", slot.attachment.c_str());
        // The map goes in marked as a map, not as a bare number, so the list can tell it from a
        // real with the same value.
        DsList_AddMarkedMapLocked(list, map);
    }
}

SKELETON_BUILTIN(F_SkeletonSlotDataInstance)
{
    RValue_SetReal(&result, -1);
    if (!self) return;
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s || !s->m_skeleton) return;
    // The names are copied first and the list number is converted afterwards. That conversion may
    // run script code that lets go of the state, and nothing of the state is read after it.
    std::vector<CSkeletonSprite::SlotInfo> slots;
    for (const SkelSlot& slot : s->m_skeleton->slots)
        slots.push_back({slot.data->name, s->m_data->bones[size_t(slot.data->bone)].name,
                         slot.attachment ? slot.attachment->name : "(none)"});
    SkeletonFn_SlotMaps(ZBGetInt32Held(args, 0), slots);
    RValue_SetReal(&result, 1);
}

SKELETON_BUILTIN(F_SkeletonSlotColourSet)
{
    RValue_SetReal(&result, -1);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (!s) return;
    const char* slot = ZBGetString(args, 0);
    // Read as 64 bits and cut to 32, so -1 and 4294967295 both give 0xFFFFFFFF instead of being
    // held at the end of the signed range.
    const auto colour = uint32_t(ZBGetInt64(args, 1));
    const float alpha = ZBGetFloat(args, 2);
    if (!(s = SkeletonFn_Again(self))) return;
    // Colour and alpha are stored by separate calls, and the state is then marked as changed once
    // for both.
    s->SetSlotColour(slot, colour);
    s->SetSlotAlpha(slot, alpha);
    s->m_changed = true;
    RValue_SetReal(&result, 1);
}

SKELETON_BUILTIN(F_SkeletonSlotColourGet)
{
    // A script sees -1 when the instance has no skeleton state; the alpha getter answers the same
    // way.
    RValue_SetReal(&result, -1);
    if (!SkeletonFn_Self(self)) return;
    const char* slot = ZBGetString(args, 0);
    if (CSkeletonInstance* s = SkeletonFn_Again(self)) RValue_SetReal(&result, double(s->GetSlotColour(slot)));
}

SKELETON_BUILTIN(F_SkeletonSlotAlphaGet)
{
    RValue_SetReal(&result, -1);
    if (!SkeletonFn_Self(self)) return;
    const char* slot = ZBGetString(args, 0);
    if (CSkeletonInstance* s = SkeletonFn_Again(self)) RValue_SetReal(&result, s->GetSlotAlpha(slot));
}

SKELETON_BUILTIN(F_SkeletonGetMinMax)
{
    CSkeletonInstance* s = SkeletonFn_Self(self);
    float box[4] = {0, 0, 0, 0};
    if (s) s->UpdateBounds();  // the skeleton as it stands now
    // Zeroed again on failure, so the script gets four zeros and not a box that was filled in
    // part.
    if (!s || !s->GetMinMax(box)) box[0] = box[1] = box[2] = box[3] = 0;
    RefArray* a = SkeletonFn_Array(result, 4);
    for (int32_t i = 0; i < 4; ++i) RValue_SetReal(Array_ItemPtr(a, i), box[i]);
}

SKELETON_BUILTIN(F_SkeletonGetNumBounds)
{
    RValue_SetReal(&result, 0);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (s) s->UpdateBounds();
    // There may be no bounds even after the update, which leaves the count at 0.
    if (s && s->m_bounds) RValue_SetReal(&result, double(s->m_bounds->polygons.size()));
}

SKELETON_BUILTIN(F_SkeletonGetBounds)
{
    // Read before the state is looked up, so its conversion cannot take the state away. The
    // largest index that skeleton_get_bounds takes is one less than skeleton_get_num_bounds
    // returns.
    const int32_t index = ZBGetInt32Held(args, 0);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    if (s) s->UpdateBounds();
    // A bad index and a missing state give the same shape as an empty polygon: a count of 0 and an
    // empty name, so scripts can read the first two items in any case.
    if (!s || !s->m_bounds || index < 0 || size_t(index) >= s->m_bounds->polygons.size()) {
        RefArray* a = SkeletonFn_Array(result, 2);
        RValue_SetReal(Array_ItemPtr(a, 0), 0);
        RValue_InitString(Array_ItemPtr(a, 1), "");
        return;
    }
    const std::vector<float>& p = s->m_bounds->polygons[size_t(index)];
    const int32_t count = int32_t(p.size() / 2);
    // Layout: the corner count, the box's name, then x and y of each corner. A box with four
    // corners makes 2 + 8 = 10 items.
    RefArray* a = SkeletonFn_Array(result, 2 + count * 2);
    RValue_SetReal(Array_ItemPtr(a, 0), count);
    // Boxes and polygons run in parallel, so the index checked against the polygons also finds the
    // name.
    RValue_InitString(Array_ItemPtr(a, 1), s->m_bounds->boxes[size_t(index)]->name.c_str());
    for (int32_t i = 0; i < count * 2; ++i) RValue_SetReal(Array_ItemPtr(a, 2 + i), p[size_t(i)]);
}

SKELETON_BUILTIN(F_SkeletonFindSlot)
{
    RValue_InitUndefined(&result);
    CSkeletonInstance* s = SkeletonFn_Self(self);
    const float px = ZBGetFloat(args, 0), py = ZBGetFloat(args, 1);
    const int32_t list = ZBGetInt32Held(args, 2);
    // Without a state the arguments are still read, but the list stays as it was and the result
    // undefined.
    if (s) s = SkeletonFn_Again(self);
    if (!s || !Sprite_Data(self->m_spriteIndex)) return;
    // The index as the draw reads it, in the animation's frames now.
    float frame = self->GetImageIndex();
    const float d = s->GetTrackDuration(0, SkeletonRun_SpriteRate(Sprite_Data(self->m_spriteIndex)));
    // Brings the index into the animation's length: with a length of 10, an index of 12.5 becomes
    // 2.5.
    if (frame < 0 || frame >= d) frame = Float_WrapMod(frame, d);
    // The slots are tested against a pose made now, at the instance's present frame, place and
    // scale, and not against one left from an earlier draw. This changes the state and may run
    // events, hence the test that follows.
    SkeletonRun_Pose(s, self, nullptr, frame, self->m_x, self->m_y, self->m_imageXScale, self->m_imageYScale,
                     self->m_imageAngle);
    // An event let go of the state, or of the sprite's skeleton.
    if (self->m_skeleton != s || !SkeletonRun_HasData(s)) return;
    // The draw turns the pose about the skeleton's position by the image
    // angle: the point is taken back into the pose's own frame.
    float bx = px, by = py;
    SkeletonFn_ImageTurn(self, s).ToSkeleton(px, py, &bx, &by);
    std::vector<std::string> names = SkeletonInstance_FindSlotsAtPoint(*s, bx, by);
    // Taken only after the pose and the search, so the lock is not held while events run.
    DsLock lock;
    CDS_List* l = DsList_GetOrError(list);
    if (!l) return;
    // Emptied even when no slot was hit, so an empty list means no hit. The list queries on
    // sprites add to the list instead.
    l->Clear();
    for (const std::string& n : names) {
        RValue v;
        RValue_InitString(&v, n.c_str());
        l->Add(&v);
        RValue_Release(&v);
    }
}

// ---- sprite queries ----

// The skeleton of argument 0 once the list index (argument 1) is read: the
// index's conversion may run script code (a struct's valueOf) that deletes
// the sprite. Null, with the report, when the sprite is no skeleton to
// begin with; null without one when the conversion let go of it.
CSkeletonSprite* SkeletonFn_SpriteAndList(RValue* args, const char* name, int32_t* list)
{
    int32_t index = -1;
    if (!SkeletonFn_Sprite(args, 0, nullptr, &index)) {
        Error_Report("%s: Sprite is not a Skeleton", name);
        return nullptr;
    }
    *list = ZBGetInt32Held(args, 1);
    return Sprite_GetSkeleton(Sprite_Data(index));
}

template <typename List>
void SkeletonFn_SpriteList(RValue& result, RValue* args, const char* name, List list)
{
    // All four list built-ins return this -1 whether or not the list was filled; the names reach
    // the script through the list alone. They are gathered before SkeletonFn_ListAppend takes its
    // lock.
    RValue_SetReal(&result, -1);
    int32_t listIndex = -1;
    if (CSkeletonSprite* skeleton = SkeletonFn_SpriteAndList(args, name, &listIndex))
        SkeletonFn_ListAppend(listIndex, list(skeleton));
}

SKELETON_BUILTIN(F_SkeletonAnimationList)
{
    SkeletonFn_SpriteList(result, args, "skeleton_animation_list", [](CSkeletonSprite* k) { return k->ListAnimations(); });
}
SKELETON_BUILTIN(F_SkeletonSkinList)
{
    SkeletonFn_SpriteList(result, args, "skeleton_skin_list", [](CSkeletonSprite* k) { return k->ListSkins(); });
}
SKELETON_BUILTIN(F_SkeletonBoneList)
{
    SkeletonFn_SpriteList(result, args, "skeleton_bone_list", [](CSkeletonSprite* k) { return k->ListBones(); });
}
SKELETON_BUILTIN(F_SkeletonSlotList)
{
    SkeletonFn_SpriteList(result, args, "skeleton_slot_list", [](CSkeletonSprite* k) { return k->ListSlots(); });
}

SKELETON_BUILTIN(F_SkeletonSlotData)
{
    RValue_SetReal(&result, -1);
    int32_t list = -1;
    CSkeletonSprite* skeleton = SkeletonFn_SpriteAndList(args, "skeleton_slot_map", &list);
    if (!skeleton) return;
    // Asks the sprite and so needs no calling instance, while skeleton_slot_data_instance reads
    // the slots of the instance's live skeleton. Both fill the list through the same helper.
    SkeletonFn_SlotMaps(list, skeleton->GetSlotData());
    RValue_SetReal(&result, 1);
}

// ---- drawing ----

// What the skeleton draws take from argument 1 on, read in this order: the
// animation, the skin, the frame (or time), x, y, x scale, y scale, angle,
// colour and alpha.
struct SkeletonFnDrawArgs {
    const char* animation;
    const char* skin;
    std::array<float, 6> p;
    uint32_t colour;
    float alpha;
};
SkeletonFnDrawArgs SkeletonFn_DrawArgs(RValue* args)
{
    // Covers arguments 1 to 10; with the sprite or instance id in argument 0 that makes the 11 of
    // the draw rows. Callers have to find their sprite and state again after this call, since each
    // conversion may run script code.
    SkeletonFnDrawArgs d{};
    d.animation = ZBGetString(args, 1);
    d.skin = ZBGetString(args, 2);
    d.p = ZBGetFloats<6>(args, 3);
    d.colour = uint32_t(ZBGetInt64(args, 9));
    d.alpha = ZBGetFloat(args, 10);
    return d;
}

SKELETON_BUILTIN(F_DrawSkeleton)
{
    RValue_SetReal(&result, -1);
    int32_t index = -1;
    // The sprite is tested before the other arguments are read, and a sprite that is no skeleton
    // ends the draw without a report.
    if (!SkeletonFn_Sprite(args, 0, nullptr, &index)) return;
    const SkeletonFnDrawArgs d = SkeletonFn_DrawArgs(args);
    CSprite* sprite = Sprite_Data(index);
    CSkeletonSprite* skeleton = Sprite_GetSkeleton(sprite);
    if (!skeleton) return;
    // The caller is passed along only if it shows this very sprite, compared by sprite data after
    // all conversions. For another sprite or a struct the draw gets no instance.
    CInstance* instance =
        SkeletonFn_IsInstance(self) && Sprite_Data(self->m_spriteIndex) == sprite ? self : nullptr;
    SkeletonDraw_Pose(skeleton, sprite, instance, d.animation, d.skin, d.p[0], d.p[1], d.p[2], d.p[3], d.p[4], d.p[5],
                      d.colour, d.alpha);
}

SKELETON_BUILTIN(F_DrawSkeletonTime)
{
    RValue_SetReal(&result, -1);
    int32_t index = -1;
    if (!SkeletonFn_Sprite(args, 0, nullptr, &index)) return;
    const SkeletonFnDrawArgs d = SkeletonFn_DrawArgs(args);
    CSkeletonSprite* skeleton = Sprite_GetSkeleton(Sprite_Data(index));
    if (!skeleton) return;
    // The first float is handed over as a time here, not as a frame, and no instance goes with it.
    SkeletonDraw_Time(skeleton, d.animation, d.skin, d.p[0], d.p[1], d.p[2], d.p[3], d.p[4], d.p[5], d.colour, d.alpha);
}

SKELETON_BUILTIN(F_DrawSkeletonCollision)
{
    RValue_SetReal(&result, -1);
    int32_t index = -1;
    if (!SkeletonFn_Sprite(args, 0, nullptr, &index)) return;
    const char* animation = ZBGetString(args, 1);
    // There is no skin argument in this draw, so the floats begin at 2 and not at 3 as in
    // SkeletonFn_DrawArgs.
    const auto p = ZBGetFloats<6>(args, 2);  // frame, x, y, x scale, y scale, angle
    CSprite* sprite = Sprite_Data(index);
    CSkeletonSprite* skeleton = Sprite_GetSkeleton(sprite);
    if (!skeleton) return;
    SkeletonDraw_Collision(skeleton, sprite, animation, p[0], p[1], p[2], p[3], p[4], p[5]);
}

SKELETON_BUILTIN(F_DrawSkeletonInstance)
{
    RValue_SetReal(&result, -1);
    const int32_t id = ZBGetInt32Held(args, 0);
    // A negative id is never looked up and is reported like one that matches no instance.
    CInstance* instance = id >= 0 ? Instance_FindById(id) : nullptr;
    if (!instance) {
        ErrorConsole_Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    // Tested before the draw arguments are read, so that each missing piece gets its own message.
    // This pointer serves only for the test.
    CSkeletonInstance* state = SkeletonRun_Get(instance);
    if (!state) {
        ErrorConsole_Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    if (!Sprite_GetSkeleton(Sprite_Data(instance->m_spriteIndex))) return;
    const SkeletonFnDrawArgs d = SkeletonFn_DrawArgs(args);
    // Found again: the instance, its sprite and its state may have gone meanwhile.
    instance = Instance_FindById(id);
    // The chain is rebuilt from the id, each step only if the one before held. If anything went
    // missing during the conversions, nothing is drawn and nothing is reported.
    state = instance ? SkeletonRun_Get(instance) : nullptr;
    const CSprite* sprite = instance ? Sprite_Data(instance->m_spriteIndex) : nullptr;
    CSkeletonSprite* skeleton = Sprite_GetSkeleton(sprite);
    if (!state || !skeleton) return;
    // Draws the other instance's state with the animation, place, colour and alpha of the
    // arguments, not with that instance's own position.
    SkeletonDraw_Instance(skeleton, sprite, *state, d.animation, d.skin, d.p[0], d.p[1], d.p[2], d.p[3], d.p[4],
                          d.p[5], d.colour, d.alpha);
}

SKELETON_BUILTIN(F_DrawEnableSkeletonBlendModes)
{
    RValue_SetReal(&result, -1);
    // One switch for the whole program, not for the calling instance.
    g_SkeletonBlendModes = ZBGetBool(args, 0);
}

SKELETON_BUILTIN(F_DrawGetEnableSkeletonBlendModes) { RValue_SetReal(&result, g_SkeletonBlendModes ? 1 : 0); }

// The number in a row is not always the highest index read: the two animation setters look at argc
// for a loop flag one past theirs. The plain and the ext getter share a function that tells them
// apart by argc, and both spellings of colour share theirs.
const BuiltinFunctionRow kSkeletonFunctions[] = {
    {"skeleton_animation_set", F_SkeletonAnimationSet, 1},
    {"skeleton_animation_get", F_SkeletonAnimationGet, 0},
    {"skeleton_animation_mix", F_SkeletonAnimationMix, 3},
    {"skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2},
    {"skeleton_animation_get_ext", F_SkeletonAnimationGet, 1},
    {"skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1},
    {"skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1},
    {"skeleton_animation_clear", F_SkeletonAnimationClear, 1},
    {"skeleton_skin_set", F_SkeletonSkinSet, 2},
    {"skeleton_skin_get", F_SkeletonSkinGet, 2},
    {"skeleton_skin_create", F_SkeletonSkinCreate, 2},
    {"skeleton_attachment_set", F_SkeletonAttachmentSet, 2},
    {"skeleton_attachment_get", F_SkeletonAttachmentGet, 2},
    {"skeleton_attachment_create", F_SkeletonAttachmentCreate, 8},
    {"skeleton_attachment_create_colour", F_SkeletonAttachmentCreateColour, 10},
    {"skeleton_attachment_create_color", F_SkeletonAttachmentCreateColour, 10},
    {"skeleton_attachment_replace", F_SkeletonAttachmentReplace, 8},
    {"skeleton_attachment_replace_colour", F_SkeletonAttachmentReplaceColour, 10},
    {"skeleton_attachment_replace_color", F_SkeletonAttachmentReplaceColour, 10},
    {"skeleton_attachment_destroy", F_SkeletonAttachmentDestroy, 1},
    {"skeleton_attachment_exists", F_SkeletonAttachmentExists, 1},
    {"skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1},
    {"skeleton_bone_data_get", F_SkeletonBoneDataGet, 2},
    {"skeleton_bone_data_set", F_SkeletonBoneDataSet, 2},
    {"skeleton_bone_state_get", F_SkeletonBoneStateGet, 2},
    {"skeleton_bone_state_set", F_SkeletonBoneStateSet, 2},
    {"draw_skeleton", F_DrawSkeleton, 11},
    {"draw_skeleton_time", F_DrawSkeletonTime, 11},
    {"draw_skeleton_instance", F_DrawSkeletonInstance, 11},
    {"draw_skeleton_collision", F_DrawSkeletonCollision, 9},
    {"draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlendModes, 1},
    {"draw_get_enable_skeleton_blendmodes", F_DrawGetEnableSkeletonBlendModes, 0},
    {"skeleton_animation_list", F_SkeletonAnimationList, 2},
    {"skeleton_skin_list", F_SkeletonSkinList, 2},
    {"skeleton_bone_list", F_SkeletonBoneList, 2},
    {"skeleton_slot_list", F_SkeletonSlotList, 2},
    {"skeleton_slot_data", F_SkeletonSlotData, 2},
    {"skeleton_slot_data_instance", F_SkeletonSlotDataInstance, 1},
    {"skeleton_slot_colour_set", F_SkeletonSlotColourSet, 3},
    {"skeleton_slot_color_set", F_SkeletonSlotColourSet, 3},
    {"skeleton_slot_colour_get", F_SkeletonSlotColourGet, 1},
    {"skeleton_slot_color_get", F_SkeletonSlotColourGet, 1},
    {"skeleton_slot_alpha_get", F_SkeletonSlotAlphaGet, 1},
    {"skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1},
    {"skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2},
    {"skeleton_animation_is_looping", F_SkeletonAnimationIsLooping, 1},
    {"skeleton_animation_is_finished", F_SkeletonAnimationIsFinished, 1},
    {"skeleton_animation_get_position", F_SkeletonAnimationGetPosition, 1},
    {"skeleton_animation_set_position", F_SkeletonAnimationSetPosition, 2},
    {"skeleton_animation_get_event_frames", F_SkeletonAnimationGetEventFrames, 2},
    {"skeleton_get_minmax", F_SkeletonGetMinMax, 0},
    {"skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0},
    {"skeleton_get_bounds", F_SkeletonGetBounds, 1},
    {"skeleton_find_slot", F_SkeletonFindSlot, 3},
};

#undef SKELETON_BUILTIN

}  // namespace

// Attaches the names first and then sets up the run-time side of skeletons, on which the built-ins
// above rely for their states.
void Skeleton_RegisterBuiltins()
{
    Function_Attach(kSkeletonFunctions);
    SkeletonRun_Install();
}
