#include "services/Function_Ini.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "platform/IniFile.h"
#include "platform/MemoryManager.h"

namespace {

IniFile* g_currentIni = nullptr;

// The text closing builds (a new block, or null without an INI).
char* Ini_Close()
{
    if (!g_currentIni) return nullptr;
    char* text = g_currentIni->WriteToString();
    delete g_currentIni;  // frees everything
    g_currentIni = nullptr;
    return text;
}

bool Ini_Require(const char* message)
{
    if (g_currentIni) return true;
    Error_Report("%s", message);
    return false;
}

// Asked again once the arguments are texts: a struct's toString, run to
// make one, may have closed the INI (or opened another).
IniFile* Ini_AfterArguments(const char* message)
{
    return Ini_Require(message) ? g_currentIni : nullptr;
}

constexpr const char* kReadError = "Trying to read from undefined INI file";
constexpr const char* kWriteError = "Trying to write to undefined INI file";
constexpr const char* kChangeError = "Trying to change undefined INI file";
constexpr size_t kRealTextSize = 400;

void F_IniOpen(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ZBGetString(args, 0);
    if (!name || !*name) return;
    char* text = Ini_Close();
    if (text) MEM_FREE(text);
    g_currentIni = new IniFile(name, true);
}

void F_IniOpenFromString(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The text first: a struct's toString, run to make it, may close or
    // open an INI, which must not be the one the text goes into.
    const std::string source = ZBGetString(args, 0);
    char* text = Ini_Close();
    if (text) MEM_FREE(text);
    g_currentIni = new IniFile();
    g_currentIni->OpenFromString(source.c_str());
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    char* text = Ini_Close();
    RValue_SetString(&result, text ? text : "");
    if (text) MEM_FREE(text);
}

void F_IniReadString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (!Ini_Require(kReadError)) return;
    const char* section = ZBGetString(args, 0);
    const char* name = ZBGetString(args, 1);
    IniFile* ini = Ini_AfterArguments(kReadError);
    if (!ini) return;
    // The default prints as values do: 5 as "5", 2.5 as "2.50".
    IniKey* key = ini->Find(section, name);
    RValue_SetString(&result, key ? key->value : ZBGetString(args, 2));
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (!g_currentIni) {
        Error_Report("%s", kReadError);
        RValue_SetReal(&result, ZBGetReal(args, 2));
        return;
    }
    const char* section = ZBGetString(args, 0);
    const char* name = ZBGetString(args, 1);
    IniFile* ini = Ini_AfterArguments(kReadError);
    IniKey* key = ini ? ini->Find(section, name) : nullptr;
    RValue_SetReal(&result, key ? atof(key->value) : ZBGetReal(args, 2));
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (!Ini_Require(kWriteError)) return;
    const char* section = ZBGetString(args, 0);
    const char* name = ZBGetString(args, 1);
    const char* value = ZBGetString(args, 2);
    if (IniFile* ini = Ini_AfterArguments(kWriteError)) ini->SetValue(section, name, value);
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (!Ini_Require(kWriteError)) return;
    const char* section = ZBGetString(args, 0);
    const char* name = ZBGetString(args, 1);
    // "%f" writes every integer digit: the largest double takes 317
    // characters, which must not be cut (a cut 1e300 reads back as 1e254).
    char text[kRealTextSize];
    snprintf(text, sizeof text, "%f", ZBGetReal(args, 2));
    if (IniFile* ini = Ini_AfterArguments(kWriteError)) ini->SetValue(section, name, text);
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (!Ini_Require(kReadError)) return;
    const char* section = ZBGetString(args, 0);
    const char* name = ZBGetString(args, 1);
    if (IniFile* ini = Ini_AfterArguments(kReadError)) RValue_SetBool(&result, ini->Find(section, name) != nullptr);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (!Ini_Require(kReadError)) return;
    const char* section = ZBGetString(args, 0);
    if (IniFile* ini = Ini_AfterArguments(kReadError)) RValue_SetBool(&result, ini->FindSection(section) != nullptr);
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (!Ini_Require(kChangeError)) return;
    const char* section = ZBGetString(args, 0);
    const char* name = ZBGetString(args, 1);
    // A save may hold the key twice; lookups find the later one, so removing
    // only that would bring the earlier one back.
    if (IniFile* ini = Ini_AfterArguments(kChangeError))
        while (ini->DeleteKey(section, name)) {
        }
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (!Ini_Require(kChangeError)) return;
    const char* section = ZBGetString(args, 0);
    // Every header of that name goes: an earlier one left behind would be
    // found again, with its keys.
    if (IniFile* ini = Ini_AfterArguments(kChangeError))
        while (ini->DeleteSection(section)) {
        }
}

}  // namespace

void Ini_CloseCurrent()
{
    char* text = Ini_Close();
    if (text) MEM_FREE(text);
}

void Ini_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"ini_open", F_IniOpen, 1},
        {"ini_open_from_string", F_IniOpenFromString, 1},
        {"ini_close", F_IniClose, 0},
        {"ini_read_string", F_IniReadString, 3},
        {"ini_read_real", F_IniReadReal, 3},
        {"ini_write_string", F_IniWriteString, 3},
        {"ini_write_real", F_IniWriteReal, 3},
        {"ini_key_exists", F_IniKeyExists, 2},
        {"ini_section_exists", F_IniSectionExists, 1},
        {"ini_key_delete", F_IniKeyDelete, 2},
        {"ini_section_delete", F_IniSectionDelete, 1},
    };
    Function_Attach(kRows);
}
