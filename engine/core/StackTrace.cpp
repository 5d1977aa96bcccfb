/*
 * Walks the linked call nodes twice, first to count them and then to format each, so the text
 * array is allocated at its exact size.
 */
#include "core/StackTrace.h"

#include <cstdio>

#include "platform/MemoryManager.h"

StackTraceNode* g_StackTraceHead = nullptr;
const char* (*g_StackTraceCalledScriptName)(const StackTraceNode* node) = nullptr;

char** StackTrace_Collect(int32_t* count)
{
    int32_t n = 0;
    for (StackTraceNode* node = g_StackTraceHead; node; node = node->previous) ++n;
    *count = n;
    if (n == 0) return nullptr;
    char** texts = static_cast<char**>(MEM_ALLOC(sizeof(char*) * static_cast<size_t>(n)));
    int32_t i = 0;
    for (StackTraceNode* node = g_StackTraceHead; node; node = node->previous, ++i) {
        const char* name = node->name ? node->name : "";
        int len = node->line >= 0 ? snprintf(nullptr, 0, "%s (line %d)", name, node->line) : snprintf(nullptr, 0, "%s", name);
        texts[i] = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(len) + 1));
        if (node->line >= 0) snprintf(texts[i], static_cast<size_t>(len) + 1, "%s (line %d)", name, node->line);
        else snprintf(texts[i], static_cast<size_t>(len) + 1, "%s", name);
    }
    return texts;
}

// The array has no end marker, so count must be the one StackTrace_Collect stored with it.
void StackTrace_FreeTexts(char** texts, int32_t count)
{
    if (texts == nullptr) return;
    for (int32_t i = 0; i < count; ++i) MEM_FREE(texts[i]);
    MEM_FREE(texts);
}
