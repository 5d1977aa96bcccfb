// The code of a packed test game whose object events all run one test
// function: the code rows' names ("txs_Object_<object>_<type>_<sub>", every
// event of every object, objects outermost) and the compiled link that binds
// each row to the function, for Run_SetCompiledLinkSource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Code_Link.h"
#include "core/FunctionTypes.h"
#include "core/StackTrace.h"

struct EventRowKind {
    int32_t type, sub;
};

template <size_t ObjectCount, size_t EventCount>
std::vector<std::string> EventRows_Names(const char* const (&objects)[ObjectCount],
                                         const EventRowKind (&events)[EventCount])
{
    std::vector<std::string> names;
    for (const char* o : objects)
        for (const EventRowKind& e : events)
            names.push_back(std::string("txs_Object_") + o + "_" + std::to_string(e.type) + "_" +
                            std::to_string(e.sub));
    return names;
}

// Binds every row Names() gives to Event (the names must stay as they are
// while the link is in use).
template <std::vector<std::string>& (*Names)(), void (*Event)(CInstance*, CInstance*)>
void EventRows_FillLink(CompiledCodeLink* link)
{
    static std::vector<CompiledFunctionEntry> rows;
    static FunctionRef* functionRefs[] = {nullptr};
    static VariableRef* variableRefs[] = {nullptr};
    if (rows.empty())
        for (const std::string& n : Names()) rows.push_back({n.c_str(), reinterpret_cast<TCompiledFunction>(Event), nullptr});
    link->functionCount = static_cast<int32_t>(rows.size());
    link->functions = rows.data();
    link->functionRefs = functionRefs;
    link->variableRefs = variableRefs;
    link->stackTraceHead = &g_StackTraceHead;
}
