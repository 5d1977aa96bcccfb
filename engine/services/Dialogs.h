// The engine's dialogs over sys/window's dialog layer: the modal input and
// question dialogs, and the asynchronous input, question, message and login
// dialogs that answer with a "Dialog" asynchronous event (sub-kind 63), shown
// one after another, oldest first.
#pragma once

#include <cstdint>

// Modal: true for OK with the answer in *out (a new memory-manager text that
// replaces the old one), false for Cancel (out untouched).
bool InputQuery_Show(const char* caption, const char* prompt, const char* defaultText, char** out);
bool Dialog_ShowQuestion(const char* caption, const char* question);
// Asynchronous: each returns the request id of its coming event.
int32_t InputQuery_ShowAsync(const char* caption, const char* prompt, const char* defaultText);
int32_t Dialog_ShowQuestionAsync(const char* caption, const char* question);
int32_t Dialog_ShowMessageAsync(const char* caption, const char* message);
int32_t Dialog_LoginAsync(const char* userName, const char* password);
// The open and save file dialogs: the chosen path (valid until the next
// call), or null when cancelled.
const char* Dialog_GetOpenFileName(const char* filter, const char* name, const char* folder, const char* title);
const char* Dialog_GetSaveFileName(const char* filter, const char* name, const char* folder, const char* title);
// The error dialog: 1 for Abort, 0 for Ignore.
int32_t Dialog_ShowErrorCode(const char* text, bool canIgnore);
// An input dialog's answer as a number: its longest leading decimal number
// (spaces, sign, digits, fraction, exponent), 0 when it starts with none.
// Hexadecimal, "inf" and "nan" are no decimal numbers: a typed "nan" must not
// give the game a NaN.
double Dialog_AnswerNumber(const char* text);
// Waits until every queued asynchronous dialog has been answered (tests,
// shut-down).
void Dialog_WaitIdle();
