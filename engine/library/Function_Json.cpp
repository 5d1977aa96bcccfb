// The JSON built-ins: json_encode / json_decode over maps, json_stringify /
// json_parse over values.
#include <json-c/json.h>

#include <string>

#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "library/DsMap.h"
#include "library/Json.h"

namespace {

// A text no string can hold is reported before any of it is built, and the
// result is the empty text, as for the string built-ins.
bool RefuseLongText(RValue& result, const char* builtin, bool tooLong)
{
    // When the length fits, the result is left untouched, so the caller still has to release and
    // set it itself.
    if (!tooLong) return false;
    RValue_Release(&result);
    RValue_InitString(&result, "");
    Error_Report("%s: the text would be longer than a string can hold", builtin);
    return true;
}

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // An index no int32 holds (2^32, NaN) names no map, not the map of its low word.
    int32_t index = ZBGetIdHeld(args, 0, -1);
    // The second argument is read only when argc says it was passed; a call with the map alone
    // gets the plain form.
    bool pretty = argc >= 2 && ZBGetBool(args, 1);
    std::string text;
    {
        // The lock spans the length check, the lookup and the building of the tree, so all three
        // see the same map. It is dropped before the result is written, which needs only the
        // copied text.
        DsLock lock;
        if (RefuseLongText(result, "json_encode", JSON_MapTextTooLong(index, pretty))) return;
        // An index that names no map skips this block, and the result is then the empty string
        // with no error reported.
        if (g_DsMapPool.Get(index)) {
            json_object* object = DsMap_ToJSONObject(index);
            // The returned characters belong to the json object. Assigning them to text copies
            // them, which has to happen before json_object_put frees the tree.
            text = json_object_to_json_string_ext(object, pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN);
            json_object_put(object);
        }
    }
    RValue_Release(&result);
    RValue_InitString(&result, text.c_str());
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_Release(&result);
    // Anything but a string yields a map reference of -1, without a report and without creating a
    // map.
    if ((args[0].kind & KIND_MASK) != VALUE_STRING) {
        RValue_InitRef(&result, REFTYPE_DS_MAP, -1);
        return;
    }
    const char* text = ZBGetString(args, 0);
    json_object* json = JSON_Parse(text);
    // Text that gives no tree is kept rather than refused: the raw text is stored as a string
    // under "default", so the caller still receives a map.
    if (json == nullptr) {
        json = json_object_new_object();
        json_object_object_add(json, "default", json_object_new_string(text));
    } else if (!json_object_is_type(json, json_type_object)) {
        // A map needs named entries, so a top-level array or scalar is wrapped: [1,2] becomes
        // {"default":[1,2]}. The add hands ownership of the inner tree to wrap, and the single put
        // below frees both.
        json_object* wrap = json_object_new_object();
        json_object_object_add(wrap, "default", json);
        json = wrap;
    }
    int32_t index = DsMap_FromJSONObject(json);
    json_object_put(json);
    RValue_InitRef(&result, REFTYPE_DS_MAP, index);
}

void F_JsonStringify(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        Error_Report("json_stringify expects a parameter");
        return;
    }
    const bool pretty = argc >= 2 && ZBGetBool(args, 1);
    if (RefuseLongText(result, "json_stringify", JSON_TextTooLong(&args[0], pretty))) return;
    json_object* json = RValue_ToJSON(&args[0]);
    // A null tree stands for JSON null and is written as the word itself. The text is copied here
    // because the put on the next line frees the buffer it came from.
    const std::string text =
        json ? json_object_to_json_string_ext(json, pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN) : "null";
    json_object_put(json);
    RValue_Release(&result);
    RValue_InitString(&result, text.c_str());
}

void F_JsonParse(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if ((args[0].kind & KIND_MASK) != VALUE_STRING) {
        Error_Report("json_parse : expects a string argument");
        return;
    }
    const char* text = RValue_GetText(&args[0]);
    if (text == nullptr) return;
    // Parsing goes into a separate value so that a failure leaves the result as it was. On success
    // the bits are moved over, and the reference moves with them, so value must not be released
    // afterwards.
    RValue value;
    RValue_InitUndefined(&value);
    if (!JSON_TextToRValue(&value, text)) {
        // Text that does not parse, or parses to a JSON null.
        Error_Report("JSON parse error");
        return;
    }
    RValue_Release(&result);
    result = value;
}

}  // namespace

void Json_RegisterBuiltins()
{
    // The rows with -1 are the ones whose handlers look at argc for the optional pretty flag; the
    // one-argument handlers ignore argc.
    static const BuiltinFunctionRow kRows[] = {
        {"json_encode", F_JsonEncode, -1},
        {"json_decode", F_JsonDecode, 1},
        {"json_stringify", F_JsonStringify, -1},
        {"json_parse", F_JsonParse, 1},
    };
    Function_Attach(kRows);
}
