#include "helpers/Game_Code.h"

#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "core/ZBObjectBase.h"
#include "objects/With.h"

namespace {

// The engine's variables read through their accessors: the global ones
// (lives, score, room, ...) on any owner, and every one named on the global
// object (delta_time has an instance row). Instance rows of an instance are
// read through the same accessors and written through the variable
// functions, which call them.
bool GameVar_IsAccessor(ZBObjectBase* owner, int32_t id)
{
    if (id < 0 || id >= BUILTIN_VARIABLE_ID_LIMIT) return false;
    return id >= BuiltinGlobalsStart || owner == g_pGlobalObject;
}

GameValue GameVar_TakeRead(RValue* out, bool ok)
{
    if (!ok || KindOf(out) == VALUE_UNSET) {
        RValue_Release(out);
        return GameValue();
    }
    return GameValue::Take(out);
}

}  // namespace

GameValue GameVar_Get(ZBObjectBase* owner, CInstance* self, int32_t id)
{
    RValue out;
    RValue_InitUnset(&out);
    if (GameVar_IsAccessor(owner, id)) return GameVar_TakeRead(&out, Variable_GetBuiltIn(self, id, NO_ARRAY_INDEX, &out));
    if (owner == nullptr) return GameValue();
    // An instance row of an instance (x, image_index, ...): its accessor, where
    // the variable functions' read would reach it after three calls.
    if (id >= 0 && id < BuiltinGlobalsStart && ZBObject_IsInstance(owner))
        return GameVar_TakeRead(&out, Variable_GetBuiltIn(reinterpret_cast<CInstance*>(owner), id, NO_ARRAY_INDEX, &out));
    return GameVar_TakeRead(&out, Variable_GetValue(owner, id, NO_ARRAY_INDEX, &out, false, false));
}

void GameVar_Set(ZBObjectBase* owner, CInstance* self, int32_t id, const GameValue& value)
{
    RValue* v = const_cast<RValue*>(value.Raw());
    if (GameVar_IsAccessor(owner, id)) {
        if (!Variable_SetBuiltIn(self, id, NO_ARRAY_INDEX, v))
            Error_Report("unable to set built in variable %s\n", Variable_BuiltIn_GetName(id));
        return;
    }
    if (owner == nullptr) {
        Error_Report("Unable to set variable %s: no instance\n", Code_Variable_GetName(0, id));
        return;
    }
    // An instance row of an instance (x, sprite_index, ...): its setter, as
    // the variable functions' write would call it, when no rollback session
    // has them check the write first.
    if (id >= 0 && id < BuiltinGlobalsStart && !g_RollbackGameRunning && ZBObject_IsInstance(owner)) {
        Variable_SetBuiltInRow(reinterpret_cast<CInstance*>(owner), id, NO_ARRAY_INDEX, v);
        return;
    }
    Variable_SetValue(owner, id, NO_ARRAY_INDEX, v);
}

GameValue GameVar_GetOn(GameCtx& c, const GameValue& target, int32_t id)
{
    RValue out;
    RValue_InitUnset(&out);
    return GameVar_TakeRead(&out, Variable_GetValueFromTarget(target.Raw(), id, NO_ARRAY_INDEX, &out, c.self, c.other));
}

void GameVar_SetOn(GameCtx& c, const GameValue& target, int32_t id, const GameValue& value)
{
    Variable_SetValueOnTarget(target.Raw(), id, NO_ARRAY_INDEX, const_cast<RValue*>(value.Raw()));
}

int32_t GameWith_Run(GameCtx& c, const GameValue& target, GameWithBody body, void* closure)
{
    struct Scope {
        WithIterator it;
        CInstance* self;
        CInstance* other;
        ~Scope() { With_End(&it, &self, &other); }
    } s{{}, c.self, c.other};
    const int32_t n = With_Begin(&s.it, &s.self, &s.other, target.Raw());
    if (n <= 0) return n < 0 ? 0 : n;
    do {
        GameCtx inner{s.self, s.other};
        if (!body(inner, closure)) break;
    } while (With_Next(&s.it, &s.self));
    return n;
}
