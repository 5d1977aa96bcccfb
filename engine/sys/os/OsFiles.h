// Path-name texts and folder/file operations of the OS layer, POSIX calls in
// place of the desktop system's file and shell folder functions. Names are
// UTF-8; results that are texts are new blocks from the memory manager
// (caller frees).
#pragma once

// The path up to its last "\" or "/" (the separator kept when asked); an empty
// text when there is none.
char* Support_ExtractPath(const char* path, bool withSeparator);
// The name from its last "." on (dot included); empty when there is none.
char* Support_ExtractExt(const char* name);
// The part after the last "\" or "/"; the whole path when there is none.
char* Support_FileName(const char* path);
// A leading drive ("C:") when the text has one; empty otherwise (always so for
// paths of this system).
char* Support_FileDrive(const char* path);

bool Support_FileExists(const char* path);        // a regular file
bool Support_DirectoryExists(const char* path);   // a folder
bool Support_CreateDirectory(const char* path);
// Creates the folder and every missing parent, outermost first.
bool Support_CreateDirectoryTree(const char* path);
// Removes a folder with everything inside it. Symbolic links inside are
// removed as links, never followed; a path that is itself a link is refused.
bool Support_DestroyDirectory(const char* path);
// The same for the entry name of the folder open as parentFd (or AT_FDCWD).
bool Support_DestroyDirectoryAt(int parentFd, const char* name);
// 0 on success.
int Support_RenameFile(const char* oldPath, const char* newPath);

// The temporary folder: $TMPDIR, else "/tmp". Kept in two process-wide copies;
// the second one is returned (no trailing separator is added).
const char* Support_GetTempDirectory();
// A new copy of the temporary folder's second copy (null before the first
// Support_GetTempDirectory).
char* Support_GetTempDirectoryCopy();
// The process's current folder as a new text, or null.
char* Support_GetCurrentDirectory();
