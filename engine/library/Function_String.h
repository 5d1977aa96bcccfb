// The string built-ins (`string`, `string_format`, `string_ext` and the
// "string_" family) over UTF-8 text; positions count characters from 1.
#pragma once

#include <cstdint>
#include <string>

#include "core/RValue.h"

// Replaces the placeholders {0} .. {n-1} of format with the texts.
std::string String_FormatArgs(const char* format, const char* const* texts, int32_t n);
// The bytes String_FormatArgs would give, counted without building the text.
uint64_t String_FormatLength(const char* format, const char* const* texts, int32_t n);
// Replaces the first (or every) occurrence of sub; matches never overlap and
// start only where a character starts. An empty sub copies the text.
std::string String_ReplaceText(const char* text, const char* sub, const char* replacement, bool all);
// The bytes String_ReplaceText would give, counted without building the text.
uint64_t String_ReplacedLength(const char* text, const char* sub, const char* replacement, bool all);
// The text of a value as `string` gives it.
std::string String_ValueText(const RValue* value);

// Attaches the bodies of the string built-ins (the "Math.." area) to their names.
void String_RegisterBuiltins();
