// What a drawing built-in reported: the message of the script exception it
// raised or of the error it printed; else what it left on the consoles.
#pragma once

#include <functional>
#include <string>

#include "ConsoleCapture.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/ZBObjectBase.h"

inline std::string DrawReportOf(const std::function<void()>& f)
{
    ConsoleCapture capture;
    const bool suppress = g_ErrorSuppress;
    g_ErrorSuppress = false;
    std::string text;
    try {
        f();
        // Without game code loaded the report is printed: the message closes
        // the block that follows the last "ERROR!!! :: ".
        text = capture.release.m_text;
        const size_t at = text.rfind("ERROR!!! :: ");
        if (at != std::string::npos) {
            text = text.substr(at);
            while (!text.empty() && text.back() == '\n') text.pop_back();
            const size_t gap = text.rfind("\n\n\n");
            if (gap != std::string::npos) text = text.substr(gap + 3);
        } else {
            text = capture.error.m_text + text;
        }
    } catch (const ZBTXSException& e) {
        RValue* m = e.m_value.pObj ? e.m_value.pObj->FindValue("message") : nullptr;
        const char* t = m ? RValue_GetText(m) : nullptr;
        text = t ? t : "";
    }
    // A printed report asks the game to stop; the next test starts afresh.
    g_ErrorSuppress = suppress;
    g_ErrorAbortRequested = false;
    g_RoomSwitchCode = ROOM_SWITCH_NONE;
    return text;
}

// True when the report holds the message.
inline bool DrawReported(const std::function<void()>& f, const std::string& message)
{
    return DrawReportOf(f).find(message) != std::string::npos;
}
