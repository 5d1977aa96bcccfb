/*
 * Turns script text into a list of events and back, and drives the engine's frame state to build
 * or read record blocks. Parsing keeps the order of the lines, and both the conversion to a record
 * and the hand-over to the harness search the whole list for each frame, so events need not be
 * sorted by frame. Both record conversions work through IO_Frame(), which the encoder and decoder
 * share, so each saves it first and puts it back on return.
 */
#include "InputScript.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <sstream>

#include "GameHarness.h"
#include "input/IO_Main.h"
#include "input/IO_Record.h"

namespace {

// Succeeds only if the whole text is one number: "12x", "+5" and an empty word fail, as does a
// value too large for 32 bits.
bool InputScript_Int(const std::string& text, int32_t& v)
{
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && p == text.data() + text.size();
}

// The frame state is the engine's one global: conversions keep and restore it.
struct InputScriptFrameSave {
    // The copy is restored by the destructor, so early returns restore it too.
    std::unique_ptr<IOFrameState> saved = std::make_unique<IOFrameState>(IO_Frame());
    ~InputScriptFrameSave() { IO_Frame() = *saved; }
};

}  // namespace

// Stops at the first bad line; `events` then still holds those read before it. `error` is written
// only on failure.
bool InputScript_Parse(const std::string& text, std::vector<InputEvent>& events, std::string& error)
{
    events.clear();
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines count too, so the number in an error matches the text.
    for (int32_t number = 1; std::getline(in, line); ++number) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        InputEvent e;
        // The size test comes first because the branches below read w[1] and w[2].
        bool ok = w.size() >= 3 && InputScript_Int(w[0], e.frame) && e.frame >= 0;
        if (ok && (w[1] == "key" || w[1] == "pad") && w.size() == 4 && (w[2] == "down" || w[2] == "up")) {
            const bool down = w[2] == "down";
            e.kind = w[1] == "key" ? (down ? InputEvent::KeyDown : InputEvent::KeyUp)
                                   : (down ? InputEvent::PadDown : InputEvent::PadUp);
            // The bound matters later: a key's code indexes the frame's key arrays unchecked.
            ok = InputScript_Int(w[3], e.code) && e.code >= 0 && e.code < IO_KEY_COUNT;
        } else if (ok && w[1] == "axis" && w.size() == 4) {
            e.kind = InputEvent::Axis;
            auto [p, ec] = std::from_chars(w[3].data(), w[3].data() + w[3].size(), e.value);
            ok = InputScript_Int(w[2], e.code) && ec == std::errc() && p == w[3].data() + w[3].size();
        } else {
            ok = false;
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
        events.push_back(e);
    }
    return true;
}

std::string InputScript_Format(const std::vector<InputEvent>& events)
{
    std::string text;
    char value[32];
    for (const InputEvent& e : events) {
        text += std::to_string(e.frame);
        switch (e.kind) {
        case InputEvent::KeyDown: text += " key down "; break;
        case InputEvent::KeyUp: text += " key up "; break;
        case InputEvent::PadDown: text += " pad down "; break;
        case InputEvent::PadUp: text += " pad up "; break;
        case InputEvent::Axis: text += " axis "; break;
        }
        text += std::to_string(e.code);
        if (e.kind == InputEvent::Axis) {
            // Without a precision, to_chars gives the shortest text that reads back as the same
            // float. It adds no terminator, so the string ends at p.
            auto [p, ec] = std::to_chars(value, value + sizeof value, e.value);
            text += " " + std::string(value, p);
        }
        text += "\n";
    }
    return text;
}

bool InputScript_ToRecord(const std::vector<InputEvent>& events, int32_t frames, std::vector<uint8_t>& record,
                          std::string& error)
{
    InputScriptFrameSave save;
    // Starts with no key held, so the record doesn't depend on the state at the call.
    memset(&IO_Frame(), 0, sizeof IO_Frame());
    record.clear();
    for (int32_t f = 0; f < frames; ++f) {
        // Presses and releases last one frame, while held keys carry over: down at 3 and up at 5
        // means held in frames 3 and 4, pressed only in 3, released only in 5.
        memset(IO_Frame().keyPressed, 0, sizeof IO_Frame().keyPressed);
        memset(IO_Frame().keyReleased, 0, sizeof IO_Frame().keyReleased);
        for (const InputEvent& e : events) {
            if (e.frame != f) continue;
            if (e.kind != InputEvent::KeyDown && e.kind != InputEvent::KeyUp) {
                error = "frame " + std::to_string(f) + ": pad input has no place in a record file";
                return false;
            }
            const bool down = e.kind == InputEvent::KeyDown;
            IO_Frame().keyHeld[e.code] = down;
            (down ? IO_Frame().keyPressed : IO_Frame().keyReleased)[e.code] = 1;
            if (down) IO_Frame().lastKey = IO_Frame().currentKey = e.code;
            else if (IO_Frame().currentKey == e.code) IO_Frame().currentKey = 0;
        }
        record.resize(record.size() + IO_FRAME_RECORD_BYTES);
        IOFrameRecord_Encode(record.data() + record.size() - IO_FRAME_RECORD_BYTES);
    }
    return true;
}

// Events come from changes in the held state between blocks, ordered by frame, then by key code. A
// key held on gives no further event, and an empty record gives an empty list and true.
bool InputScript_FromRecord(const std::vector<uint8_t>& record, std::vector<InputEvent>& events)
{
    events.clear();
    if (record.size() % IO_FRAME_RECORD_BYTES != 0) return false;
    InputScriptFrameSave save;
    memset(&IO_Frame(), 0, sizeof IO_Frame());
    uint8_t held[IO_KEY_COUNT] = {};
    for (size_t at = 0, f = 0; at < record.size(); at += IO_FRAME_RECORD_BYTES, ++f) {
        IOFrameRecord_Decode(record.data() + at, IO_FRAME_RECORD_BYTES);
        for (int32_t k = 0; k < IO_KEY_COUNT; ++k) {
            if ((IO_Frame().keyHeld[k] != 0) == (held[k] != 0)) continue;
            held[k] = IO_Frame().keyHeld[k];
            events.push_back({static_cast<int32_t>(f), held[k] ? InputEvent::KeyDown : InputEvent::KeyUp, k, 0});
        }
    }
    return true;
}

// Events of the same frame reach the harness in list order.
void InputScript_Apply(GameHarness& game, const std::vector<InputEvent>& events, int32_t frame)
{
    for (const InputEvent& e : events) {
        if (e.frame != frame) continue;
        switch (e.kind) {
        case InputEvent::KeyDown: game.KeyDown(e.code); break;
        case InputEvent::KeyUp: game.KeyUp(e.code); break;
        case InputEvent::PadDown: game.PadButton(0, e.code, true); break;
        case InputEvent::PadUp: game.PadButton(0, e.code, false); break;
        case InputEvent::Axis: game.PadAxis(0, e.code, e.value); break;
        }
    }
}
