// The zip built-ins: zip_create, zip_add_file, zip_save, zip_unzip and
// zip_unzip_async.
#pragma once

// Attaches zip_create .. zip_unzip_async.
void Zip_RegisterBuiltins();
