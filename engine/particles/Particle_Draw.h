// Drawing particle systems: each particle a sprite frame or one of the 14
// shapes (built-in 64 x 64 textures made at start-up, or images of the game
// data named like the shapes), scaled, turned, tinted and faded, with runs of
// additive particles. The layer renderer draws a system's element through
// ParticleSystem_DrawElement (or the plain calls beside it).
#pragma once

#include <cstdint>

struct TPageEntry;

constexpr int32_t PART_SHAPE_COUNT = 14;

// Makes the built-in shape textures from the program's embedded images 1-14;
// false when one could not be made (that shape then draws nothing).
bool Particle_Init();
void Particle_FreeShapeTextures();
// Picks, per shape, the first embedded image of the game data whose name
// contains the shape's name ("pt_shape_star", ...); run after "EMBI" is read.
void Particle_LoadShapeTextures();
// The shape's name, null outside 0..13.
const char* Particle_ShapeName(int32_t shape);
// The game data's image the shape draws with, null when it has none.
const TPageEntry* Particle_ShapeImage(int32_t shape);
// Whether the shape has anything to draw with (a game-data image or a texture).
bool Particle_ShapeDrawable(int32_t shape);

// For the layer renderer: whether the system's automatic drawing is on
// (false for a system that does not exist).
bool ParticleSystem_IsAutoDraw(int32_t id);
// Draws every enabled emitter in list order, oldest particles first or
// newest first by the system's draw order; colour and alpha multiply into
// every particle's.
void ParticleSystem_Draw(int32_t id, uint32_t colour, float alpha);
// One emitter's particles from index first, stepping by step (+1 or -1), up
// to end (exclusive).
void ParticleSystem_DrawEmitterParticles(int32_t id, int32_t emitter, int32_t first, int32_t end, int32_t step,
                                         uint32_t colour, float alpha);
// A particle element's draw: the world matrix becomes the element's
// transform (scale and rotation about the system's position, then moved by
// the element's position), given to the system as its matrix, the system is
// drawn with the element's colour and alpha, and the world matrix comes back.
// Nothing for a system that does not exist or draws only on request.
void ParticleSystem_DrawElement(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                                float alpha);
