#include "platform/IniFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"

static char* CopyText(const char* text, size_t length)
{
    char* p = static_cast<char*>(MEM_ALLOC(length + 1));
    if (!p) return nullptr;
    if (length) memcpy(p, text, length);
    p[length] = '\0';
    return p;
}

static char* CopyText(const char* text) { return CopyText(text ? text : "", text ? strlen(text) : 0); }

static void FreeKey(IniKey* key)
{
    MEM_FREE(key->key);
    MEM_FREE(key->value);
    MEM_FREE(key);
}

static void FreeSection(IniSection* section)
{
    for (IniKey* k = section->keys; k;) {
        IniKey* next = k->next;
        FreeKey(k);
        k = next;
    }
    MEM_FREE(section->name);
    MEM_FREE(section);
}

// Blocks held while a change is made: each part of an entry is made before
// the entry joins a list, so that one the memory cannot hold (a null block,
// or an out-of-memory report that throws) leaves the lists as they were.
struct IniBlockFree {
    void operator()(char* text) const { MEM_FREE(text); }
    void operator()(IniKey* key) const { FreeKey(key); }
    void operator()(IniSection* section) const { FreeSection(section); }
};
template <typename T>
using IniHeld = std::unique_ptr<T, IniBlockFree>;

// A key record of two copies; null when either could not be made.
static IniKey* NewKey(const char* key, size_t keyLength, const char* value, size_t valueLength)
{
    IniHeld<char> keyText(CopyText(key, keyLength));
    IniHeld<char> valueText(keyText ? CopyText(value, valueLength) : nullptr);
    if (!valueText) return nullptr;
    IniKey* k = static_cast<IniKey*>(MEM_ALLOC_CLEAR(sizeof(IniKey)));
    if (!k) return nullptr;
    k->key = keyText.release();
    k->value = valueText.release();
    return k;
}

// An empty section; null when it could not be made.
static IniSection* NewSection(const char* name, size_t length)
{
    IniHeld<char> nameText(CopyText(name, length));
    if (!nameText) return nullptr;
    IniSection* s = static_cast<IniSection*>(MEM_ALLOC_CLEAR(sizeof(IniSection)));
    if (!s) return nullptr;
    s->name = nameText.release();
    return s;
}

static void AppendKey(IniSection* section, IniKey* key)
{
    IniKey** tail = &section->keys;
    while (*tail) tail = &(*tail)->next;
    key->next = nullptr;
    *tail = key;
}

IniFile::IniFile() = default;

IniFile::IniFile(const char* name, bool load)
{
    m_name = name ? CopyText(name) : nullptr;
    // Read once: a file found missing here is not looked for again by the parse.
    if (!load || ReadText()) Parse();
}

IniFile::~IniFile() { Free(); }

void IniFile::Free()
{
    for (IniSection* s = m_sections; s;) {
        IniSection* next = s->next;
        FreeSection(s);
        s = next;
    }
    m_sections = nullptr;
    if (m_name) MEM_FREE(m_name);
    m_name = nullptr;
    if (m_text) MEM_FREE(m_text);
    m_text = nullptr;
    m_size = 0;
}

void IniFile::Reset()
{
    m_name = nullptr;
    m_text = nullptr;
    m_sections = nullptr;
    m_size = 0;
    m_position = 0;
    m_line = 0;
    m_changed = false;
    m_keepFile = false;
}

void IniFile::OpenFromString(const char* text)
{
    for (IniSection* s = m_sections; s;) {
        IniSection* next = s->next;
        FreeSection(s);
        s = next;
    }
    m_sections = nullptr;
    if (m_text) MEM_FREE(m_text);
    m_text = nullptr;
    m_size = 0;
    size_t length = text ? strlen(text) : 0;
    m_text = reinterpret_cast<uint8_t*>(CopyText(text ? text : "", length));
    if (!m_text) {
        ErrorConsole_Output("INI: out of memory for a text of %zu bytes; it opens empty\n", length);
        return;
    }
    m_size = static_cast<int32_t>(length);
    Parse();
}

bool IniFile::ReadText()
{
    if (!m_name || !*m_name) return false;
    int32_t size = 0;
    uint8_t* text = nullptr;
    // Mapped once: a name the sandbox refuses is said once, not per look.
    char savePath[LOADSAVE_PATH_MAX];
    const bool mapped = LoadSave_SavePath(savePath, sizeof savePath, m_name) == 0 && savePath[0];
    const bool inSaveArea = mapped && LoadSave_FileExists(savePath);
    if (inSaveArea)
        text = LoadSave_ReadFile(savePath, &size);
    else
        text = LoadSave_ReadBundleFile(m_name, &size);
    // A save-area file that is there but cannot be read (2 GiB or larger,
    // not a regular file) opens empty; written back, it would lose all it holds.
    m_keepFile = inSaveArea && !text;
    if (!text && !inSaveArea) {
        // A folder of that name reads as a missing file: the INI would open
        // empty without a word.
        char bundlePath[LOADSAVE_PATH_MAX];
        if ((mapped && LoadSave_DirectoryExists(savePath)) ||
            (LoadSave_BundlePath(bundlePath, sizeof bundlePath, m_name) == 0 && bundlePath[0] &&
             LoadSave_DirectoryExists(bundlePath)))
            ErrorConsole_Output("INI: '%s' is a folder, not a file; it opens empty\n", m_name);
    }
    if (!text) return false;
    m_text = text;
    m_size = size;
    return true;
}

// Tab, line feed, carriage return, space and the comment starters.
static bool IsBlank(uint8_t c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == ';';
}

// Passes blanks and comments; returns whether a line end was passed.
bool IniFile::SkipBlanksAndComments()
{
    bool passedLineEnd = false;
    if (m_position >= m_size || !IsBlank(m_text[m_position])) return false;
    while (m_position < m_size) {
        uint8_t c = m_text[m_position];
        if (c == '#' || c == ';') {
            while (m_position < m_size && m_text[m_position] != '\n' && m_text[m_position] != '\r') ++m_position;
            if (m_position < m_size) {
                if (m_text[m_position] == '\r' && m_position + 1 < m_size && m_text[m_position + 1] == '\n')
                    ++m_position;
                ++m_position;
                ++m_line;
                passedLineEnd = true;
            }
        } else if (c == '\n') {
            ++m_line;
            ++m_position;
            passedLineEnd = true;
        } else if (c == '\r') {
            ++m_position;
            passedLineEnd = true;
        } else if (c == ' ' || c == '\t') {
            ++m_position;
        } else {
            break;
        }
    }
    return passedLineEnd;
}

IniSection* IniFile::ReadSection()
{
    SkipBlanksAndComments();
    while (m_position < m_size && m_text[m_position] != '[') ++m_position;
    if (m_position >= m_size) return nullptr;
    int32_t start = m_position + 1;
    int32_t end = start;
    // The name ends on its own line: a "[" without "]" is no header, and
    // must not take the lines (and sections) after it as its name.
    while (end < m_size && m_text[end] != ']' && m_text[end] != '\r' && m_text[end] != '\n') ++end;
    if (end >= m_size || m_text[end] != ']') {
        m_position = end;
        return nullptr;
    }
    m_position = end + 1;
    IniSection* section = NewSection(reinterpret_cast<const char*>(m_text + start), static_cast<size_t>(end - start));
    if (!section)
        ErrorConsole_Output("INI: out of memory for the section of line %d; its keys are left out\n", m_line + 1);
    return section;
}

IniKey* IniFile::ReadKey()
{
    for (;;) {
        SkipBlanksAndComments();
        if (m_position >= m_size || m_text[m_position] == '[') return nullptr;

        // The key runs to the "=" of its line; trailing blanks go. A line
        // without one is passed over: joined to the next, it would take that
        // line (or a section header) into its key.
        int32_t start = m_position;
        int32_t equals = start;
        while (equals < m_size && m_text[equals] != '=' && m_text[equals] != '\r' && m_text[equals] != '\n') ++equals;
        if (equals >= m_size) {
            m_position = m_size;
            return nullptr;
        }
        if (m_text[equals] != '=') {
            m_position = equals;
            continue;
        }
        int32_t keyEnd = equals;
        while (keyEnd > start && IsBlank(m_text[keyEnd - 1])) --keyEnd;

        m_position = equals + 1;
        // A key whose "=" ends its line has no value and is dropped.
        if (SkipBlanksAndComments()) continue;

        std::string value;
        if (m_position < m_size && (m_text[m_position] == '"' || m_text[m_position] == '\'')) {
            uint8_t quote = m_text[m_position++];
            bool closed = false;
            while (m_position < m_size) {
                uint8_t c = m_text[m_position];
                if (c == '\r' || c == '\n') break;
                if (c == quote) {
                    // Inside double quotes, "" "n and "r stand for a double
                    // quote, a line feed and a carriage return (the writer
                    // uses them only for values holding those characters).
                    uint8_t next = m_position + 1 < m_size ? m_text[m_position + 1] : 0;
                    if (quote == '"' && (next == '"' || next == 'n' || next == 'r')) {
                        value += next == '"' ? '"' : next == 'n' ? '\n' : '\r';
                        m_position += 2;
                        continue;
                    }
                    ++m_position;
                    closed = true;
                    break;
                }
                value += static_cast<char>(c);
                ++m_position;
            }
            if (closed)
                while (m_position < m_size && m_text[m_position] != '\r' && m_text[m_position] != '\n') ++m_position;
        } else {
            int32_t vStart = m_position;
            while (m_position < m_size) {
                uint8_t c = m_text[m_position];
                if (c == '\r' || c == '\n' || c == '#' || c == ';') break;
                ++m_position;
            }
            int32_t vEnd = m_position;
            while (vEnd > vStart && (m_text[vEnd - 1] == ' ' || m_text[vEnd - 1] == '\t')) --vEnd;
            value.assign(reinterpret_cast<const char*>(m_text + vStart), static_cast<size_t>(vEnd - vStart));
        }

        IniKey* key = NewKey(reinterpret_cast<const char*>(m_text + start), static_cast<size_t>(keyEnd - start),
                             value.data(), value.size());
        if (!key) {
            ErrorConsole_Output("INI: out of memory for a key of line %d; it is left out\n", m_line + 1);
            continue;
        }
        return key;
    }
}

void IniFile::AppendSection(IniSection* section)
{
    IniSection** tail = &m_sections;
    while (*tail) tail = &(*tail)->next;
    section->next = nullptr;
    *tail = section;
}

bool IniFile::Parse()
{
    if (!m_text && !ReadText()) return false;
    m_position = 0;
    m_line = 0;
    if (m_size >= 3 && m_text[0] == 0xEF && m_text[1] == 0xBB && m_text[2] == 0xBF) m_position = 3;

    // Whatever comes before the first section header is ignored. The list
    // ends are kept at hand: appending by walking each list would make a long
    // file cost the square of its length.
    IniSection* current = nullptr;
    while (!current && m_position < m_size) current = ReadSection();
    if (current) {
        AppendSection(current);
        IniSection** sectionTail = &current->next;
        IniKey** keyTail = &current->keys;
        while (m_position < m_size) {
            if (IniKey* key = ReadKey()) {
                // Keys under a header that could not be read belong to no
                // section, as those above the first header.
                if (!keyTail) {
                    FreeKey(key);
                    continue;
                }
                key->next = nullptr;
                *keyTail = key;
                keyTail = &key->next;
                continue;
            }
            if (m_position >= m_size || m_text[m_position] != '[') break;
            IniSection* next = ReadSection();
            if (!next) {  // "[" without "]" on its line: the sections after it are still read
                keyTail = nullptr;
                continue;
            }
            next->next = nullptr;
            *sectionTail = next;
            sectionTail = &next->next;
            keyTail = &next->keys;
        }
    }
    MEM_FREE(m_text);
    m_text = nullptr;
    m_size = 0;
    return true;
}

IniSection* IniFile::FindSection(const char* section) const
{
    if (!section) return nullptr;
    IniSection* found = nullptr;
    for (IniSection* s = m_sections; s; s = s->next)
        if (strcmp(s->name, section) == 0) found = s;
    return found;
}

IniKey* IniFile::Find(const char* section, const char* key) const
{
    IniSection* s = FindSection(section);
    if (!s || !key) return nullptr;
    IniKey* found = nullptr;
    for (IniKey* k = s->keys; k; k = k->next)
        if (strcmp(k->key, key) == 0) found = k;
    return found;
}

// A section or key name that would not read back as the same name: a line
// end would split it, a "]" ends a section's name and a "=" a key's.
static bool IsWritableSection(const char* name) { return !name || !strpbrk(name, "\r\n]"); }
static bool IsWritableKeyName(const char* name) { return !name || !strpbrk(name, "\r\n="); }

// A key is read from the start of its line to the "=": blanks and comment
// starters around it are passed over, and a "[" at its start begins a
// section, which would swallow the lines up to the next "]".
static bool IsWritableKey(const char* key)
{
    if (!key || !*key) return true;
    const char last = key[strlen(key) - 1];
    return !strchr(" \t#;[", key[0]) && !strchr(" \t#;", last);
}

static bool IniFile_RefuseWrite(const char* section, const char* key)
{
    ErrorConsole_Output("INI: out of memory writing section '%.64s' key '%.64s'; nothing is changed\n", section, key);
    return false;
}

bool IniFile::SetValue(const char* section, const char* key, const char* value)
{
    if (!IsWritableSection(section) || !IsWritableKeyName(key)) {
        ErrorConsole_Output("INI: refusing section '%s' key '%s': names may not hold a line end, a section "
                            "name no ']' and a key no '='\n",
                            section ? section : "", key ? key : "");
        return false;
    }
    if (!IsWritableKey(key)) {
        ErrorConsole_Output("INI: refusing key '%s' of section '%s': a key may not begin or end with a blank, '#' "
                            "or ';', nor begin with '['\n",
                            key, section ? section : "");
        return false;
    }
    m_changed = true;
    if (section && strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && value && strcmp(key, "INI_FILE_FLUSH") == 0 && strcmp(value, "NOW") == 0) {
            char* text = WriteToString();
            if (text) MEM_FREE(text);
        }
        return true;
    }
    if (!section || !key) return false;

    // Everything new is made before anything changes.
    const char* text = value ? value : "";
    if (IniKey* k = Find(section, key)) {
        char* copy = CopyText(text);
        if (!copy) return IniFile_RefuseWrite(section, key);
        MEM_FREE(k->value);
        k->value = copy;
        return true;
    }
    IniSection* s = FindSection(section);
    IniHeld<IniSection> newSection(s ? nullptr : NewSection(section, strlen(section)));
    IniHeld<IniKey> newKey(s || newSection ? NewKey(key, strlen(key), text, strlen(text)) : nullptr);
    if (!newKey) return IniFile_RefuseWrite(section, key);
    if (!s) {
        s = newSection.release();
        AppendSection(s);
    }
    AppendKey(s, newKey.release());
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    IniSection* s = FindSection(section);
    IniKey* target = s ? Find(section, key) : nullptr;
    if (!target) return false;
    for (IniKey** link = &s->keys; *link; link = &(*link)->next) {
        if (*link == target) {
            *link = target->next;
            FreeKey(target);
            m_changed = true;
            return true;
        }
    }
    return false;
}

bool IniFile::DeleteSection(const char* section)
{
    IniSection* target = FindSection(section);
    if (!target) return false;
    for (IniSection** link = &m_sections; *link; link = &(*link)->next) {
        if (*link == target) {
            *link = target->next;
            FreeSection(target);
            m_changed = true;
            return true;
        }
    }
    return false;
}

// A value between double quotes; a double quote or line break inside it is
// written as "" "n or "r so that it reads back the same.
static void AppendQuotedValue(std::string& out, const char* value)
{
    out += '"';
    for (const char* p = value; *p; ++p) {
        if (*p == '"')
            out += "\"\"";
        else if (*p == '\n')
            out += "\"n";
        else if (*p == '\r')
            out += "\"r";
        else
            out += *p;
    }
    out += '"';
}

char* IniFile::WriteToString()
{
    std::string text;
    for (IniSection* s = m_sections; s; s = s->next) {
        text += '[';
        text += s->name;
        text += "]\r\n";
        for (IniKey* k = s->keys; k; k = k->next) {
            text += k->key;
            text += '=';
            AppendQuotedValue(text, k->value);
            text += "\r\n";
        }
    }
    if (m_changed) {
        // All or nothing: a write that fails part-way leaves the file that was there.
        if (m_name && *m_name && m_keepFile)
            ErrorConsole_Output("Error! INI file '%s' could not be read when it was opened; it is not written over\n",
                                m_name);
        else if (m_name && *m_name && !LoadSave_WriteFileAtomic(m_name, text.data(), static_cast<int64_t>(text.size())))
            ErrorConsole_Output("Error! could not write INI file '%s'\n", m_name);
        m_changed = false;
    }
    return CopyText(text.data(), text.size());
}

// Leading digits as the C run-time's atoi reads them, a number beyond the
// int range held at its nearest end (not wrapped into another value).
static int IniInteger(const char* text)
{
    const long value = strtol(text, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

void Options_ReadIni(const IniFile* file, IniStartupOptions* options)
{
    if (!file || !options) return;
    for (IniSection* s = file->GetSections(); s; s = s->next) {
        const char* files = nullptr;
        const char* argument = "";
        for (IniKey* k = s->keys; k; k = k->next) {
            if (strcmp(k->key, "PreGraphicsInitFile") == 0) files = k->value;
            if (strcmp(k->key, "PreGraphicsInitArg") == 0) argument = k->value;
        }
        if (files) options->preGraphicsInit.push_back({files, argument});
    }
    if (!options->vertexBufferGiven) {
        if (IniKey* k = file->Find("Windows", "VertexBufferMethod")) {
            int mode = IniInteger(k->value);
            if (mode >= 0 && mode <= 2) options->vertexBufferMode = mode;
        }
    }
    if (!options->manualVSyncGiven) {
        if (IniKey* k = file->Find("Windows", "AlternateSyncMethod")) options->manualVSync = IniInteger(k->value) != 0;
    }
    if (!options->sleepMarginGiven) {
        if (IniKey* k = file->Find("Windows", "SleepMargin")) {
            int margin = IniInteger(k->value);
            options->sleepMargin = margin < 0 ? 0 : margin;
        }
    }
}
