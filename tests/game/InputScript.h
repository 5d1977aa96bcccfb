// Input scripts for whole-game tests: small, diffable text, one event a line,
//   <frame> key down|up <virtual-key code>
//   <frame> pad down|up <button>           (pad slot 0)
//   <frame> axis <axis> <value>            (pad slot 0)
// ("#" starts a comment), converted to and from the runner's "-record" /
// "-playback" file so play-throughs can be recorded by playing and kept as
// text. The record file carries keyboard and mouse only: pad lines are given
// to the harness directly and refused by the conversion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GameHarness;

struct InputEvent {
    enum Kind { KeyDown, KeyUp, PadDown, PadUp, Axis };
    int32_t frame = 0;
    Kind kind = KeyDown;
    int32_t code = 0;  // key, button or axis
    float value = 0;   // axis value

    bool operator==(const InputEvent& o) const
    {
        return frame == o.frame && kind == o.kind && code == o.code && value == o.value;
    }
};

// False with "line N: ..." for a line that cannot be read.
bool InputScript_Parse(const std::string& text, std::vector<InputEvent>& events, std::string& error);
std::string InputScript_Format(const std::vector<InputEvent>& events);

// The record file of `frames` frames; false for pad events.
bool InputScript_ToRecord(const std::vector<InputEvent>& events, int32_t frames, std::vector<uint8_t>& record,
                          std::string& error);
// The key events of a record file; false for a file that is not whole blocks.
bool InputScript_FromRecord(const std::vector<uint8_t>& record, std::vector<InputEvent>& events);

// Gives the harness the events of `frame` (call before stepping that frame).
void InputScript_Apply(GameHarness& game, const std::vector<InputEvent>& events, int32_t frame);
