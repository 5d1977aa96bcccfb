// Sprites' own sequences: a sprite record may carry a sequence that paces its
// frames (a sprite-frames track first) and holds its messages. They are read
// on first use from the game data and kept until the data is released.
#pragma once

#include <cstdint>

class CInstance;
class CSequence;
struct CLayerSpriteElement;
struct RValue;

// Where a sprite's sequence lies in the game data (0: none); the sprite
// module answers it, and without it no sprite has a sequence.
// Filled by runner/Run_SequenceHooks.cpp (Run_InstallSequenceHooks).
extern uint32_t (*g_pSpriteSequenceOffset)(int32_t sprite);

// The sprite's own sequence, null when it has none or its record is damaged.
CSequence* SpriteSequence_Get(int32_t sprite);
// The same by the sequence record's offset in the game data.
CSequence* SpriteSequence_AtOffset(uint32_t offset);
void SpriteSequence_FreeAll();
// The frame the sequence shows at p units of its own (its loop mode
// applied): the sprite-frames track's value, -1 where no key covers p, 0
// without such a track.
float SpriteSequence_FrameAt(const CSequence& seq, float p, float direction);

// Sprite-frames lookup without the fallback: false when the sequence's
// first track is no sprite-frames track with a store, else *frame = its
// image index at p (loop mode applied; -1 where no key covers p).
bool SpriteSequence_FrameIndex(const CSequence& seq, float p, float direction, float* frame);
// What one frame of a sequence `outer` is in frames of a sprite's own
// sequence: the playback speeds' ratio (times fps when the sprite's
// sequence counts per game frame).
float SpriteSequence_TimeScale(const CSequence& own, const CSequence& outer, double fps);

// One step of the animation of an instance whose sprite has its own
// sequence: image_index is first matched by the head when a script changed
// it, then the head moves by image_speed, image_index follows the frame
// track, the messages crossed are queued and Animation End runs when the
// sequence wrapped or finished. False (nothing done) for any other sprite.
bool SpriteSequence_AdvanceInstance(CInstance* instance, double fps);
// The same for a sprite element of a room layer, from its own position,
// direction and image speed; false when its sprite has no sequence.
bool SpriteSequence_AdvanceElement(CLayerSpriteElement* element, float fps);
// The head moved to `head` (wrapped by the loop mode), image_index set from
// the frame track, the messages crossed queued unless skipEvents.
void SpriteSequence_MoveHead(CInstance* instance, CSequence& seq, float head, bool skipEvents, double fps);

// layer_sprite_index on a sprite whose sequence's frames track has keys: the
// index is reduced to the key count (truncating, keeping its sign) and the
// sequence position is the fraction into the key at its integer part.
bool SpriteSequence_LayerIndex(int32_t sprite, float* index, float* sequencePos);
// sprite_get_info's "messages" ({frame, message} per text of each message
// key) and "frame_info" ({frame, duration, image_index} per frame key):
// undefined without the store or track, the number 0 for an empty one.
void SpriteSequence_Info(int32_t sprite, RValue* messages, RValue* frameInfo);
