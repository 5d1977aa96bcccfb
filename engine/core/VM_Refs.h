// Pointer values the interpreter and the array built-ins follow. Code can
// hold a pointer value that names anything (one from the ptr built-in, or an
// element reference kept past the move of its array), so a pointer is
// followed only where it is known: as the variable that holds an array when
// it is an element reference handed out and noted (found again through its
// array, wherever the array's elements lie now), and as an object when it
// names a live one.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class GCArrayThing;

// Notes the element reference a run handed out (element index of the array
// of thing) at its call depth; the note lasts until the run ends, or until
// later notes of that depth or deeper push it out (the notes of the frames
// waiting for a call to return stay).
void VM_NoteElementRef(const void* run, int32_t depth, const void* element, GCArrayThing* thing, int32_t index);
// Notes the element reference a built-in handed out (array_get for
// writing): it lasts until later notes push it out, and names an element
// only while its array lives.
void VM_NoteBuiltinElementRef(const void* element, GCArrayThing* thing, int32_t index);
// The element a noted reference names now; null for a pointer not noted.
// array, when given, receives the array that holds it.
RValue* VM_ElementOfRef(const void* pointer, GCArrayThing** array = nullptr);
// Forgets the references a run noted (its end).
void VM_ForgetElementRefs(const void* run);
// The array savearef keeps for restorearef (the last written array of
// core/Array.h, saved across a call inside one statement).
extern GCArrayThing* g_VMSavedWrittenArray;
// Forgets the last written and the saved written array: the end of the
// outermost run. Neither is a collector root, and the arrays they name may
// be collected before the next run, which would find a freed array as its
// last written one (restorearef puts the saved one back).
void VM_ForgetWrittenArrays();
// The live object at pointer (one the collector has registered); null for
// any other address.
ZBObjectBase* VM_LiveObject(const void* pointer);
// The object a struct value names, or a pointer value that names a live
// object; null otherwise.
ZBObjectBase* VM_ObjectOfValue(const RValue* v);
