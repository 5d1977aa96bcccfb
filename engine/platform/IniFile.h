// INI text: sections of key = value lines, read whole into lists and written
// back as text (and into the save area when something changed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IniKey {
    IniKey* next;
    char* key;
    char* value;
};

struct IniSection {
    IniSection* next;
    IniKey* keys;
    char* name;
};

// Sections and keys are kept in the order of the file; new ones are added at
// the end. When a name occurs twice, lookups find the later one.
class IniFile {
public:
    IniFile();
    // Copies the name and parses the file: from the save area when it is there,
    // else from the game's bundle. A missing file gives an empty IniFile.
    IniFile(const char* name, bool load);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Parses a copy of text in place of a file (the lists are replaced).
    void OpenFromString(const char* text);

    IniKey* Find(const char* section, const char* key) const;
    IniSection* FindSection(const char* section) const;
    bool SetValue(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The whole file as text (new block, memory manager; the caller frees it);
    // also written to the file's name in the save area when changed.
    char* WriteToString();

    void Free();
    void Reset();

    const char* GetName() const { return m_name; }
    IniSection* GetSections() const { return m_sections; }
    bool IsChanged() const { return m_changed; }

private:
    bool Parse();
    bool ReadText();
    bool SkipBlanksAndComments();
    IniSection* ReadSection();
    IniKey* ReadKey();
    void AppendSection(IniSection* section);

    char* m_name = nullptr;
    int32_t m_size = 0;
    IniSection* m_sections = nullptr;
    int32_t m_position = 0;
    uint8_t* m_text = nullptr;
    int32_t m_line = 0;
    bool m_changed = false;
    bool m_keepFile = false;  // the save-area file was there but unreadable: never written over
};

// Start-up settings that "options.ini" may set. The *Given flags say the
// command line already chose the value, which the file then leaves alone.
struct IniStartupOptions {
    bool vertexBufferGiven = false;
    bool manualVSyncGiven = false;
    bool sleepMarginGiven = false;

    int vertexBufferMode = 0;  // 0 one vertex buffer, 1 several, 2 none
    bool manualVSync = false;
    int sleepMargin = 10;

    // Libraries to load before the graphics start: for each, the list of files
    // and the argument for the entry "PreGraphicsInitialisation".
    struct PreGraphicsInit {
        std::string files;
        std::string argument;
    };
    std::vector<PreGraphicsInit> preGraphicsInit;
};

// Applies the parsed "options.ini" to options.
void Options_ReadIni(const IniFile* file, IniStartupOptions* options);
