// Zip archives built from files: zip_create, zip_add_file and zip_save (each
// source loaded asynchronously, the archive built on a job, written by an
// asynchronous save, one Save-Load event at the end), and the unzip rows.
#pragma once

#include <cstdint>

// Object kind of the zip file object scripts hold as a struct.
constexpr int32_t OBJECT_KIND_ZIP_FILE = 28;

// Attaches zip_create .. zip_unzip_async.
void Zip_RegisterBuiltins();
