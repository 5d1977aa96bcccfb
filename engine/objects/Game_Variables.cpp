// The game's global built-in variables that belong to objects and events:
// score, lives and health (reaching zero performs their "Other" event), the
// captions and the cursor sprite, the transition settings, the running room's
// instance count and ids, and the event that is running.
#include "objects/Game_Variables.h"

#include "core/VM_Trunc.h"
#include "core/Variable_BuiltIn_Rows.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Console.h"

namespace {

// ---- score, lives, health ----
// Score and lives are rounded and held at the ends of the int32 range, so a
// score written past it stays the largest there is rather than turning
// negative; NaN is the most negative value, as rounding into an int32 gives.
int32_t RoundHeldCount(RValue* v)
{
    const double d = BuiltIn_Round(BuiltIn_ToReal(v));
    return d == d ? VM_TruncHeld32(d) : INT32_MIN;
}

bool Get_Score(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_GlobalGame.score); }
bool Set_Score(CInstance*, int32_t, RValue* v)
{
    g_GlobalGame.score = RoundHeldCount(v);
    return true;
}
bool Get_Lives(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_GlobalGame.lives); }
// The old value is taken once the new one is read: its valueOf may set the
// count itself (and perform the event of a fall to zero).
bool Set_Lives(CInstance*, int32_t, RValue* v)
{
    const int32_t lives = RoundHeldCount(v);
    const int32_t old = g_GlobalGame.lives;
    g_GlobalGame.lives = lives;
    if (old > 0 && g_GlobalGame.lives <= 0) Perform_EventAll(EVENT_OTHER, OTHER_NO_MORE_LIVES);
    return true;
}
bool Get_Health(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_GlobalGame.health); }
bool Set_Health(CInstance*, int32_t, RValue* v)
{
    const double health = BuiltIn_ToReal(v);
    const double old = g_GlobalGame.health;
    g_GlobalGame.health = health;
    if (old > 0 && g_GlobalGame.health <= 0) Perform_EventAll(EVENT_OTHER, OTHER_NO_MORE_HEALTH);
    return true;
}
bool Get_ShowScore(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_GlobalGame.showScore); }
bool Set_ShowScore(CInstance*, int32_t, RValue* v)
{
    g_GlobalGame.showScore = BuiltIn_RuleB(v);
    g_GlobalGame.showScoreSet = true;
    return true;
}
bool Get_ShowLives(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_GlobalGame.showLives); }
bool Set_ShowLives(CInstance*, int32_t, RValue* v)
{
    g_GlobalGame.showLives = BuiltIn_RuleB(v);
    return true;
}
bool Get_ShowHealth(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_GlobalGame.showHealth); }
bool Set_ShowHealth(CInstance*, int32_t, RValue* v)
{
    g_GlobalGame.showHealth = BuiltIn_RuleB(v);
    return true;
}
bool Get_CaptionScore(CInstance*, int32_t, RValue* r) { return BuiltIn_GetSharedText(g_GlobalGame.captionScore, r); }
bool Set_CaptionScore(CInstance*, int32_t, RValue* v)
{
    return BuiltIn_SetSharedText(&g_GlobalGame.captionScore, v, "caption_score");
}
bool Get_CaptionLives(CInstance*, int32_t, RValue* r) { return BuiltIn_GetSharedText(g_GlobalGame.captionLives, r); }
bool Set_CaptionLives(CInstance*, int32_t, RValue* v)
{
    return BuiltIn_SetSharedText(&g_GlobalGame.captionLives, v, "caption_lives");
}
bool Get_CaptionHealth(CInstance*, int32_t, RValue* r) { return BuiltIn_GetSharedText(g_GlobalGame.captionHealth, r); }
bool Set_CaptionHealth(CInstance*, int32_t, RValue* v)
{
    return BuiltIn_SetSharedText(&g_GlobalGame.captionHealth, v, "caption_health");
}
bool Get_CursorSprite(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_GlobalGame.cursorSprite); }
bool Set_CursorSprite(CInstance*, int32_t, RValue* v)
{
    g_GlobalGame.cursorSprite = BuiltIn_RoundInt(v);
    return true;
}

bool Get_TransitionKind(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_GlobalGame.transitionKind); }
bool Set_TransitionKind(CInstance*, int32_t, RValue* v)
{
    g_GlobalGame.transitionKind = BuiltIn_RoundInt(v);
    ErrorConsole_Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn.cpp "
        "SV_TransitionKind() .\n");
    g_GlobalGame.transitionKind = 0;
    return true;
}
bool Get_TransitionSteps(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, 0); }
bool Set_TransitionSteps(CInstance*, int32_t, RValue*) { return true; }

// Without a room it reads -1, as the other room rows do.
bool Get_InstanceCount(CInstance*, int32_t, RValue* r)
{
    return BuiltIn_Real(r, g_RunRoom ? g_RunRoom->m_active.count : -1);
}
bool Get_InstanceId(CInstance*, int32_t index, RValue* r)
{
    if (!g_RunRoom || index < 0 || index >= g_RunRoom->m_active.count) return BuiltIn_Real(r, -4);
    CInstance* i = g_RunRoom->m_active.first;
    for (int32_t k = 0; k < index && i; ++k) i = i->m_roomNext;
    return BuiltIn_Real(r, i ? i->m_id : -4);
}

// ---- events and errors ----
bool Get_EventType(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_CurrentEventType); }
bool Get_EventNumber(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_CurrentEventNumber); }
bool Get_EventObject(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_CurrentObject); }

const BuiltinVariableRow kGameVariableRows[] = {
    {"transition_kind", Get_TransitionKind, Set_TransitionKind},
    {"transition_steps", Get_TransitionSteps, Set_TransitionSteps},
    {"score", Get_Score, Set_Score},
    {"lives", Get_Lives, Set_Lives},
    {"health", Get_Health, Set_Health},
    {"instance_count", Get_InstanceCount, nullptr},
    {"instance_id", Get_InstanceId, nullptr},
    {"cursor_sprite", Get_CursorSprite, Set_CursorSprite},
    {"show_score", Get_ShowScore, Set_ShowScore},
    {"show_lives", Get_ShowLives, Set_ShowLives},
    {"show_health", Get_ShowHealth, Set_ShowHealth},
    {"caption_score", Get_CaptionScore, Set_CaptionScore},
    {"caption_lives", Get_CaptionLives, Set_CaptionLives},
    {"caption_health", Get_CaptionHealth, Set_CaptionHealth},
    {"event_type", Get_EventType, nullptr},
    {"event_number", Get_EventNumber, nullptr},
    {"event_object", Get_EventObject, nullptr},
};

}  // namespace

void Game_RegisterVariables() { Variable_BuiltIn_Attach(kGameVariableRows); }
