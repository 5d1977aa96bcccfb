#include "core/Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Conversions.h"
#include "core/Error_Raise.h"
#include "core/GC.h"
#include "core/JS_Convert.h"
#include "core/StackTrace.h"
#include "core/Struct.h"
#include "core/ValueText.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

bool g_ErrorSuppress = false;
bool g_ErrorFlag = false;
RValue g_ExceptionUnhandledHandler = {{0}, 0, VALUE_UNDEFINED};

ZBTXSException::ZBTXSException(const RValue* value)
{
    RValue_CopyConstruct(&m_value, value);
}

ZBTXSException::ZBTXSException(const ZBTXSException& other)
{
    RValue_CopyConstruct(&m_value, &other.m_value);
}

ZBTXSException& ZBTXSException::operator=(const ZBTXSException& other)
{
    RValue_Assign(&m_value, &other.m_value);
    return *this;
}

ZBTXSException::~ZBTXSException()
{
    RValue_Release(&m_value);
}

void Error_Report(const char* format, ...)
{
    if (g_ErrorSuppress) {
        g_ErrorFlag = true;
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (!g_ErrorSuppress) Error_RaiseRunTime(text, true, false);
}

void Error_ReportText(const char* text)
{
    Error_Report("%s", text ? text : "");
}

void Exception_CreateValue(RValue* out, const char* message, const char* longMessage, const char* script,
                           int32_t line, char** stackTexts, int32_t count)
{
    JS_NewObject(out);
    ZBObjectBase* obj = out->pObj;
    obj->m_className = "ZBTXSException";

    // Its own prototype: a shared-prototype object whose "toString" gives the struct text.
    ZBObjectBase* proto = ZBObjectBase_Alloc(g_InstanceVariableCount, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    proto->m_className = "[[ZBTXSException]]";
    proto->m_getProperty = JS_GetOwnProperty;
    proto->AddObject("toString", JS_NewBuiltinFunction(F_Struct_ToString, 0, false), PROP_CONFIGURABLE | PROP_WRITABLE);
    obj->m_prototype = proto;
    GC_WriteBarrier(obj, proto);

    RValue tmp;
    RValue_InitString(&tmp, message ? message : "");
    obj->AddRValue("message", &tmp, 0);
    RValue_Release(&tmp);
    RValue_InitString(&tmp, longMessage ? longMessage : "");
    obj->AddRValue("longMessage", &tmp, 0);
    RValue_Release(&tmp);
    RValue_InitString(&tmp, script ? script : "unknown");
    obj->AddRValue("script", &tmp, 0);
    RValue_Release(&tmp);
    RValue_InitReal(&tmp, static_cast<double>(line));
    obj->AddRValue("line", &tmp, 0);

    RValue stack;
    RValue_InitArray(&stack);
    for (int32_t i = count - 1; i >= 0; --i) {
        RValue text;
        RValue_InitString(&text, stackTexts[i]);
        Array_SetValue(&stack, &text, nullptr, i);
        RValue_Release(&text);
    }
    obj->AddRValue("stacktrace", &stack, 0);
    StackTrace_FreeTexts(stackTexts, count);
}

// The text of a value as the report shows it (strings without quotes).
static void AppendValueText(TErrStreamConsole& console, const RValue* v)
{
    TextBuffer t;
    t.AppendValue(v);
    console.Output("%s", t.text ? t.text : "");
    t.Free();
}

int32_t Exception_HandleUnhandled(const RValue* value)
{
    if (JS_IsCallable(&g_ExceptionUnhandledHandler)) {
        RValue result, arg;
        RValue_InitReal(&result, 1.0);
        RValue_CopyConstruct(&arg, value);
        JS_CallMethod(g_pGlobalObject, g_pGlobalObject, &result, g_ExceptionUnhandledHandler.pObj, 1, &arg);
        RValue_Release(&arg);
        g_ErrorSuppress = true;
        int32_t code = RValue_ToInt32(&result);
        RValue_Release(&result);
        return code;
    }

    TErrStreamConsole report;
    bool isException = (value->kind & KIND_MASK) == VALUE_STRUCT && value->pObj && value->pObj->m_className &&
                       strcmp(value->pObj->m_className, "ZBTXSException") == 0;
    if (!isException) {
        RValue text;
        RValue_InitUnset(&text);
        JS_ToString(&text, value);
        const char* t = RValue_GetText(&text);
        report.Output("%s\n", t ? t : "");
        RValue_Release(&text);
    } else {
        char rule[93];
        memset(rule, '#', 92);
        rule[92] = 0;
        report.Output("%s\n", rule);
        RValue* longMessage = value->pObj->FindValue("longMessage");
        if (longMessage) AppendValueText(report, longMessage);
        report.Output("%s\n", rule);
        RValue* stack = value->pObj->FindValue("stacktrace");
        if (stack && (stack->kind & KIND_MASK) == VALUE_ARRAY && stack->pRefArray) {
            for (int32_t i = 0; i < stack->pRefArray->length; ++i) {
                AppendValueText(report, &stack->pRefArray->items[i]);
                report.Output("\n");
            }
        }
    }
    Error_ShowMessage(report.Text(), true);
    return 1;
}

void Exception_ReportUnhandled(const RValue* value)
{
    g_ExitCode = Exception_HandleUnhandled(value);
    fflush(stdout);
    exit(g_ExitCode);
}
