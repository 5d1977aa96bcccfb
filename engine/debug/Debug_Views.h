// Script-built debug views: a view is an overlay window of sections, a
// section a collapsible group of controls, and almost every control is bound
// to a debug reference that it reads each frame it is drawn and writes when
// the user edits it. A section copies its controls' values as one JSON object
// and pastes them back by name. A button's call is queued and runs at the
// start of the next frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/RValue.h"

struct json_object;
struct DebugRef;

struct DBGControl {
    DBGControl();
    virtual ~DBGControl() = default;
    DBGControl(const DBGControl&) = delete;
    DBGControl& operator=(const DBGControl&) = delete;
    virtual void Draw() = 0;
    virtual void CopyTo(json_object* object) const {}
    virtual void PasteFrom(const char* key, json_object* value) const {}

    int32_t fullWidth = 0;  // drawn across the whole section
    int32_t id;
    int32_t columns = 1;
    std::string label;
};

struct DBGSection final : DBGControl {
    void Draw() override;
    std::string CopyText() const;        // the controls' values as a JSON object's text
    void PasteText(const char* text) const;  // members written back to the controls of that name
    std::vector<DBGControl*> controls;   // owned
    ~DBGSection() override;
};

struct DBGView final : DBGControl {
    void Draw() override;
    bool visible = true;
    bool collapsed = false;
    int32_t x = -1, y = -1, width = 500, height = 400;
    std::vector<DBGSection*> sections;  // owned
    ~DBGView() override;
};

DBGView* DebugView_Create(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height);
DBGSection* DebugView_AddSection(const char* name);
bool DebugView_Delete(DBGView* view);
bool DebugView_DeleteSection(DBGSection* section);
const std::vector<DBGView*>& DebugView_List();
// Draws every view; views and sections deleted meanwhile are freed after.
void DebugView_DrawAll();
// Each add does nothing (and gives null) for a reference handle outside the table.
DBGControl* DebugView_AddButton(const char* label, int32_t ref, int32_t width, int32_t height);
DBGControl* DebugView_AddCheckBox(const char* label, int32_t ref);
DBGControl* DebugView_AddColour(const char* label, int32_t ref);
DBGControl* DebugView_AddDropDown(const char* label, int32_t ref, const char* specifier);
DBGControl* DebugView_AddDropDownArray(const char* label, int32_t ref, const std::vector<std::string>& names,
                                       const std::vector<RValue>& values);
DBGControl* DebugView_AddSameLine();
DBGControl* DebugView_AddSlider(const char* label, int32_t ref, double minimum, double maximum);
DBGControl* DebugView_AddSliderInt(const char* label, int32_t ref, int32_t minimum, int32_t maximum);
DBGControl* DebugView_AddText(const char* label, int32_t ref);
DBGControl* DebugView_AddTextInput(const char* label, int32_t ref);
DBGControl* DebugView_AddWatch(const char* label, int32_t ref);
// A sprite's frame: both references must be in the table.
DBGControl* DebugView_AddSprite(const char* label, int32_t spriteRef, int32_t imageRef);
// Destroys every view (a new pass).
void DebugView_Reset();
// The number of the next global variable "@@DbgRef%d@@" made to hold a
// button's function: from 0 in each game.
int32_t DebugView_TakeButtonFunctionNumber();

// The drop-down's selected entry for the value read (0 when none matches).
int32_t DebugView_DropDownIndex(const DBGControl* dropDown, const RValue* value);
// The value a watch or text shows: the value's text, or "Unable to evaluate".
std::string DebugView_WatchText(const DebugRef* ref);
// What the overlay draws of a text: each line cut at 4,096 bytes, on a
// character's boundary.
std::string DebugView_ShownText(std::string text);

// Queues a call of the callable with the argument 0 (or the JSON text's value).
void DebugButton_QueueAction(const RValue* callable, const char* json);
// Runs and empties the queue, oldest first (the asynchronous step).
void DebugButton_RunActions();
int32_t DebugButton_PendingActions();

void DebugView_RegisterBuiltins();
