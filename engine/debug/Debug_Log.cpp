#include "debug/Debug_Log.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "core/Array.h"
#include "core/Assets.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/Function_Script.h"
#include "core/Script.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "data/Strings.h"
#include "library/Function_String.h"
#include "objects/Object_Class.h"
#include "platform/Console.h"

namespace {

// Console output arrives from worker threads too: the text is locked.
std::mutex s_LogMutex;
std::string s_LogText;
// Where the next search for a line break starts: a search that found none
// beyond the cut saw none in the text before its end either that a later cut
// could use (the cut only moves on as the text grows). A long line written in
// pieces (a long debug message) is then searched once, not once per piece.
size_t s_LogSearchFrom = 0;

// The position after the first line break at or after from that lies beyond
// cut, or npos.
size_t Log_CutPosition(const std::string& text, size_t cut, size_t from)
{
    for (size_t i = from; i < text.size();) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        const char d = i + 1 < text.size() ? text[i + 1] : '\0';
        i += ((c == '\r' && d == '\n') || (c == '\n' && d == '\r')) ? 2 : 1;
        if (i > cut) return i;
    }
    return std::string::npos;
}

}  // namespace

std::string DebugConsole_ExceptionText(const ZBTXSException& e)
{
    std::string text = "ERROR : ";
    if (KindOf(&e.m_value) == VALUE_STRUCT && e.m_value.pObj) {
        if (RValue* message = e.m_value.pObj->FindOwnValue("message"); message && KindOf(message) == VALUE_STRING)
            text += String_ValueText(message);
        text += "\n";
        if (RValue* trace = e.m_value.pObj->FindOwnValue("stacktrace");
            trace && KindOf(trace) == VALUE_ARRAY && trace->pRefArray) {
            for (int32_t i = 0; i < trace->pRefArray->length; ++i) {
                if (KindOf(&trace->pRefArray->items[i]) == VALUE_STRING)
                    text += String_ValueText(&trace->pRefArray->items[i]) + "\n";
            }
        }
    } else {
        text += String_ValueText(&e.m_value) + "\n";
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void DebugLog_AppendOutput(const char* text)
{
    if (!text) return;
    std::lock_guard<std::mutex> lock(s_LogMutex);
    s_LogText += text;
    if (s_LogText.size() > static_cast<size_t>(DEBUG_LOG_MAX)) {
        const size_t at = Log_CutPosition(s_LogText, s_LogText.size() - DEBUG_LOG_MAX, s_LogSearchFrom);
        if (at != std::string::npos) {
            s_LogText.erase(0, at);
            s_LogSearchFrom = 0;
        } else {
            s_LogSearchFrom = s_LogText.size();
        }
    }
}

std::string DebugLog_Text()
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    return s_LogText;
}

void DebugLog_Clear()
{
    std::lock_guard<std::mutex> lock(s_LogMutex);
    std::string().swap(s_LogText);
    s_LogSearchFrom = 0;
}

std::vector<char*> DebugConsole_Tokenize(char* line)
{
    std::vector<char*> words;
    char* p = line;
    for (;;) {
        while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
        if (!*p) break;
        char* start = p;
        bool quoted = false;
        while (*p && (quoted || !isspace(static_cast<unsigned char>(*p)))) {
            if (*p == '"') quoted = !quoted;
            ++p;
        }
        char* end = p;
        if (*p) *p++ = '\0';
        if (end - start >= 2 && start[0] == '"' && end[-1] == '"') {
            ++start;
            end[-1] = '\0';
        }
        words.push_back(start);
    }
    return words;
}

void DebugConsole_Execute(const std::vector<char*>& words, bool quiet)
{
    if (words.empty()) return;
    const char* name = words[0];
    int32_t id = -1;
    if (!Function_Find(name, &id)) id = Script_FindWithPrefix(name);
    if (id < 0) {
        for (int32_t v = 0; v < g_BuiltinVariableCount; ++v) {
            const BuiltinVariableEntry& row = g_BuiltinVariables[v];
            if (!row.name || strcmp(row.name, name) != 0) continue;
            RValue value;
            RValue_InitUndefined(&value);
            std::string text;
            // A getter that raises an error (argument outside a script) is reported like a failed call.
            try {
                if (row.getter) row.getter(reinterpret_cast<CInstance*>(g_pGlobalObject), 0, &value);
                text = String_ValueText(&value);
            } catch (const ZBTXSException& e) {
                text = DebugConsole_ExceptionText(e);
            } catch (...) {
                text = "ERROR : unhandled exception";
            }
            if (!quiet) ErrorConsole_Output("%s\n", text.c_str());
            RValue_Release(&value);
            return;
        }
        ErrorConsole_Output("ERROR : unknown command \"%s\"\n", name);
        return;
    }
    std::vector<RValue> args(words.size());
    RValue_InitReal(&args[0], id);
    for (size_t k = 1; k < words.size(); ++k) {
        RValue& a = args[k];
        const char* w = words[k];
        double number = 0;
        if (strcmp(w, "global") == 0 && g_pGlobalObject) {
            RValue_InitUndefined(&a);
            a.kind = VALUE_STRUCT;
            a.pObj = g_pGlobalObject;
        } else if (Asset_GetIndexRef(w, &a)) {
        } else if (strcmp(w, "true") == 0) {
            RValue_InitBool(&a, 1);
        } else if (strcmp(w, "false") == 0) {
            RValue_InitBool(&a, 0);
        } else if (String_ToNumber(w, &number)) {
            RValue_InitReal(&a, number);
        } else {
            RValue_InitString(&a, w);
        }
    }
    RValue result;
    RValue_InitReal(&result, 0);
    std::string text;
    // A call that ran prints its result, an empty string as an empty line.
    bool ran = true;
    try {
        CInstance* global = reinterpret_cast<CInstance*>(g_pGlobalObject);
        ran = Callable_Run(id, global, global, result, static_cast<int32_t>(args.size()) - 1, args.data() + 1);
        if (!ran) ErrorConsole_Output("ERROR : unknown command \"%s\"\n", name);
        else text = String_ValueText(&result);
    } catch (const ZBTXSException& e) {
        text = DebugConsole_ExceptionText(e);
    } catch (...) {
        // Whatever else the call threw (memory running out, ...) ends the call, not the game.
        text = "ERROR : unhandled exception";
    }
    if (!quiet && ran) ErrorConsole_Output("%s\n", text.c_str());
    RValue_Release(&result);
    for (RValue& a : args) RValue_Release(&a);
}

std::vector<const char*> DebugConsole_FindCompletions(const char* word)
{
    std::vector<const char*> list;
    // Each name once: the function table enters some names in two areas (the
    // lighting and alpha-test built-ins), and game strings repeat the others.
    std::unordered_set<std::string_view> listed;
    const auto add = [&list, &listed, word](const char* n) {
        if (n && strstr(n, word) && listed.insert(n).second) list.push_back(n);
    };
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
        const char* n = g_BuiltinFunctions[i].name;
        if (n && n[0] != '@' && !(n[0] && n[1] == '@')) add(n);
    }
    for (int32_t i = 0; i < g_BuiltinVariableCount; ++i) add(g_BuiltinVariables[i].name);
    for (int32_t i = 0; i < g_ObjectCount; ++i) {
        const CObjectType* t = Object_FindByIndex(i);
        if (t) add(t->m_name);
    }
    // Strings of the game data that can be names: no spaces, line breaks or '@'.
    for (const char* s : g_StringTable) {
        if (s && !strpbrk(s, " \r\n@")) add(s);
    }
    const size_t wordLength = strlen(word);
    std::stable_sort(list.begin(), list.end(), [word, wordLength](const char* a, const char* b) {
        const bool pa = strncmp(a, word, wordLength) == 0, pb = strncmp(b, word, wordLength) == 0;
        if (pa != pb) return pa;
        const size_t la = strlen(a), lb = strlen(b);
        if (la != lb) return la < lb;
        return strcmp(a, b) < 0;
    });
    return list;
}
