// The names of the runner's compiled rows, which a game's first code entries
// must carry (its bytecode entries come after them): a probe game whose
// entries name none of them, so that the runner reports the name of each,
// and those names read back from the runner's output.
#pragma once

#include <string>
#include <vector>

#include "Pack_Game.h"
#include "VMAsm.h"

// A game of one room and more code entries than there are compiled rows,
// each named "?" and doing nothing.
inline PackGame CompiledRowsProbe_Game(const std::string& projectName, const std::string& roomName)
{
    PackGame g;
    g.header.projectName = projectName;
    g.header.roomOrder = {0};
    PackCodeEntry e;
    e.name = "?";
    e.bytecode = VMAsm().Exit().Bytes();
    g.codeEntries.assign(20000, e);
    PackRoom room;
    room.name = roomName;
    g.rooms = {room};
    return g;
}

// A game's first code entries: one named after each compiled row the probe
// reported, in its order.
inline void CompiledRowsProbe_PutRows(PackGame& g, const std::vector<std::string>& rows)
{
    for (const std::string& row : rows) {
        PackCodeEntry compiled;
        compiled.name = row;
        g.codeEntries.push_back(compiled);
    }
}

// The row names the runner reported for the probe game, in its order.
inline std::vector<std::string> CompiledRowsProbe_Reported(const std::string& output)
{
    std::vector<std::string> rows;
    const std::string mark = " of the link is ";
    for (size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at + 1)) {
        const size_t start = at + mark.size();
        rows.push_back(output.substr(start, output.find('\n', start) - start));
    }
    return rows;
}
