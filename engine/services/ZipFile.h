// Zip archives built from files, the objects of zip_create, zip_add_file and
// zip_save: each source loaded asynchronously, the archive built on a job,
// written by an asynchronous save, one Save-Load event at the end. A save the
// game's end overtakes is finished at once from what it holds, without event.
#pragma once

#include <cstdint>

class ZBObjectBase;
class ZBZipFile;
struct RValue;

// Object kind of the zip file object scripts hold as a struct.
constexpr int32_t OBJECT_KIND_ZIP_FILE = 28;

// A new zip file object with that compression level (0 to 9).
ZBObjectBase* ZipFile_Create(int32_t level);
// The zip file object a value holds; null for any other value.
ZBZipFile* ZipFile_Of(RValue* value);
// True from the start of a save until its Save-Load event.
bool ZipFile_IsSaving(const ZBZipFile* zip);
// Adds a file (source) to be written into the archive as name; extra is kept.
void ZipFile_AddEntry(ZBZipFile* zip, const char* name, const char* source, int32_t extra);

// ZipFile_Save's result when the output buffer cannot be made.
constexpr int32_t ZIP_SAVE_NO_BUFFER = -2;
// Starts a save of the archive to path (already mapped into the save area).
// The save's id (the first source load's request id), -1 when no load could
// be queued, or ZIP_SAVE_NO_BUFFER; the zip is not saving after a failure.
int32_t ZipFile_Save(ZBZipFile* zip, const char* path);
