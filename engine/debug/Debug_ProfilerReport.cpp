#include "debug/Debug_ProfilerReport.h"

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

#include "core/Code_Call.h"
#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/VM_Data.h"
#include "data/Header.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/Profiler.h"

namespace {

struct ReportLine {
    uint32_t key;
    uint64_t calls;
    uint64_t total;
};

std::string s_ReportGameName;
// Code index to code entry name, made at the first report. The game makes
// its entries as they first run: one made after a report is named at the
// next (names taken before stay).
std::vector<std::string> s_ReportCodeNames;
bool s_ReportCodeNamesMade = false;
uint32_t s_ReportCodeStamp = 0;  // g_CodeStamp when the names were taken

void Report_Line(FILE* file, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, 1023, format, args);
    va_end(args);
    fprintf(file, "%s\n", line);
}

void Report_MakeCodeNames()
{
    for (CCode* c = g_pFirstCode; c; c = c->m_next) {
        const auto index = static_cast<size_t>(c->m_index);
        if (index >= 1u << 28 || c->m_name == nullptr || c->m_name[0] == 0) continue;
        if (index >= s_ReportCodeNames.size()) s_ReportCodeNames.resize(index + 1);
        s_ReportCodeNames[index] = c->m_name;
    }
    s_ReportCodeNamesMade = true;
    s_ReportCodeStamp = g_CodeStamp;
}

std::string Report_Name(uint32_t key)
{
    const uint32_t kind = key >> 28;
    const int32_t id = static_cast<int32_t>(key & 0x0FFFFFFFu);
    const char* name = nullptr;
    if (kind == Profiler::KIND_SCOPE) {
        if (const char* scope = Profiler::ScopeName(id)) return std::string("[") + scope + "]";
    } else if (kind == Profiler::KIND_CODE) {
        if (static_cast<size_t>(id) < s_ReportCodeNames.size() && !s_ReportCodeNames[id].empty())
            return s_ReportCodeNames[id];
        // An entry made only for its run (the game-end code) is gone by the
        // report: the game's own name for that code index.
        if (const CompiledFunctionEntry* row = Code_LinkRow(id, nullptr); row != nullptr && row->name && *row->name)
            return row->name;
        VMEntryCode bytecode;
        if (g_VMDataHooks.entryCode && g_VMDataHooks.entryCode(id, &bytecode) && bytecode.name && *bytecode.name)
            return bytecode.name;
    } else if (kind == Profiler::KIND_BUILTIN && id < g_BuiltinFunctionCount) {
        Function_GetInfo(id, &name, nullptr, nullptr);
        if (name && *name) return name;
    }
    return "<?>";
}

void Report_Dump()
{
    const std::string& path = Profiler::DumpFile();
    if (path.empty()) return;
    FILE* file = LoadSave_OpenFile(path.c_str(), "w");
    if (!file) {
        // On the error console: the debug console is silent unless asked for,
        // and the report asked for on the command line would be missing
        // without a word.
        ErrorConsole_Output("Dumping profile data to %s\n", path.c_str());
        ErrorConsole_Output("...FAILED to open file\n");
        return;
    }
    DebugConsole_Output("Dumping profile data to %s\n", path.c_str());
    ProfilerReport_Write(file);
    fclose(file);
}

}  // namespace

void ProfilerReport_Start(const char* dumpFile, int32_t intervalSeconds, const char* gameName)
{
    s_ReportGameName = gameName ? gameName : "";
    s_ReportCodeNames.clear();
    s_ReportCodeNamesMade = false;
    s_ReportCodeStamp = 0;
    Profiler::SetDumpFunction(Report_Dump);
    Profiler::Start(dumpFile, intervalSeconds, g_GameHeader.version2);
}

void ProfilerReport_Write(FILE* file)
{
    if (!s_ReportCodeNamesMade || s_ReportCodeStamp != g_CodeStamp) Report_MakeCodeNames();
    std::vector<ReportLine> lines;
    const std::vector<Profiler::Node>& nodes = Profiler::Nodes();
    for (size_t i = 1; i < nodes.size(); ++i) {
        const Profiler::Node& n = nodes[i];
        auto same = std::find_if(lines.begin(), lines.end(), [&](const ReportLine& l) { return l.key == n.key; });
        if (same == lines.end()) {
            lines.push_back(ReportLine{n.key, n.calls, n.total});
        } else {
            same->calls += n.calls;
            same->total += n.total;
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const ReportLine& a, const ReportLine& b) { return a.total > b.total; });

    const Profiler::Totals& t = Profiler::FrameTotals();
    // No frame measured yet: the averages are over one frame rather than none.
    const double frames = t.frameCount > 0 ? t.frameCount : 1;
    const double frameMs = static_cast<double>(t.frameTotal) / 1000.0;
    Report_Line(file, "%s (%s)", s_ReportGameName.c_str(), "Win32");
    Report_Line(file, "%-30s %d", "Frame Count:", t.frameCount);
    Report_Line(file, "%-30s %d", "Frame total ms:", static_cast<int32_t>(static_cast<float>(frameMs)));
    Report_Line(file, "%-30s %.2f", "Average frame time(ms):", frameMs / frames);
    Report_Line(file, "%-30s %.2f", "Average step time(ms):", static_cast<double>(t.stepTotal) / 1000.0 / frames);
    Report_Line(file, "%s", "");
    Report_Line(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const ReportLine& l : lines) {
        const double total = static_cast<double>(l.total);
        const double perCall = l.calls ? total / static_cast<double>(l.calls) : 0.0;
        Report_Line(file, "%-50s %-12.3f %-12.3f %.3f", Report_Name(l.key).c_str(), total / frames * 0.001,
                    perCall * 0.001, static_cast<double>(l.calls) / frames);
    }
}
