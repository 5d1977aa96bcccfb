// The running room's built-in variables: its size, caption and persistence,
// its background colour and the eight legacy background slots, and whether
// its views are enabled. Each reads -1 (and ignores writes) without a room.
#include "rooms/Room_Variables.h"

#include "core/VM_Trunc.h"
#include "core/Variable_BuiltIn_Rows.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "rooms/Background.h"
#include "rooms/Room_Backgrounds.h"

namespace {

// The unnamed parameters, the instance and the array index, play no part here: the room has one
// width. Testing g_RunRoom on each access lets scripts touch these names before a room exists.
bool Get_RoomWidth(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_RunRoom ? g_RunRoom->m_width : -1); }
bool Set_RoomWidth(CInstance*, int32_t, RValue* v)
{
    // Rounded to a whole number before it is stored, so a width of 640.6 becomes 641. Without a
    // room the write is dropped, yet the setter still returns true, so the caller cannot tell the
    // two cases apart.
    if (g_RunRoom) g_RunRoom->m_width = BuiltIn_RoundInt(v);
    return true;
}
bool Get_RoomHeight(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_RunRoom ? g_RunRoom->m_height : -1); }
bool Set_RoomHeight(CInstance*, int32_t, RValue* v)
{
    if (g_RunRoom) g_RunRoom->m_height = BuiltIn_RoundInt(v);
    return true;
}
bool Get_RoomCaption(CInstance*, int32_t, RValue* r)
{
    // No room and a room without a caption both hand a null pointer to BuiltIn_Text, so the two
    // read the same. The -1 of the numeric variables is not used for text.
    return BuiltIn_Text(r, g_RunRoom ? g_RunRoom->m_caption : nullptr);
}
bool Set_RoomCaption(CInstance*, int32_t, RValue* v)
{
    // Leaves before the value is converted, so no copy is made that no room would own.
    if (!g_RunRoom) return true;
    const char* text = BuiltIn_StringOf(v);
    // The copy is taken before the old caption is freed, so text that points into the old caption
    // can still be read. A null text stores a null caption.
    char* copy = text ? String_Duplicate(text) : nullptr;
    // The room owns its caption: other code that sets m_caption must give it memory that MEM_FREE
    // can release.
    MEM_FREE(g_RunRoom->m_caption);
    g_RunRoom->m_caption = copy;
    return true;
}

bool Get_RoomPersistent(CInstance*, int32_t, RValue* r)
{
    return BuiltIn_Real(r, g_RunRoom ? g_RunRoom->m_persistent : -1);
}
bool Set_RoomPersistent(CInstance*, int32_t, RValue* v)
{
    if (g_RunRoom) g_RunRoom->m_persistent = BuiltIn_RuleB(v);
    return true;
}

// ---- backgrounds of the current room ----
bool Get_BackgroundColour(CInstance*, int32_t, RValue* r)
{
    // The cast makes both branches double. With an unsigned 32-bit colour, a plain -1 would turn
    // into 4294967295 and look like a colour.
    return BuiltIn_Real(r, g_RunRoom ? static_cast<double>(g_RunRoom->m_backgroundColour) : -1);
}
bool Set_BackgroundColour(CInstance*, int32_t, RValue* v)
{
    // Goes through 64 bits because a colour may use the top bit: 4278190080 (0xFF000000) is too
    // large for int32 but fits here. The last cast keeps the low 32 bits, so -1 is stored as
    // 0xFFFFFFFF.
    if (g_RunRoom) g_RunRoom->m_backgroundColour = static_cast<uint32_t>(VM_Trunc64(BuiltIn_Round(BuiltIn_ToReal(v))));
    return true;
}
bool Get_BackgroundShowColour(CInstance*, int32_t, RValue* r)
{
    return BuiltIn_Real(r, g_RunRoom ? g_RunRoom->m_showBackgroundColour : -1);
}
bool Set_BackgroundShowColour(CInstance*, int32_t, RValue* v)
{
    if (g_RunRoom) g_RunRoom->m_showBackgroundColour = BuiltIn_RuleB(v);
    return true;
}
// Null means only that there is no room; BuiltIn_Slot turns the script's index into an array
// position. The accessors fetch the pointer afresh on each call, so none is kept across a change
// of room.
RoomBackground* Background(int32_t index)
{
    return g_RunRoom ? &Room_GetBackgrounds(g_RunRoom)[BuiltIn_Slot(index)] : nullptr;
}

// NAME is pasted into the function names that the table uses, while FIELD picks the member.
#define BACKGROUND_FLAG(NAME, FIELD)                                        \
    bool Get_Background_##NAME(CInstance*, int32_t i, RValue* r)            \
    {                                                                       \
        RoomBackground* b = Background(i);                                  \
        return BuiltIn_Real(r, b ? b->FIELD : -1);                          \
    }                                                                       \
    bool Set_Background_##NAME(CInstance*, int32_t i, RValue* v)            \
    {                                                                       \
        if (RoomBackground* b = Background(i)) b->FIELD = BuiltIn_RuleB(v); \
        return true;                                                        \
    }
// CONVERT names the function that turns the script's value into the field's type.
#define BACKGROUND_VALUE(NAME, FIELD, CONVERT)                        \
    bool Get_Background_##NAME(CInstance*, int32_t i, RValue* r)      \
    {                                                                 \
        RoomBackground* b = Background(i);                            \
        return BuiltIn_Real(r, b ? b->FIELD : -1);                    \
    }                                                                 \
    bool Set_Background_##NAME(CInstance*, int32_t i, RValue* v)      \
    {                                                                 \
        if (RoomBackground* b = Background(i)) b->FIELD = CONVERT(v); \
        return true;                                                  \
    }
// Each use defines a getter and setter pair. A new slot variable needs a line here and a row in
// the table.
BACKGROUND_FLAG(visible, visible)
BACKGROUND_FLAG(foreground, foreground)
BACKGROUND_FLAG(htiled, htiled)
BACKGROUND_FLAG(vtiled, vtiled)
BACKGROUND_VALUE(index, index, BuiltIn_RoundInt)
BACKGROUND_VALUE(x, x, BuiltIn_Float)
BACKGROUND_VALUE(y, y, BuiltIn_Float)
BACKGROUND_VALUE(xscale, xscale, BuiltIn_Float)
BACKGROUND_VALUE(yscale, yscale, BuiltIn_Float)
BACKGROUND_VALUE(hspeed, hspeed, BuiltIn_Float)
BACKGROUND_VALUE(vspeed, vspeed, BuiltIn_Float)
BACKGROUND_VALUE(alpha, alpha, BuiltIn_Float)
BACKGROUND_VALUE(blend, blend, BuiltIn_RoundInt)
#undef BACKGROUND_FLAG
#undef BACKGROUND_VALUE
// The size of the background asset the slot's index names; 0 when it names
// none or there is no room.
const CBackground* SlotAsset(int32_t i)
{
    // The index is read on every call, so the width and height follow a write to background_index
    // at once.
    const RoomBackground* b = Background(i);
    return b ? Background_Get(b->index) : nullptr;
}
bool Get_BackgroundWidth(CInstance*, int32_t i, RValue* r)
{
    const CBackground* asset = SlotAsset(i);
    // SlotAsset folds a missing room and a missing asset into one null, hence a single fallback.
    return BuiltIn_Real(r, asset ? asset->GetWidth() : 0);
}
bool Get_BackgroundHeight(CInstance*, int32_t i, RValue* r)
{
    const CBackground* asset = SlotAsset(i);
    return BuiltIn_Real(r, asset ? asset->GetHeight() : 0);
}

// ---- views of the current room ----
bool Get_ViewEnabled(CInstance*, int32_t, RValue* r)
{
    return BuiltIn_Real(r, g_RunRoom ? g_RunRoom->m_viewsEnabled : -1);
}
bool Set_ViewEnabled(CInstance*, int32_t, RValue* v)
{
    // One switch for the whole room: the array index is ignored.
    if (g_RunRoom) g_RunRoom->m_viewsEnabled = BuiltIn_RuleB(v);
    return true;
}

// Both spellings of colour share one pair of functions, so a write through either is read back
// through the other. Width and height have no setter because they come from the asset, not the
// slot.
const BuiltinVariableRow kRoomVariableRows[] = {
    {"room_width", Get_RoomWidth, Set_RoomWidth},
    {"room_height", Get_RoomHeight, Set_RoomHeight},
    {"room_caption", Get_RoomCaption, Set_RoomCaption},
    {"room_persistent", Get_RoomPersistent, Set_RoomPersistent},
    {"background_color", Get_BackgroundColour, Set_BackgroundColour},
    {"background_showcolor", Get_BackgroundShowColour, Set_BackgroundShowColour},
    {"background_colour", Get_BackgroundColour, Set_BackgroundColour},
    {"background_showcolour", Get_BackgroundShowColour, Set_BackgroundShowColour},
    {"background_visible", Get_Background_visible, Set_Background_visible},
    {"background_foreground", Get_Background_foreground, Set_Background_foreground},
    {"background_index", Get_Background_index, Set_Background_index},
    {"background_x", Get_Background_x, Set_Background_x},
    {"background_y", Get_Background_y, Set_Background_y},
    {"background_width", Get_BackgroundWidth, nullptr},
    {"background_height", Get_BackgroundHeight, nullptr},
    {"background_htiled", Get_Background_htiled, Set_Background_htiled},
    {"background_vtiled", Get_Background_vtiled, Set_Background_vtiled},
    {"background_xscale", Get_Background_xscale, Set_Background_xscale},
    {"background_yscale", Get_Background_yscale, Set_Background_yscale},
    {"background_hspeed", Get_Background_hspeed, Set_Background_hspeed},
    {"background_vspeed", Get_Background_vspeed, Set_Background_vspeed},
    {"background_blend", Get_Background_blend, Set_Background_blend},
    {"background_alpha", Get_Background_alpha, Set_Background_alpha},
    {"view_enabled", Get_ViewEnabled, Set_ViewEnabled},
};

}  // namespace

// The accessors are local to this file, so other code reaches them only through the table attached
// here.
void Room_RegisterVariables() { Variable_BuiltIn_Attach(kRoomVariableRows); }
