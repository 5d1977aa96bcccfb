// The "Math.." area of the built-in table: number, array, type, method and
// string built-ins, entered in one fixed order (the row index of each is its
// function index, which compiled code and saved method values rely on).
#include "core/Code_Function.h"
#include "library/Function_Math.h"

// Keeps one list of built-ins, each row giving a script name, a handler and an argument count, and
// expands it twice so that the declarations and the registration cannot drift apart. The caller
// passes a macro as X: the first pass turns the rows into handler prototypes, and the second,
// inside InitMathFunctions, turns them into Function_Add calls in list order. A count of -1 marks
// a handler that takes a varying number of arguments and looks at argc itself, as F_StringSplit
// does. Alternate spellings such as randomize and randomise share a handler but hold separate
// rows, so dropping one shifts the rows after it.
#define MATH_AREA(X)                                          \
    X("is_bool", F_IsBool, 1)                                 \
    X("is_real", F_IsReal, 1)                                 \
    X("is_numeric", F_IsNumeric, 1)                           \
    X("is_string", F_IsString, 1)                             \
    X("is_array", F_IsArray, 1)                               \
    X("is_undefined", F_IsUndefined, 1)                       \
    X("is_int32", F_IsInt32, 1)                               \
    X("is_int64", F_IsInt64, 1)                               \
    X("is_ptr", F_IsPtr, 1)                                   \
    X("is_struct", F_IsStruct, 1)                             \
    X("is_callable", F_IsCallable, 1)                         \
    X("is_handle", F_IsHandle, 1)                             \
    X("zbAsm", F_ZbAsm, 1)                                    \
    X("method", F_Method, 2)                                  \
    X("method_get_index", F_MethodGetIndex, 1)                \
    X("method_get_self", F_MethodGetSelf, 1)                  \
    X("method_call", F_MethodCall, -1)                        \
    X("is_method", F_IsMethod, 1)                             \
    X("is_nan", F_IsNaN, 1)                                   \
    X("is_infinity", F_IsInfinity, 1)                         \
    X("typeof", F_Typeof, 1)                                  \
    X("instanceof", F_Instanceof, 1)                          \
    X("is_instanceof", F_IsInstanceof, 2)                     \
    X("array_length", F_ArrayLength, 1)                       \
    X("array_length_1d", F_ArrayLength, 1)                    \
    X("array_length_2d", F_ArrayLength2D, 2)                  \
    X("array_height_2d", F_ArrayHeight2D, 1)                  \
    X("array_get", F_ArrayGet, 2)                             \
    X("array_set", F_ArraySet, 3)                             \
    X("array_set_pre", F_ArraySetPre, 3)                      \
    X("array_set_post", F_ArraySetPost, 3)                    \
    X("array_get_2D", F_ArrayGet2D, 3)                        \
    X("array_set_2D", F_ArraySet2D, 4)                        \
    X("array_set_2D_pre", F_ArraySet2DPre, 4)                 \
    X("array_set_2D_post", F_ArraySet2DPost, 4)               \
    X("array_equals", F_ArrayEquals, 2)                       \
    X("array_create", F_ArrayCreate, -1)                      \
    X("array_copy", F_ArrayCopy, 5)                           \
    X("array_resize", F_ArrayResize, 2)                       \
    X("array_push", F_ArrayPush, -1)                          \
    X("array_pop", F_ArrayPop, 1)                             \
    X("array_shift", F_ArrayShift, 1)                         \
    X("array_insert", F_ArrayInsert, -1)                      \
    X("array_delete", F_ArrayDelete, 3)                       \
    X("array_sort", F_ArraySort, 2)                           \
    X("array_shuffle", F_ArrayShuffle, -1)                    \
    X("array_shuffle_ext", F_ArrayShuffleExt, -1)             \
    X("array_first", F_ArrayFirst, 1)                         \
    X("array_last", F_ArrayLast, 1)                           \
    X("array_create_ext", F_ArrayCreateExt, 2)                \
    X("array_find_index", F_ArrayFindIndex, -1)               \
    X("array_get_index", F_ArrayGetIndex, -1)                 \
    X("array_contains", F_ArrayContains, -1)                  \
    X("array_contains_ext", F_ArrayContainsExt, -1)           \
    X("array_any", F_ArrayAny, -1)                            \
    X("array_all", F_ArrayAll, -1)                            \
    X("array_foreach", F_ArrayForeach, -1)                    \
    X("array_reduce", F_ArrayReduce, -1)                      \
    X("array_filter", F_ArrayFilter, -1)                      \
    X("array_filter_ext", F_ArrayFilterExt, -1)               \
    X("array_map", F_ArrayMap, -1)                            \
    X("array_map_ext", F_ArrayMapExt, -1)                     \
    X("array_copy_while", F_ArrayCopyWhile, -1)               \
    X("array_unique", F_ArrayUnique, -1)                      \
    X("array_unique_ext", F_ArrayUniqueExt, -1)               \
    X("array_reverse", F_ArrayReverse, -1)                    \
    X("array_reverse_ext", F_ArrayReverseExt, -1)             \
    X("array_concat", F_ArrayConcat, -1)                      \
    X("array_union", F_ArrayUnion, -1)                        \
    X("array_intersection", F_ArrayIntersection, -1)          \
    X("@@array_set_owner@@", F_ArraySetOwner, 1)              \
    X("random", F_Random, 1)                                  \
    X("random_range", F_RandomRange, 2)                       \
    X("irandom", F_IRandom, 1)                                \
    X("irandom_range", F_IRandomRange, 2)                     \
    X("random_set_seed", F_RandomSetSeed, 1)                  \
    X("random_get_seed", F_RandomGetSeed, 0)                  \
    X("randomize", F_Randomize, 0)                            \
    X("randomise", F_Randomize, 0)                            \
    X("abs", F_Abs, 1)                                        \
    X("round", F_Round, 1)                                    \
    X("floor", F_Floor, 1)                                    \
    X("ceil", F_Ceil, 1)                                      \
    X("sign", F_Sign, 1)                                      \
    X("frac", F_Frac, 1)                                      \
    X("sqrt", F_Sqrt, 1)                                      \
    X("sqr", F_Sqr, 1)                                        \
    X("exp", F_Exp, 1)                                        \
    X("ln", F_Ln, 1)                                          \
    X("log2", F_Log2, 1)                                      \
    X("log10", F_Log10, 1)                                    \
    X("sin", F_Sin, 1)                                        \
    X("cos", F_Cos, 1)                                        \
    X("tan", F_Tan, 1)                                        \
    X("arcsin", F_Arcsin, 1)                                  \
    X("arccos", F_Arccos, 1)                                  \
    X("arctan", F_Arctan, 1)                                  \
    X("arctan2", F_Arctan2, 2)                                \
    X("dsin", F_Dsin, 1)                                      \
    X("dcos", F_Dcos, 1)                                      \
    X("dtan", F_Dtan, 1)                                      \
    X("darcsin", F_Darcsin, 1)                                \
    X("darccos", F_Darccos, 1)                                \
    X("darctan", F_Darctan, 1)                                \
    X("darctan2", F_Darctan2, 2)                              \
    X("degtorad", F_DegToRad, 1)                              \
    X("radtodeg", F_RadToDeg, 1)                              \
    X("power", F_Power, 2)                                    \
    X("logn", F_Logn, 2)                                      \
    X("min", F_Min, -1)                                       \
    X("max", F_Max, -1)                                       \
    X("mean", F_Mean, -1)                                     \
    X("median", F_Median, -1)                                 \
    X("choose", F_Choose, -1)                                 \
    X("clamp", F_Clamp, 3)                                    \
    X("lerp", F_Lerp, 3)                                      \
    X("real", F_Real, 1)                                      \
    X("bool", F_Bool, 1)                                      \
    X("string", F_String, -1)                                 \
    X("int64", F_Int64, 1)                                    \
    X("ptr", F_Ptr, 1)                                        \
    X("string_format", F_StringFormat, 3)                     \
    X("string_ext", F_StringExt, 2)                           \
    X("chr", F_Chr, 1)                                        \
    X("ansi_char", F_AnsiChar, 1)                             \
    X("ord", F_Ord, 1)                                        \
    X("string_length", F_StringLength, 1)                     \
    X("string_byte_length", F_StringByteLength, 1)            \
    X("string_pos", F_StringPos, 2)                           \
    X("string_pos_ext", F_StringPosExt, 3)                    \
    X("string_last_pos", F_StringLastPos, 2)                  \
    X("string_last_pos_ext", F_StringLastPosExt, 3)           \
    X("string_count", F_StringCount, 2)                       \
    X("string_copy", F_StringCopy, 3)                         \
    X("string_char_at", F_StringCharAt, 2)                    \
    X("string_ord_at", F_StringOrdAt, 2)                      \
    X("string_byte_at", F_StringByteAt, 2)                    \
    X("string_set_byte_at", F_StringSetByteAt, 3)             \
    X("string_delete", F_StringDelete, 3)                     \
    X("string_insert", F_StringInsert, 3)                     \
    X("string_replace", F_StringReplace, 3)                   \
    X("string_replace_all", F_StringReplaceAll, 3)            \
    X("string_repeat", F_StringRepeat, 2)                     \
    X("string_lower", F_StringLower, 1)                       \
    X("string_upper", F_StringUpper, 1)                       \
    X("string_letters", F_StringLetters, 1)                   \
    X("string_digits", F_StringDigits, 1)                     \
    X("string_lettersdigits", F_StringLettersDigits, 1)       \
    X("string_hash_to_newline", F_StringHashToNewline, 1)     \
    X("string_starts_with", F_StringStartsWith, 2)            \
    X("string_ends_with", F_StringEndsWith, 2)                \
    X("string_trim", F_StringTrim, 1)                         \
    X("string_trim_start", F_StringTrimStart, 1)              \
    X("string_trim_end", F_StringTrimEnd, 1)                  \
    X("string_split", F_StringSplit, -1)                      \
    X("string_split_ext", F_StringSplitExt, -1)               \
    X("string_join", F_StringJoin, -1)                        \
    X("string_join_ext", F_StringJoinExt, -1)                 \
    X("string_concat", F_StringConcat, -1)                    \
    X("string_concat_ext", F_StringConcatExt, -1)             \
    X("string_foreach", F_StringForeach, -1)                  \
    X("point_distance", F_PointDistance, 4)                   \
    X("point_direction", F_PointDirection, 4)                 \
    X("lengthdir_x", F_LengthDirX, 2)                         \
    X("lengthdir_y", F_LengthDirY, 2)                         \
    X("point_distance_3d", F_PointDistance3D, 6)              \
    X("dot_product", F_DotProduct, 4)                         \
    X("dot_product_normalised", F_DotProductNormalised, 4)    \
    X("dot_product_normalized", F_DotProductNormalised, 4)    \
    X("dot_product_3d", F_DotProduct3D, 6)                    \
    X("dot_product_3d_normalised", F_DotProduct3DNormalised, 6) \
    X("dot_product_3d_normalized", F_DotProduct3DNormalised, 6) \
    X("math_set_epsilon", F_MathSetEpsilon, 1)                \
    X("math_get_epsilon", F_MathGetEpsilon, 0)                \
    X("angle_difference", F_AngleDifference, 2)               \
    X("weak_ref_create", F_WeakRefCreate, 1)                  \
    X("weak_ref_alive", F_WeakRefAlive, 1)                    \
    X("weak_ref_any_alive", F_WeakRefAnyAlive, -1)

// The built-ins live in the Function_Math, Function_Array, Function_ArraySearch,
// Function_Type and Function_String modules.
#define DECLARE_BUILTIN(name, fn, argc) void fn(RValue& result, CInstance* self, CInstance* other, int32_t argc_, RValue* args);
// Expands to one prototype per row, so that the handlers' addresses can be taken below. Rows
// sharing a handler, such as array_length and array_length_1d, declare the same function twice,
// which C++ allows. The prototype's parameter is spelled argc_ because argc is the macro's own
// parameter: with that name the clamp row would yield "int32_t 3" and not compile. The expansion
// must stay at global scope, where F_StringSplit and its siblings are defined; inside a namespace
// it would declare different functions and linking would fail. Each prototype brings its own
// semicolon, so none follows here.
MATH_AREA(DECLARE_BUILTIN)
#undef DECLARE_BUILTIN

void InitMathFunctions()
{
// Turns a row into a registration statement: X("clamp", F_Clamp, 3) becomes Function_Add("clamp",
// F_Clamp, 3, true). Here, unlike in the declaration pass, the name and the count are used, so a
// wrong count still compiles and shows only when scripts run. The string_ rows are listed again
// with name, handler and count in String_RegisterBuiltins, so a change to one of them has to be
// made in both places. The macro is defined just before its use and undefined right after, which
// keeps the name free for other code.
#define ADD_BUILTIN(name, fn, argc) Function_Add(name, fn, argc, true);
    // The calls run from top to bottom of the list, so a row's place in MATH_AREA decides when it
    // is added. Counting from 0 within this area, is_bool is row 0 and is_real row 1; a row
    // inserted between them would make is_real row 2 and move each later row up by one, breaking
    // indices already held by compiled code or saved method values. Sorting or grouping the list
    // does the same harm. The whole list expands on this one line, so a compile error in a row may
    // be reported here rather than at the row.
    MATH_AREA(ADD_BUILTIN)
#undef ADD_BUILTIN
}
