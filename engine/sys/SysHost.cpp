/*
 * Routes allocations and console lines through one table of function pointers, using malloc, free
 * and standard error while an entry is null. Debug lines have no such fallback and are dropped.
 */
#include "sys/SysHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

SysHost g_SysHost;

void* SysHost_Alloc(size_t size) { return g_SysHost.alloc ? g_SysHost.alloc(size) : malloc(size); }

// A block must be freed with the allocator that made it, so both entries have to change together
// and not while blocks are outstanding.
void SysHost_Free(void* block)
{
    if (g_SysHost.free) g_SysHost.free(block);
    else free(block);
}

namespace {

// Formats the line and hands it to the sink, else to the fallback stream.
void Line(void (*sink)(const char*), FILE* fallback, const char* format, va_list args)
{
    // Measuring uses up an argument list, so it runs on a copy.
    va_list copy;
    va_copy(copy, args);
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) return;
    std::string text(static_cast<size_t>(length), '\0');
    vsnprintf(text.data(), text.size() + 1, format, args);
    if (sink) sink(text.c_str());
    else if (fallback) fputs(text.c_str(), fallback);
}

}  // namespace

void SysHost_Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Line(g_SysHost.errorLine, stderr, format, args);
    va_end(args);
}

void SysHost_Debug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Line(g_SysHost.debugLine, nullptr, format, args);
    va_end(args);
}
