// ref_create and the dbg_* built-ins: the script side of the debug views and
// of the references their controls read and write.
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Function_Script.h"
#include "core/Variable.h"
#include "core/Variable_Names.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"
#include "library/Function_String.h"
#include "objects/Instance_Iterator.h"

namespace {

bool ViewArg_Given(int32_t argc, RValue* args, int32_t i) { return argc > i && KindOf(&args[i]) != VALUE_UNDEFINED; }

// Whether argument i is a dbgref handle.
bool ViewArg_IsRef(int32_t argc, RValue* args, int32_t i)
{
    return argc > i && KindOf(&args[i]) == VALUE_REF && static_cast<uint32_t>(args[i].bits >> 32) == REFTYPE_DBGREF;
}

// The dbgref handle a control is bound to: a handle of another kind or one
// outside the table is reported, and the control is then not added; -1 when
// the argument is missing or no handle at all.
int32_t ViewArg_Ref(int32_t argc, RValue* args, int32_t i)
{
    if (argc <= i || KindOf(&args[i]) != VALUE_REF) return -1;
    return ZBGetRef(args, i, REFTYPE_DBGREF, Ref_Count(), nullptr, false);
}

// An optional label: a string argument at i, else null (the reference's name).
const char* ViewArg_Label(int32_t argc, RValue* args, int32_t i)
{
    return argc > i && KindOf(&args[i]) == VALUE_STRING ? ZBGetString(args, i) : nullptr;
}

// A reference's element index, fixed at its making: a number no int32 holds
// (NaN, one past the range) and the no-index mark itself name no element, as
// a negative index does; wrapped, 2^32 + 1 would name element 1 and NaN 0.
constexpr int32_t kRefNoElement = -1;
int32_t RefArg_Index(RValue* args, int32_t i)
{
    const int32_t index = ZBGetIdHeld(args, i, kRefNoElement);
    return index == DEBUG_REF_NO_INDEX ? kRefNoElement : index;
}

void* ViewArg_Pointer(RValue* args, int32_t i) { return KindOf(&args[i]) == VALUE_PTR ? args[i].ptr : nullptr; }

void F_RefCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue_InitUndefined(&result);
    if (argc < 1) return;
    int32_t handle = -1;
    const bool firstIsRef = KindOf(&args[0]) == VALUE_REF;
    const auto firstType = static_cast<uint32_t>(args[0].bits >> 32);
    if (firstIsRef && firstType == REFTYPE_DBGREF) {
        const auto parent = static_cast<int32_t>(args[0].bits & 0xffffffffu);
        if (argc < 2) {
            handle = Ref_CreateFromRefIndex(parent, DEBUG_REF_NO_INDEX);
        } else if (KindOf(&args[1]) == VALUE_REF) {
            const auto type = static_cast<uint32_t>(args[1].bits >> 32);
            if (type != REFTYPE_DBGREF) {
                Error_Report("argument 1 invalid handle, expecting dbgref got %s", RefType_Name(type));
                return;
            }
            handle = Ref_CreateFromRefKey(parent, static_cast<int32_t>(args[1].bits & 0xffffffffu));
        } else {
            handle = Ref_CreateFromRefIndex(parent, RefArg_Index(args, 1));
        }
    } else {
        // A handle of another kind is reported, then read as an instance or object like any other value.
        if (firstIsRef && firstType != REFTYPE_INSTANCE && firstType != REFTYPE_OBJECT)
            Error_Report("argument 0 invalid handle, expecting dbgref got %s", RefType_Name(firstType));
        ZBObjectBase* object = nullptr;
        if (KindOf(&args[0]) == VALUE_STRUCT) {
            object = args[0].pObj;
        } else {
            InstanceIterator it;
            // An id no int32 holds (NaN, past 2^32) names no instance, not the one its low bits name.
            it.Start(ZBGetIdHeld(args, 0, TARGET_NOONE), reinterpret_cast<ZBObjectBase*>(self),
                     reinterpret_cast<ZBObjectBase*>(other), false);
            object = it.Next();
        }
        if (!object || argc < 2) {
            Error_Report("Unable to create a ref");
            return;
        }
        int32_t id = -1;
        std::string name;
        if (KindOf(&args[1]) == VALUE_STRING) {
            name = ZBGetString(args, 1);
            // The name table the game's code and the variable built-ins number members by.
            id = Code_Variable_Lookup(name.c_str());
        } else {
            id = ZBGetIdHeld(args, 1, -1);
            // Any other id would make the reference's writes add a nameless
            // member to its struct or instance.
            if (!Code_Variable_IsNamed(id)) {
                Error_Report("Unable to create a ref: no variable has the id %d", id);
                return;
            }
            name = Code_Variable_GetName(0, id);
        }
        if (argc >= 3 && KindOf(&args[2]) == VALUE_REF && static_cast<uint32_t>(args[2].bits >> 32) == REFTYPE_DBGREF)
            handle = Ref_CreateFromObjectRefKey(name.c_str(), object, id, static_cast<int32_t>(args[2].bits & 0xffffffffu));
        else
            handle = Ref_CreateFromObject(name.c_str(), object, id, argc >= 3 ? RefArg_Index(args, 2) : DEBUG_REF_NO_INDEX);
    }
    if (handle < 0) {
        Error_Report("Unable to create a ref");
        return;
    }
    RValue_InitRef(&result, REFTYPE_DBGREF, handle);
}

void F_DbgView(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // Any count is taken: a missing name or flag reads as undefined, as a script's missing argument does.
    RValue head[2];
    for (int32_t i = 0; i < 2; ++i) {
        if (i < argc) head[i] = args[i];
        else RValue_InitUndefined(&head[i]);
    }
    const char* name = ZBGetString(head, 0);
    const bool visible = ZBGetBool(head, 1);
    // Held at the int32 ends, not wrapped: 2^32 + 100 is no place of 100, and 2^32 - 1 no -1 (no place given).
    const int32_t x = ViewArg_Given(argc, args, 2) ? ZBGetInt32Held(args, 2) : -1;
    const int32_t y = ViewArg_Given(argc, args, 3) ? ZBGetInt32Held(args, 3) : -1;
    const int32_t w = ViewArg_Given(argc, args, 4) ? ZBGetInt32Held(args, 4) : 500;
    const int32_t h = ViewArg_Given(argc, args, 5) ? ZBGetInt32Held(args, 5) : 400;
    RValue_InitPtr(&result, DebugView_Create(name, visible, x, y, w, h));
}

void F_DbgSection(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitPtr(&result, DebugView_AddSection(ZBGetString(args, 0)));
}

void F_DbgViewDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitBool(&result, DebugView_Delete(static_cast<DBGView*>(ViewArg_Pointer(args, 0))) ? 1 : 0);
}

void F_DbgSectionDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitBool(&result, DebugView_DeleteSection(static_cast<DBGSection*>(ViewArg_Pointer(args, 0))) ? 1 : 0);
}

void F_DbgButton(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    int32_t ref = ViewArg_Ref(argc, args, 1);
    if (argc > 1 && KindOf(&args[1]) == VALUE_STRUCT) {
        if (Callable_IdOfMethod(&args[1]) < 0) {
            Error_Report("argument 1 needs to be function");
            return;
        }
        // The function is kept in a global variable of its own, which the button's reference names.
        const std::string name = "@@DbgRef" + std::to_string(DebugView_TakeButtonFunctionNumber()) + "@@";
        const int32_t id = Code_Variable_Lookup(name.c_str());
        Variable_SetValue(g_pGlobalObject, id, NO_ARRAY_INDEX, &args[1]);
        ref = Ref_CreateFromObject(name.c_str(), g_pGlobalObject, id, NO_ARRAY_INDEX);
    }
    // Held at the int32 ends, as a view's size is: 2^32 + 40 is no width of 40.
    const int32_t w = ViewArg_Given(argc, args, 2) ? ZBGetInt32Held(args, 2) : 150;
    const int32_t h = ViewArg_Given(argc, args, 3) ? ZBGetInt32Held(args, 3) : 25;
    DebugView_AddButton(ViewArg_Label(argc, args, 0), ref, w, h);
}

void F_DbgCheckBox(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t ref = ViewArg_Ref(argc, args, 0);
    DebugView_AddCheckBox(ViewArg_Label(argc, args, 1), ref);
}

void F_DbgColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t ref = ViewArg_Ref(argc, args, 0);
    DebugView_AddColour(ViewArg_Label(argc, args, 1), ref);
}

void F_DbgDropDown(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t ref = ViewArg_Ref(argc, args, 0);
    if (argc > 1 && KindOf(&args[1]) == VALUE_ARRAY && args[1].pRefArray) {
        // Both arrays are walked from held copies: an element's toString is
        // game code and may cut either array while the names are made.
        const ArgumentCopies held(args[1].pRefArray->length, args[1].pRefArray->items);
        std::vector<RValue> values(held.values, held.values + held.count);
        // One name per value: the names array's elements (else the values'), as text; a value past the
        // end of the names array gets an empty name.
        int32_t labelAt = 2;
        const bool namesGiven = argc > 2 && KindOf(&args[2]) == VALUE_ARRAY && args[2].pRefArray;
        if (namesGiven) labelAt = 3;
        const ArgumentCopies heldNames(namesGiven ? args[2].pRefArray->length : 0,
                                       namesGiven ? args[2].pRefArray->items : nullptr);
        const ArgumentCopies& source = namesGiven ? heldNames : held;
        std::vector<std::string> names(values.size());
        for (size_t i = 0; i < names.size() && i < static_cast<size_t>(source.count); ++i)
            names[i] = String_ValueText(&source.values[i]);
        DebugView_AddDropDownArray(ViewArg_Label(argc, args, labelAt), ref, names, values);
        return;
    }
    if (argc < 2) {
        Error_Report("dbg_drop_down() - wrong number of arguments");
        return;
    }
    const char* spec = ZBGetString(args, 1);
    // A names array in the third place is not used with a specifier, and the label is then the fourth.
    const int32_t labelAt = argc > 2 && KindOf(&args[2]) == VALUE_ARRAY ? 3 : 2;
    DebugView_AddDropDown(ViewArg_Label(argc, args, labelAt), ref, spec);
}

void F_DbgSameLine(RValue&, CInstance*, CInstance*, int32_t, RValue*) { DebugView_AddSameLine(); }

// The range of a slider: the minimum and then the maximum, each when given
// (the first text after the reference is the label), else the defaults.
void ViewArg_Range(int32_t argc, RValue* args, double* minimum, double* maximum, int32_t* labelAt)
{
    *minimum = 2.2250738585072014e-308;
    *maximum = 1.7976931348623157e308;
    int32_t at = 1;
    if (at < argc && KindOf(&args[at]) != VALUE_STRING) {
        *minimum = ZBGetReal(args, at++);
        if (at < argc && KindOf(&args[at]) != VALUE_STRING) *maximum = ZBGetReal(args, at++);
    }
    *labelAt = at;
}

void F_DbgSlider(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t ref = ViewArg_Ref(argc, args, 0);
    double lo, hi;
    int32_t labelAt;
    ViewArg_Range(argc, args, &lo, &hi, &labelAt);
    DebugView_AddSlider(ViewArg_Label(argc, args, labelAt), ref, lo, hi);
}

void F_DbgSliderInt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t ref = ViewArg_Ref(argc, args, 0);
    double lo, hi;
    int32_t labelAt;
    ViewArg_Range(argc, args, &lo, &hi, &labelAt);
    const auto clamp = [](double v) { return !(v >= -2147483648.0) ? INT32_MIN : v > 2147483647.0 ? INT32_MAX : static_cast<int32_t>(v); };
    DebugView_AddSliderInt(ViewArg_Label(argc, args, labelAt), ref, clamp(lo), clamp(hi));
}

void F_DbgText(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const bool isRef = ViewArg_IsRef(argc, args, 0);
    const int32_t ref = isRef ? ViewArg_Ref(argc, args, 0) : -1;
    DebugView_AddText(isRef ? nullptr : ZBGetString(args, 0), ref);
}

void F_DbgTextInput(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t ref = ViewArg_Ref(argc, args, 0);
    DebugView_AddTextInput(ViewArg_Label(argc, args, 1), ref);
}

void F_DbgWatch(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t ref = ViewArg_Ref(argc, args, 0);
    DebugView_AddWatch(ViewArg_Label(argc, args, 1), ref);
}

void F_DbgSprite(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t ref = ViewArg_Ref(argc, args, 0), sprite = ViewArg_Ref(argc, args, 1);
    DebugView_AddSprite(ViewArg_Label(argc, args, 2), ref, sprite);
}

const BuiltinFunctionRow kViewRows[] = {
    {"ref_create", F_RefCreate, -1},
    {"dbg_view", F_DbgView, -1},
    {"dbg_section", F_DbgSection, 1},
    {"dbg_view_delete", F_DbgViewDelete, 1},
    {"dbg_section_delete", F_DbgSectionDelete, 1},
    {"dbg_button", F_DbgButton, -1},
    {"dbg_checkbox", F_DbgCheckBox, -1},
    {"dbg_colour", F_DbgColour, -1},
    {"dbg_color", F_DbgColour, -1},
    {"dbg_drop_down", F_DbgDropDown, -1},
    {"dbg_same_line", F_DbgSameLine, 0},
    {"dbg_slider", F_DbgSlider, -1},
    {"dbg_slider_int", F_DbgSliderInt, -1},
    {"dbg_text", F_DbgText, 1},
    {"dbg_text_input", F_DbgTextInput, -1},
    {"dbg_watch", F_DbgWatch, -1},
    {"dbg_sprite", F_DbgSprite, -1},
};

}  // namespace

void DebugView_RegisterBuiltins() { Function_Attach(kViewRows); }
