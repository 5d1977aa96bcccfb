// Helpers for the value-layer tests: the "game code loaded" state (so every
// report throws the script exception) and reading what a report said.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/ZBObjectBase.h"

// The text of a string value ("<null>" for none).
inline std::string TextOf(const RValue& v)
{
    const char* t = RValue_GetText(&v);
    return t ? t : "<null>";
}

// A member of the exception struct as text (strings) or number text.
inline std::string ExceptionMember(const ZBTXSException& e, const char* name)
{
    RValue* m = e.m_value.pObj ? e.m_value.pObj->FindValue(name) : nullptr;
    if (m == nullptr) return "<missing>";
    if ((m->kind & KIND_MASK) == VALUE_STRING) return TextOf(*m);
    if ((m->kind & KIND_MASK) == VALUE_NUMBER) return std::to_string(static_cast<long long>(m->val));
    return "<kind " + std::to_string(m->kind) + ">";
}

// Runs f; returns the "message" of the script exception it raised, or "" when none.
inline std::string ReportOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ZBTXSException& e) {
        return ExceptionMember(e, "message");
    }
    return "";
}

// Every test starts with the game code loaded and no suppression.
struct ValueTest : testing::Test {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
    }
};
