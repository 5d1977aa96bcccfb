// The extension_* built-ins (the packages' versions and options) and the
// external_* ones that define, call and free native library functions.
#include <climits>
#include <string>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/VM_Call.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

namespace {

bool s_externalCalls = true;  // off in store-client mode

// Counts, type codes and function indices: a number that no int32 holds
// (NaN, 2^32 + 1) names none of them, where a wrapped reading would name a
// small one (another function, a count that matches).
constexpr int32_t kExtNoNumber = INT32_MIN;

int32_t ExtGetInt32(RValue* args, int32_t i) { return ZBGetIdHeld(args, i, kExtNoNumber); }

bool ExtArgCount(int32_t argc, int32_t wanted, const char* message)
{
    if (argc == wanted) return true;
    Error_Report("%s", message);
    return false;
}

void F_ExtensionExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!ExtArgCount(argc, 1, "extension_exists() - requires one argument to be passed in")) return;
    RValue_SetReal(&result, Extension_GetIndex(ZBGetString(args, 0)) >= 0 ? 1.0 : 0.0);
}

void F_ExtensionGetVersion(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!ExtArgCount(argc, 1, "extension_get_version() - requires one argument to be passed in")) return;
    Extension_GetVersion(Extension_GetIndex(ZBGetString(args, 0)), &result);
}

void F_ExtensionGetOptions(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!ExtArgCount(argc, 1, "extension_get_options() - requires one argument to be passed in")) return;
    Extension_GetOptions(Extension_GetIndex(ZBGetString(args, 0)), &result);
}

void F_ExtensionGetOptionCount(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!ExtArgCount(argc, 1, "extension_get_option_count() - requires one argument to be passed in")) return;
    Extension_GetOptionCount(Extension_GetIndex(ZBGetString(args, 0)), &result);
}

void F_ExtensionGetOptionNames(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!ExtArgCount(argc, 1, "extension_get_option_names() - requires one argument to be passed in")) return;
    Extension_GetOptionNames(Extension_GetIndex(ZBGetString(args, 0)), &result);
}

void F_ExtensionGetOptionValue(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!ExtArgCount(argc, 2, "extension_get_option_value() - requires two arguments to be passed in")) return;
    const int32_t index = Extension_GetIndex(ZBGetString(args, 0));
    Extension_GetOptionValue(index, ZBGetString(args, 1), &result);
}

void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_SetReal(&result, -1.0);
    if (!s_externalCalls) return;
    const int32_t declared = argc >= 5 ? ExtGetInt32(args, 4) : 0;
    // Compared as the count past the five fixed arguments: a huge declared
    // count must not overflow.
    if (argc < 5 || argc - 5 != declared) {
        Error_Report("Wrong number of arguments to external_define()");
        return;
    }
    if (declared > 16) {
        Error_Report("DLL functions can have at most 16 arguments");
        return;
    }
    bool isString[16] = {};
    for (int32_t i = 0; i < declared; ++i) {
        const int32_t type = ExtGetInt32(args, 5 + i);
        if (declared > 4 && type != 0) {
            Error_Report("DLL functions with more than 4 arguments cannot have string arguments");
            return;
        }
        isString[i] = type == 1;
    }
    // The two texts are copied: reading the later arguments may reuse the frame's text buffers.
    const std::string library = ZBGetString(args, 0);
    const std::string function = ZBGetString(args, 1);
    const int32_t callType = ZBGetInt32(args, 2), returnType = ExtGetInt32(args, 3);
    const int32_t index = DLL_Define(library.c_str(), function.c_str(), callType, declared, isString, returnType == 1);
    RValue_SetReal(&result, index);
    if (index == -1) Error_Report("Error defining an external function.");
}

void F_ExternalCall(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    const int32_t index = argc > 0 && s_externalCalls ? ExtGetInt32(args, 0) : -1;
    if (index < 0) {
        RValue_SetReal(&result, -1.0);
        return;
    }
    DLL_Call(self, other, index, argc - 1, args + 1, &result);
}

void F_ExternalFree(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || !s_externalCalls) return;
    const char* path = ZBGetString(args, 0);
    if (path) DLL_Free(path);
}

// The queries check their count themselves (their own messages), so the
// table hands them a short call too.
constexpr BuiltinFunctionRow kExtensionRows[] = {
    {"extension_exists", F_ExtensionExists, 1, true},
    {"extension_get_version", F_ExtensionGetVersion, 1, true},
    {"extension_get_options", F_ExtensionGetOptions, 1, true},
    {"extension_get_option_count", F_ExtensionGetOptionCount, 1, true},
    {"extension_get_option_names", F_ExtensionGetOptionNames, 1, true},
    {"extension_get_option_value", F_ExtensionGetOptionValue, 2, true},
};
constexpr BuiltinFunctionRow kExternalRows[] = {
    {"external_define", F_ExternalDefine, -1},
    {"external_call", F_ExternalCall, -1},
    {"external_free", F_ExternalFree, 1},
};

}  // namespace

void Extension_RegisterBuiltins(bool withExternalCalls)
{
    Function_Attach(kExtensionRows);
    // Bytecode calls extension functions by id through this module.
    g_VMExtensionCallHook = Extension_CallFunction;
    // In store-client mode the names are not entered: bodies attached before
    // the header turned it on are taken off again (and would do nothing).
    s_externalCalls = withExternalCalls;
    if (withExternalCalls) Function_Attach(kExternalRows);
    else Function_Detach(kExternalRows);
}
