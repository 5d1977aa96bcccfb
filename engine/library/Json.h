// The bridge between script values / data-structure handles and JSON text,
// on json-c's object model. Values JSON has no form for travel as marker
// strings: "@i64@<hex>$i64$", "@@nan$$", "@@infinity$$", "@@-infinity$$".
#pragma once

#include <cstdint>
#include <string>

#include "core/RValue.h"

struct json_object;
class ZBObjectBase;

// The JSON value at the start of a text (caller releases with
// json_object_put), nesting at most 128 deep; null when the text does not
// begin with a whole value. What follows a complete value is not looked at.
// Integers beyond the 64-bit ranges are doubles, not clamped to the range.
json_object* JSON_Parse(const char* text);

// New JSON value (caller releases with json_object_put) or null. Values marked
// as nested maps / lists become objects / arrays. Takes DsMutex.
json_object* RValue_ToJSON(const RValue* value);
// A struct's own and inherited members (unset values and methods left out) as
// a JSON object; the struct counts as being converted while its members
// convert, so that one holding itself gives null inside.
json_object* JSON_StructToObject(ZBObjectBase* object);
// The inverse for structs and arrays: objects become structs ("___struct___"),
// arrays arrays, ints beyond the 32-bit range int64 values, null a null pointer.
void RValue_FromJSON(RValue* out, json_object* json);
// out is set to undefined first. A missing text gives true (undefined); text
// that does not parse, or parses to JSON null, false.
bool JSON_TextToRValue(RValue* out, const char* text);
// An int, double, boolean, string or null JSON value as a value (ints as
// numbers, int64 values where no double holds them exactly); objects and
// arrays store nothing.
void JSON_SimpleToRValue(json_object* json, RValue* out);

// Whether the JSON text of the value (of the map, as json_encode writes it),
// plain or pretty, would be longer than a string can hold, counted before any
// JSON value is built and without running game code. Takes DsMutex.
bool JSON_TextTooLong(const RValue* value, bool pretty);
bool JSON_MapTextTooLong(int32_t mapIndex, bool pretty);

json_object* DsMap_ToJSONObject(int32_t mapIndex);
// A new map (nested objects and arrays as marked child maps and lists).
int32_t DsMap_FromJSONObject(json_object* object);
void DsMap_FillFromJSON(json_object* object, int32_t mapIndex);
// A new list from a JSON array (or from the named member of an object).
int32_t DsList_FromJSONArray(json_object* value, const char* member);

// Parses text holding a JSON object: index < 0 makes a new map and returns its
// index; index >= 0 adds the pairs to that map and returns -1. Text that is
// not a JSON object gives -1 and changes nothing.
int32_t DsMap_LoadJSON(const char* text, int32_t mapIndex);
// The map's JSON text in the spaced form; empty when the map does not exist.
bool DsMap_SaveJSON(int32_t mapIndex, std::string* text);

// Attaches the bodies of the JSON built-ins (the "File.." area;
// Function_Json.cpp).
void Json_RegisterBuiltins();
