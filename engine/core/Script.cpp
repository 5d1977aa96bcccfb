/*
 * Keeps the table of scripts read from the "SCPT" chunk and finds entries in it by slot, id, name,
 * compiled function or code index. Script_Load checks every record before it fills the table, and
 * Script_PrepareEach then binds each script to a compiled row or, failing that, to bytecode. The
 * slot arrays, the name index and the two lookup caches describe the same table, so FreeTables
 * drops them together. Several lookups accept or return ids with FUNCTION_ID_SCRIPT_BASE added to
 * the slot.
 */
#include "core/Script.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/VM_Data.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "data/AssetNameIndex.h"
#include "data/Form.h"
#include "data/Game_Lists.h"
#include "data/Wad.h"
#include "platform/CHashMap.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

namespace {

// Runs parallel to s_names: both have s_count slots, the table owns what they point to, and an
// empty slot is null in both.
CScript** s_scripts = nullptr;
char** s_names = nullptr;  // copies; null for an empty slot
int32_t s_count = 0;

// Names as Script_FindWithPrefix matches them: each name whole and without
// the script prefix, the last slot first.
AssetNameIndex s_prefixedNames;

// Lookup caches, misses included (they hold null).
CHashMap<TCompiledFunction, CScript*>* s_byFunction = nullptr;
// Keyed by the code index with bit 31 cleared, so marked and unmarked indices share one entry.
CHashMap<int32_t, CScript*>* s_byCodeIndex = nullptr;

constexpr const char* SCRIPT_PREFIX = "txs_Script_";
// Must equal the length of SCRIPT_PREFIX without its terminator, because it is both the compare
// length and the number of characters skipped.
constexpr size_t SCRIPT_PREFIX_LENGTH = 11;

// Deletes only the maps, not the scripts they point to; the next lookup creates a new map. It has
// to run whenever the table changes, since even a cached miss may then be wrong.
void ClearCaches()
{
    delete s_byFunction;
    delete s_byCodeIndex;
    s_byFunction = nullptr;
    s_byCodeIndex = nullptr;
}

// Method values over the scripts about to be freed forget them: they outlive
// the table until the collector takes them (the shut-down's last collection
// runs after the scripts are freed, and calls the dispose methods of what it
// frees), and a call of one then runs nothing.
void DetachMethods()
{
    if (s_count == 0) return;
    // Gathering the script pointers in a set lets one pass over the collector's table check each
    // method with a single lookup.
    std::unordered_set<const void*> freed;
    for (int32_t i = 0; i < s_count; ++i)
        if (s_scripts[i]) freed.insert(s_scripts[i]);
    if (freed.empty()) return;
    for (int32_t slot = 0; slot < g_GCObjectTable.capacity; ++slot) {
        ZBObjectBase* o = g_GCObjectTable.objects[slot];
        // The kind test is what makes the cast to CScriptRef below valid.
        if (o == nullptr || o->m_kind != OBJECT_KIND_METHOD) continue;
        auto* m = static_cast<CScriptRef*>(o);
        if (m->m_script && freed.count(m->m_script)) m->m_script = nullptr;
    }
}

void FreeTables()
{
    // Has to come first, as it reads the script pointers that the loop below deletes.
    DetachMethods();
    for (int32_t i = 0; i < s_count; ++i) {
        delete s_scripts[i];
        if (s_names[i]) MEM_FREE(s_names[i]);
    }
    if (s_scripts) MEM_FREE(s_scripts);
    if (s_names) MEM_FREE(s_names);
    s_scripts = nullptr;
    s_names = nullptr;
    s_count = 0;
    s_prefixedNames.Invalidate();
    ClearCaches();
}

// Function_Find's view of the table: the exact name, last slot first.
int32_t ScriptLookup(const char* name) { return Script_Find(name); }

// Returns null when memory runs out, and the slot is then treated as having no name.
char* CopyName(const char* name)
{
    size_t n = strlen(name) + 1;
    char* copy = static_cast<char*>(MEM_ALLOC_CLEAR(n));
    if (copy) memcpy(copy, name, n);
    return copy;
}

// Whether the data file's code entry of a code index (bit 31 a mark) has bytecode.
bool ScriptHasBytecode(int32_t codeIndex)
{
    VMEntryCode code;
    // Clears the mark bit, so 0x80000005 looks up entry 5.
    const auto index = static_cast<int32_t>(static_cast<uint32_t>(codeIndex) & 0x7FFFFFFFu);
    return g_VMDataHooks.entryCode != nullptr && g_VMDataHooks.entryCode(index, &code);
}

}  // namespace

// ---- CScript -------------------------------------------------------------------

CScript::~CScript()
{
    // Only the bytecode object is owned. The name points into the data file image, and the row and
    // static struct are merely forgotten.
    delete m_code;
    m_code = nullptr;
    m_row = nullptr;
    m_staticStruct = nullptr;
    m_name = nullptr;
}

// Both fields and the name are read before any member changes, so a failed load leaves the script
// as it was. The second offset is added in 64 bits so that it cannot wrap near the 4 GB limit.
bool CScript::LoadFromChunk(uint32_t recordOffset)
{
    const WadSpan file = Wad_FileSpan();
    uint32_t nameOffset = 0, codeIndex = 0;
    if (!file.Read(recordOffset, nameOffset) || !file.Read(static_cast<uint64_t>(recordOffset) + 4, codeIndex))
        return false;
    const char* name = nullptr;
    if (!Wad_String(nameOffset, name)) return false;
    delete m_code;
    m_code = nullptr;
    m_row = nullptr;
    m_staticStruct = nullptr;
    m_name = name;
    m_codeIndex = static_cast<int32_t>(codeIndex);
    return true;
}

// Can be called repeatedly: the row is looked up again each time, while a bytecode object is kept
// once made. One without a buffer is deleted at once, so a later call tries again.
bool CScript::Prepare()
{
    m_row = Code_LinkRow(m_codeIndex, nullptr);
    if (m_row != nullptr) return true;
    // A script without a compiled row runs the bytecode of its code entry.
    if (m_code == nullptr) {
        m_code = new CCode(m_codeIndex, 0);
        if (m_code->m_vmBuffer == nullptr) {
            delete m_code;
            m_code = nullptr;
        }
    }
    return m_code != nullptr;
}

// ---- Loading -------------------------------------------------------------------

void Script_Init()
{
    if (s_scripts == nullptr && s_names == nullptr) return;
    ReleaseConsole_Output("Script_Init called with Script_Main_number %d\n", s_count);
    FreeTables();
}

bool Script_Load(const WadChunk& chunk)
{
    Script_Init();
    // Script_Init returns early when there is no table, yet lookups made before loading may have
    // cached misses, so the caches are cleared here as well.
    ClearCaches();
    Function_SetScriptLookup(ScriptLookup);
    const WadSpan body = Wad_BodySpan(chunk);
    uint32_t n = 0;
    if (!Wad_ReadCount(chunk, body, 0, 4, n, "script slots")) return false;

    // Read every record first; the table changes only when all of them are sound.
    std::vector<CScript*> scripts(n, nullptr);
    // Until the table is filled, this vector is the sole owner of the new scripts, so every
    // failure below must go through discard. Deleting the null slots is harmless.
    auto discard = [&scripts]() {
        for (CScript* s : scripts) delete s;
        return false;
    };
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t at = 0;
        // The offsets follow the 4-byte count, so slot 3 is read at byte 16. An offset of 0 leaves
        // the slot empty but keeps its number.
        body.Read(4 + 4ull * i, at);
        if (at == 0) continue;
        auto* script = new CScript();
        // Stored before loading so that discard also frees a script whose record is bad.
        scripts[i] = script;
        if (!script->LoadFromChunk(at)) {
            Wad_ChunkError(chunk, "script %u: the record at offset %u or its name lies outside the file", i, at);
            return discard();
        }
        // The code index is checked only when compiled code is linked, and either a compiled row
        // or bytecode is enough to pass.
        if (g_pCompiledLink != nullptr && Code_LinkRow(script->m_codeIndex, nullptr) == nullptr &&
            !ScriptHasBytecode(script->m_codeIndex)) {
            Wad_ChunkError(chunk, "script %u (%s): code index %u is past the %d rows of the compiled code", i,
                           script->m_name ? script->m_name : "", static_cast<uint32_t>(script->m_codeIndex) & 0x7FFFFFFFu,
                           g_CompiledFunctionCount);
            return discard();
        }
    }

    // At least one element is requested, so a null result means failure even for an empty chunk.
    s_scripts = static_cast<CScript**>(MEM_ALLOC_CLEAR(sizeof(CScript*) * (n ? n : 1)));
    s_names = static_cast<char**>(MEM_ALLOC_CLEAR(sizeof(char*) * (n ? n : 1)));
    if (s_scripts == nullptr || s_names == nullptr) {
        // s_count is still 0 here, so FreeTables frees just the arrays, and discard then frees the
        // scripts.
        FreeTables();
        return discard();
    }
    s_count = static_cast<int32_t>(n);
    for (uint32_t i = 0; i < n; ++i) {
        s_scripts[i] = scripts[i];
        if (scripts[i] && scripts[i]->m_name) s_names[i] = CopyName(scripts[i]->m_name);
    }
    s_prefixedNames.Invalidate();
    return true;
}

// The name lookup is registered here as well as in Script_Load, so it already answers before the
// chunk is read, with -1 for every name.
void Script_RegisterChunkLoader()
{
    Form_RegisterChunkLoader("SCPT", Script_Load);
    Function_SetScriptLookup(ScriptLookup);
}

// ---- Start-up ------------------------------------------------------------------

bool Script_PrepareEach()
{
    // Empty slots are skipped, and the first script that cannot be bound ends the step. The report
    // prefers the last recorded error text and falls back to the reason built here.
    for (int32_t i = 0; i < s_count; ++i) {
        CScript* script = s_scripts[i];
        if (script == nullptr || script->Prepare()) continue;
        const char* last = g_ErrorLast && g_ErrorLast->text ? g_ErrorLast->text : "";
        char reason[256];
        snprintf(reason, sizeof reason, "code index %u has no compiled function",
                 static_cast<uint32_t>(script->m_codeIndex) & 0x7FFFFFFFu);
        Error_Report("COMPILATION ERROR in Script: %s\n%s", s_names[i] ? s_names[i] : "", *last ? last : reason);
        return false;
    }
    return true;
}

// ---- Lookups -------------------------------------------------------------------

CScript* Script_Get(int32_t index)
{
    if (index < 0 || index >= s_count) return nullptr;
    return s_scripts[index];
}

// Takes a plain slot or an id with the base added; both lead to the same slot.
bool Script_Exists(int32_t id)
{
    if (id >= FUNCTION_ID_SCRIPT_BASE) id -= FUNCTION_ID_SCRIPT_BASE;
    return Script_Get(id) != nullptr;
}

int32_t Script_GetCount() { return s_count; }

int32_t Script_Find(const char* name)
{
    if (name == nullptr) return -1;
    // Searching from the end lets the highest slot win when two scripts share a name. The result
    // is a plain slot, without the id base.
    for (int32_t i = s_count - 1; i >= 0; --i)
        if (s_scripts[i] && s_scripts[i]->m_name && strcmp(s_scripts[i]->m_name, name) == 0) return i;
    return -1;
}

int32_t Script_FindWithPrefix(const char* name)
{
    return s_prefixedNames.Find(name, [](auto visit) {
        for (int32_t i = s_count - 1; i >= 0; --i) {
            const char* n = s_names[i];
            if (n == nullptr) continue;
            visit(n, i + FUNCTION_ID_SCRIPT_BASE);
            // A script "txs_Script_jump" in slot 2 is found under that name and as "jump", and
            // both give the base plus 2.
            if (strncmp(n, SCRIPT_PREFIX, SCRIPT_PREFIX_LENGTH) == 0) visit(n + SCRIPT_PREFIX_LENGTH, i + FUNCTION_ID_SCRIPT_BASE);
        }
    });
}

// The pointer returned for a named script points into the table's own copy, past any prefix, and
// is valid only until the table is freed.
const char* Script_GetName(int32_t id)
{
    if (id >= FUNCTION_ID_SCRIPT_BASE) id -= FUNCTION_ID_SCRIPT_BASE;
    if (id < 0 || id >= s_count || s_scripts[id] == nullptr || s_names[id] == nullptr) return "<undefined>";
    const char* name = s_names[id];
    return strncmp(name, SCRIPT_PREFIX, SCRIPT_PREFIX_LENGTH) == 0 ? name + SCRIPT_PREFIX_LENGTH : name;
}

CScript* Script_FromFunction(TCompiledFunction fn)
{
    if (s_byFunction == nullptr) s_byFunction = new CHashMap<TCompiledFunction, CScript*>(8);
    // A hit may hold null, which is a remembered miss and saves scanning the table again.
    if (CScript** hit = s_byFunction->FindValue(fn)) return *hit;
    CScript* found = nullptr;
    for (int32_t i = 0; i < s_count && found == nullptr; ++i) {
        CScript* s = s_scripts[i];
        // A script not yet bound is prepared here, so the lookup also works before
        // Script_PrepareEach. Bytecode scripts have no row and never match.
        if (s && s->m_row == nullptr) s->Prepare();
        if (s && s->m_row && s->m_row->fn == fn) found = s;
    }
    s_byFunction->Insert(fn, found);
    return found;
}

CScript* Script_FromCodeIndex(int32_t codeIndex)
{
    // Compared by the script's code index: compiled scripts have no code entry.
    const int32_t key = static_cast<int32_t>(static_cast<uint32_t>(codeIndex) & 0x7FFFFFFFu);
    if (s_byCodeIndex == nullptr) s_byCodeIndex = new CHashMap<int32_t, CScript*>(8);
    if (CScript** hit = s_byCodeIndex->FindValue(key)) return *hit;
    CScript* found = nullptr;
    for (int32_t i = 0; i < s_count && found == nullptr; ++i) {
        CScript* s = s_scripts[i];
        // The mark is cleared on both sides, so a script stored with 0x80000007 is found by 7.
        if (s && static_cast<int32_t>(static_cast<uint32_t>(s->m_codeIndex) & 0x7FFFFFFFu) == key) found = s;
    }
    s_byCodeIndex->Insert(key, found);
    return found;
}

// ---- Teardown ------------------------------------------------------------------

void Script_FreeTable()
{
    // A repeated call does no harm, because FreeTables leaves null arrays and a count of 0 behind.
    FreeTables();
}
