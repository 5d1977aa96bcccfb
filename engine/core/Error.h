// Run-time error reporting and the script exception.
#pragma once

#include <cstdint>

#include "core/RValue.h"

// The only C++ exception the engine throws: carries the exception struct value.
class ZBTXSException {
public:
    explicit ZBTXSException(const RValue* value);
    ZBTXSException(const ZBTXSException& other);
    ZBTXSException& operator=(const ZBTXSException& other);
    ~ZBTXSException();

    RValue m_value;
};

// While set, Error_Report only sets the error flag.
extern bool g_ErrorSuppress;
// Set by a suppressed report; cleared before each code entry.
extern bool g_ErrorFlag;

void Error_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Error_ReportText(const char* text);

// Builds the exception struct into out; takes ownership of the stack texts
// (memory-manager blocks, freed once copied) and of the array holding them.
void Exception_CreateValue(RValue* out, const char* message, const char* longMessage, const char* script,
                           int32_t line, char** stackTexts, int32_t count);

// The user's unhandled-exception handler (set by exception_unhandled_handler).
extern RValue g_ExceptionUnhandledHandler;
// Shows or hands on an exception nothing caught, then ends the process.
[[noreturn]] void Exception_ReportUnhandled(const RValue* value);
// The exit code Exception_ReportUnhandled decides, without ending the process
// (tests and the shut-down path use it); the report is shown as usual.
int32_t Exception_HandleUnhandled(const RValue* value);
