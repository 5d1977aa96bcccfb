// The whole data file: every chunk the loader expects, in the order it
// expects them (the header first, "TPAG" before "TXTR", "STRG" after every
// chunk that refers to strings).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Pack_Animation.h"
#include "Pack_Assets.h"
#include "Pack_Audio.h"
#include "Pack_Code.h"
#include "Pack_Extensions.h"
#include "Pack_Graphics.h"
#include "Pack_Header.h"
#include "Pack_Languages.h"
#include "Pack_ObjectTypes.h"
#include "Pack_Objects.h"
#include "Pack_Particles.h"
#include "Pack_Paths.h"
#include "Pack_Rooms.h"
#include "Pack_Shaders.h"
#include "Pack_Sprites.h"
#include "Pack_Textures.h"

struct PackGame {
    PackHeader header;
    PackOptions options;
    std::vector<PackLinkRow> link;           // code entry i = row i
    std::vector<PackCodeEntry> codeEntries;  // when non-empty, written instead of the entries of `link`
    std::vector<PackFunctionRef> functions;
    std::vector<PackCodeLocals> codeLocals;
    PackVariables variables;
    std::vector<std::optional<PackScript>> scripts;  // "SCPT" slots
    std::vector<uint32_t> globalInitialisers;  // "GLOB"
    std::vector<uint32_t> gameEndCode;         // "GMEN"
    std::vector<std::string> features;         // "FEAT"
    std::vector<PackTPageEntry> texturePageEntries;
    std::vector<PackTexturePage> texturePages;
    std::vector<PackTextureGroup> textureGroups;  // "TGIN"
    std::vector<std::string> stringConstants;  // the first entries of "STRG"
    std::vector<std::optional<PackObjectType>> objects;  // "OBJT", by object index
    std::vector<std::optional<PackRoom>> rooms;          // "ROOM", by room index
    std::vector<std::optional<PackPath>> paths;          // "PATH", by path index
    std::vector<std::optional<PackSound>> sounds;        // "SOND", by sound index
    std::vector<std::optional<std::string>> audioGroups;  // "AGRP", by group index
    std::vector<std::optional<std::vector<uint8_t>>> audio;  // "AUDO": group 0's data, by audio index
    std::vector<std::optional<PackSprite>> sprites;      // "SPRT", by sprite index
    std::vector<std::optional<PackBackground>> backgrounds;  // "BGND", by background (tile set) index
    std::vector<std::optional<PackFont>> fonts;          // "FONT", by font index
    std::vector<std::optional<PackTimeline>> timelines;  // "TMLN", by timeline index
    std::vector<std::optional<PackCurve>> curves;        // "ACRV", by curve index
    std::vector<std::optional<PackSequence>> sequences;  // "SEQN", by sequence index
    PackLanguages languages;                             // "LANG"
    std::vector<PackExtension> extensions;               // "EXTN"
    PackTags tags;                                       // "TAGS"
    std::vector<PackParticleEmitter> particleEmitters;   // "PSEM", by emitter asset number
    std::vector<PackParticleSystem> particleSystems;     // "PSYS", by particle system asset
    std::vector<PackShader> shaders;                     // "SHDR", by shader index
    std::vector<PackEffect> effects;                     // "FEDS"
    std::vector<PackEmbeddedImage> embeddedImages;       // "EMBI"
};

// Builds the file; false with a reason when a writer could not.
bool Pack_WriteDataFile(const PackGame& game, std::vector<uint8_t>& out, std::string* error = nullptr);

// Saves built bytes at path: written to "<path>.part" beside it, then moved
// over it in one step. False with a reason when the bytes cannot all be
// written; the cut file is then removed and path left as it was.
bool Pack_SaveDataFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error = nullptr);
