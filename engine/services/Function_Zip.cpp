// The zip built-ins: zip_create, zip_add_file and zip_save over the zip file
// objects (services/ZipFile.h), zip_unzip and zip_unzip_async over the unzip
// pipeline (services/Zip_Unzip.h).
#include "services/Function_Zip.h"

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "library/Buffer_Async.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "services/ZipFile.h"
#include "services/Zip_Unzip.h"

namespace {

#define BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

BUILTIN(F_ZipCreate)
{
    int32_t level = argc > 0 ? ZBGetInt32(args, 0) : 0;
    if (level < 0 || level > 9) {
        ErrorConsole_Output("zip_create() - compression level must be between 0 and 9 but specified value was %d - "
                            "reverting to default\n",
                            level);
        level = 0;
    }
    RValue_Release(&result);
    result.pObj = ZipFile_Create(level);
    result.flags = 0;
    result.kind = VALUE_STRUCT;
}

BUILTIN(F_ZipAddFile)
{
    RValue_SetReal(&result, -1);
    if (argc < 3) return Error_Report("zip_add_file() - wrong number of arguments passed to function");
    ZBZipFile* zip = ZipFile_Of(&args[0]);
    if (zip == nullptr) return Error_Report("zip_add_file() - first argument should be zip file object");
    if (KindOf(&args[1]) != VALUE_STRING)
        return Error_Report("zip_add_file() - second argument should be path to destination location in zip file");
    if (KindOf(&args[2]) != VALUE_STRING)
        return Error_Report("zip_add_file() - third argument should be path to source file");
    if (ZipFile_IsSaving(zip))
        return Error_Report("zip_add_file() - can't add new file as specified zip file is currently being saved");
    const char* destination = ZBGetString(args, 1);
    const char* source = ZBGetString(args, 2);
    const int32_t extra = argc > 3 ? ZBGetInt32(args, 3) : 0;
    // Asked again: a struct's valueOf (script code) may have started a save,
    // whose loads walk the entries.
    if (ZipFile_IsSaving(zip))
        return Error_Report("zip_add_file() - can't add new file as specified zip file is currently being saved");
    ZipFile_AddEntry(zip, destination, source, extra);
    RValue_SetReal(&result, 0);
}

BUILTIN(F_ZipSave)
{
    RValue_SetReal(&result, -1);
    if (Buffer_InAsyncGroup())
        return Error_Report("zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() "
                            "block");
    if (argc != 2) return Error_Report("zip_save() - wrong number of arguments passed to function");
    ZBZipFile* zip = ZipFile_Of(&args[0]);
    if (zip == nullptr) return Error_Report("zip_save() - first argument should be zip file object");
    if (KindOf(&args[1]) != VALUE_STRING) return Error_Report("zip_save() - second argument should be output path");
    if (ZipFile_IsSaving(zip))
        return Error_Report("zip_save() - can't trigger save as a save of the specified zip file is currently in "
                            "progress");
    // The archive lands where it is named in the save area (the buffer saves
    // would put a relative name under their group folder).
    char mapped[LOADSAVE_PATH_MAX];
    if (LoadSave_SavePath(mapped, sizeof mapped, ZBGetString(args, 1)) != 0 || mapped[0] == '\0') {
        ErrorConsole_Output("zip_save() - output path %s is outside the save area\n", ZBGetString(args, 1));
        return;
    }
    const int32_t id = ZipFile_Save(zip, mapped);
    if (id == ZIP_SAVE_NO_BUFFER) return Error_Report("zip_save() - couldn't create buffer for output zip");
    if (id >= 0) RValue_SetReal(&result, id);
}

BUILTIN(F_ZipUnzip)
{
    (void)argc;
    const char* file = ZBGetString(args, 0);
    const char* folder = ZBGetString(args, 1);
    RValue_SetReal(&result, Command_Unzip(file, folder));
}

BUILTIN(F_ZipUnzipAsync)
{
    (void)argc;
    const char* file = ZBGetString(args, 0);
    const char* folder = ZBGetString(args, 1);
    RValue_SetReal(&result, Command_UnzipAsync(file, folder));
}

#undef BUILTIN

// zip_save refuses a wrong count itself, with its own text.
const BuiltinFunctionRow kZipRows[] = {
    {"zip_create", F_ZipCreate, -1}, {"zip_add_file", F_ZipAddFile, -1},      {"zip_save", F_ZipSave, 2, true},
    {"zip_unzip", F_ZipUnzip, 2},    {"zip_unzip_async", F_ZipUnzipAsync, 2},
};


}  // namespace

void Zip_RegisterBuiltins() { Function_Attach(kZipRows); }
