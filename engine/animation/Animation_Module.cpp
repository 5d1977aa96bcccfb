// The animation folder's record: the time-line and time-source built-ins,
// sequences and animation curves.
#include "animation/AnimCurve.h"
#include "animation/Function_LayerSequence.h"
#include "animation/Function_Sequence.h"
#include "animation/Function_TimeLine.h"
#include "animation/Function_TimeSource.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Draw.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Sprite.h"
#include "animation/TimeSource.h"
#include "core/Assets.h"
#include "core/Module_Record.h"
#include "rooms/Function_LayerElements.h"
#include "rooms/Layer.h"

namespace {

// Playing instances go first, as they look up their sequence by index and should not outlive the
// table they point into.
void Animation_Reset()
{
    SequenceInstance_FreeAll();
    Sequence_FreeAll();
    SpriteSequence_FreeAll();
    AnimCurve_FreeAll();
    TimeSource_FreeAll();
}

void Animation_AttachFunctions()
{
    TimeLine_RegisterBuiltins();
    TimeSource_RegisterBuiltins();
    LayerSequence_RegisterBuiltins();
    SequenceAssets_RegisterBuiltins();
    // Each asset kind is registered as a pair, name to index and index to name, so that general
    // asset code can serve sequences and curves without knowing their tables.
    Asset_RegisterKind(ASSET_SEQUENCE, {Sequence_FindByName, Sequence_GetName});
    Asset_RegisterKind(ASSET_ANIMCURVE, {AnimCurve_FindByName, AnimCurve_GetName});
}

void Animation_WireHooks()
{
    SequenceRoom_WireHooks();
    g_LayerRuntimeHooks.drawSequence = Sequence_DrawElement;
    g_pLayerSpriteSequenceIndex = SpriteSequence_LayerIndex;
    g_LayerRuntimeHooks.advanceSpriteSequence = SpriteSequence_AdvanceElement;
}

}  // namespace

// A const object at namespace scope is private to its source file in C++; this declaration before
// the definition gives the record external linkage. constinit makes its initialisation happen at
// compile time, so it does not depend on start-up order.
extern const ModuleRecord g_AnimationModule;
constinit const ModuleRecord g_AnimationModule = {
    .name = "animation",
    .reset = Animation_Reset,
    .attachFunctions = Animation_AttachFunctions,
    .wireHooks = Animation_WireHooks,
};
