/*
 * Turns a recorded play into a text comparison. The expect text is both the run's settings and the
 * template of its result: reading it fills a plan and keeps the lines to be written back, the
 * frame loop plays the input under that plan, and the kept lines are then written out again with
 * the values the game ended with. The check compares that text with the file, or writes it there
 * when recording.
 */
#include "ReplayFixture.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "GameHarness.h"
#include "InputScript.h"

namespace {

const std::string kReplayFixtureDir = std::string(OSTREL_SOURCE_DIR) + "/tests/game/fixtures/";

// Binary mode keeps the bytes as they are on disk, so the later comparison is exact. When the file
// does not open, *text is left alone.
bool ReplayFixture_ReadFile(const std::string& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

// The shortest text that reads back as the same number.
std::string ReplayFixture_Number(double v)
{
    // The shortest form of a double takes at most 24 characters, so the buffer has room to spare.
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return ec == std::errc() ? std::string(text, end) : "?";
}

// With a count of 3, `drawn 12 "a b" "c"` gives `drawn`, `12` and `"a b" "c"`: the last word keeps
// its inner spaces. A line that ends early gives fewer words and a blank one none, so callers
// check the size before they index.
std::vector<std::string> ReplayFixture_Words(const std::string& line, size_t count)
{
    // The first count - 1 words, then the rest of the line as the last.
    std::vector<std::string> words;
    size_t at = 0;
    while (words.size() + 1 < count) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos) return words;
        const size_t end = line.find(' ', at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return words;
        at = end;
    }
    at = line.find_first_not_of(' ', at);
    if (at != std::string::npos) words.push_back(line.substr(at));
    return words;
}

// What the expect file asks for.
struct ReplayFixturePlan {
    std::string switches;
    std::string drawOffRoom;
    std::string untilKind, untilName;
    // 0 stands for "not given"; a plan without a positive limit is refused.
    int64_t limit = 0;
    int64_t from = 0;
    struct Set {
        int64_t frame;
        std::string global;
        double value;
    };
    std::vector<Set> sets;  // in the order written
    // Reading the plan creates the keys and the run fills only those. A frame the run never gets
    // to keeps its empty list and comes out as a bare "drawn <frame>".
    std::map<int64_t, std::vector<std::string>> drawn;  // the frames asked for, then their texts
    std::vector<std::string> lines;  // comments, directives, globals and counts, in order
};

// Stops at the first line it cannot read and names it by its number, counted from 1. A directive
// with the wrong number of words matches no branch of its own and ends in the last one, which
// refuses it.
bool ReplayFixture_ReadPlan(const std::string& text, ReplayFixturePlan* plan, std::string* error)
{
    std::istringstream in(text);
    std::string line;
    for (int32_t number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> w = ReplayFixture_Words(line, 3);
        const std::string key = w.empty() ? "" : w[0];
        bool ok = true;
        if (key.empty() || key[0] == '#') {
        } else if (key == "frame" || key == "room" || key == "log") {
            // Skips the push below as well: the run appends fresh lines of these kinds, and
            // keeping the old ones would double them.
            continue;  // filled in by the run
        } else if (key == "switches") {
            plan->switches = line.substr(line.find("switches") + 9);
        } else if (key == "draw-off-in" && w.size() == 2) {
            plan->drawOffRoom = w[1];
        } else if (key == "until" && w.size() == 3 && (w[1] == "room" || w[1] == "global")) {
            plan->untilKind = w[1];
            plan->untilName = w[2];
        } else if (key == "limit" && w.size() == 2) {
            plan->limit = std::atoll(w[1].c_str());
            ok = plan->limit > 0;
        } else if (key == "from" && w.size() == 2) {
            plan->from = std::atoll(w[1].c_str());
            ok = plan->from > 0;
        } else if (key == "set") {
            // Split again into four, since the split into three leaves the global and its value
            // together: "set 10 level 3" has "level 3" as its third word.
            const std::vector<std::string> s = ReplayFixture_Words(line, 4);
            char* end = nullptr;
            const double value = s.size() == 4 ? std::strtod(s[3].c_str(), &end) : 0;
            // strtod must have used up the whole word, so "3x" is refused instead of being read as
            // 3.
            ok = s.size() == 4 && end != nullptr && *end == '\0' && !s[3].empty() &&
                 s[1].find_first_not_of("0123456789") == std::string::npos;
            if (ok) plan->sets.push_back({std::atoll(s[1].c_str()), s[2], value});
        } else if (key == "drawn" && w.size() >= 2) {
            const std::string& at = w[1];
            ok = at == "last" || (!at.empty() && at.find_first_not_of("0123456789") == std::string::npos);
            // The bare lookup is what creates the entry that marks this frame for the run. "last"
            // needs none, as its texts are read after the loop.
            if (ok && at != "last") plan->drawn[std::atoll(at.c_str())];
        } else {
            // The name alone is enough: the value written here is not read, only replaced in the
            // actual text.
            ok = (key == "global" || key == "count") && w.size() >= 2;
        }
        if (!ok) {
            *error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
        plan->lines.push_back(line);
    }
    if (plan->untilKind.empty() || plan->limit == 0) {
        *error = "an \"until\" and a \"limit\" line are needed";
        return false;
    }
    return true;
}

// Texts as a "drawn" line lists them: each in double quotes, a space between.
std::string ReplayFixture_Quoted(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts) {
        out += out.empty() ? "\"" : " \"";
        // Quotes and backslashes are escaped so that the end of each text stays clear, and a line
        // break becomes \n because the expect file is read line by line.
        for (const char ch : t) {
            if (ch == '"' || ch == '\\') out += '\\';
            if (ch == '\n') out += "\\n";
            else out += ch;
        }
        out += '"';
    }
    return out;
}

// The release console's lines from `from` on, each as a "log" line.
std::string ReplayFixture_LogLines(const std::string& console, size_t from)
{
    std::string out;
    // substr throws when its start lies past the end, hence the clamp.
    std::istringstream in(console.substr(std::min(from, console.size())));
    for (std::string line; std::getline(in, line);) out += "log " + line + "\n";
    return out;
}

}  // namespace

bool ReplayFixture_Play(GameHarness& game, const std::string& name, std::string* actual, std::string* error)
{
    std::string expectText, inputText;
    if (!ReplayFixture_ReadFile(kReplayFixtureDir + name + ".expect", &expectText) ||
        !ReplayFixture_ReadFile(kReplayFixtureDir + name + ".input", &inputText)) {
        *error = "no fixture " + kReplayFixtureDir + name + ".expect / .input";
        return false;
    }
    ReplayFixturePlan plan;
    std::vector<InputEvent> input;
    if (!ReplayFixture_ReadPlan(expectText, &plan, error)) {
        *error = name + ".expect " + *error;
        return false;
    }
    if (!InputScript_Parse(inputText, input, *error)) {
        *error = name + ".input " + *error;
        return false;
    }
    if (!game.Start(OSTREL_GAME_DATA, plan.switches)) {
        *error = "the game did not start";
        return false;
    }
    // Marks the end of what the console holds once the game has started; only later lines become
    // "log" lines.
    const size_t logFrom = game.ReleaseConsole().size();
    bool reached = false, drawOff = false, drawnAgain = false;
    // A limit of 500 plays frames 0 to 499. Input and "set" values go in before the step, so that
    // same step sees them.
    for (int64_t frame = 0; frame < plan.limit && !reached; ++frame) {
        InputScript_Apply(game, input, static_cast<int32_t>(frame));
        for (const ReplayFixturePlan::Set& set : plan.sets)
            if (set.frame == frame) game.SetGlobal(set.global.c_str(), set.value);
        // A game that ends by itself leaves `reached` false, so the run fails even if the limit
        // was not used up.
        if (!game.Step()) break;
        if (const auto asked = plan.drawn.find(frame); asked != plan.drawn.end()) asked->second = game.TextsDrawn();
        // Looked at after the step, so the first frame in the room still has its draw events.
        // `drawnAgain` allows this once per run: entering the room a second time leaves drawing
        // on.
        if (!drawOff && !drawnAgain && !plan.drawOffRoom.empty() && game.RoomName() == plan.drawOffRoom) {
            game.DrawEvents(false);
            drawOff = true;
        } else if (drawOff && game.RoomName() != plan.drawOffRoom) {
            // Rooms after it may route in their draw events (the stage intro).
            game.DrawEvents(true);
            drawOff = false;
            drawnAgain = true;
        }
        // With "from 100", frames 0 to 99 are played in full and only the test of the condition is
        // left out.
        if (frame < plan.from) continue;
        reached = plan.untilKind == "room" ? game.RoomName() == plan.untilName
                                           : game.GlobalReal(plan.untilName.c_str()) > 0.5;
    }

    std::string text;
    // Keeps the order of the file, so a difference in the comparison points at a changed value and
    // not at a moved line.
    for (const std::string& line : plan.lines) {
        const std::vector<std::string> w = ReplayFixture_Words(line, 3);
        if (!w.empty() && w[0] == "global") {
            text += "global " + w[1] + " " + ReplayFixture_Number(game.GlobalReal(w[1].c_str())) + "\n";
        } else if (!w.empty() && w[0] == "count") {
            text += "count " + w[1] + " " + std::to_string(game.Count(w[1].c_str())) + "\n";
        } else if (!w.empty() && w[0] == "drawn") {
            // Reading the plan has made sure that w[1] exists and that a numbered frame has its
            // entry.
            const std::vector<std::string>& texts =
                w[1] == "last" ? game.TextsDrawn() : plan.drawn[std::atoll(w[1].c_str())];
            text += "drawn " + w[1] + (texts.empty() ? "" : " " + ReplayFixture_Quoted(texts)) + "\n";
        } else {
            text += line + "\n";
        }
    }
    // These come last, in this order, wherever the old file had them; an expect file laid out
    // otherwise does not match.
    text += "frame " + std::to_string(game.Frames()) + "\n";
    text += "room " + game.RoomName() + "\n";
    text += ReplayFixture_LogLines(game.ReleaseConsole(), logFrom);
    *actual = text;
    const std::string errors = game.ErrorLines();
    game.Stop();
    if (!reached) {
        *error = "\"until " + plan.untilKind + " " + plan.untilName + "\" did not hold within " +
                 std::to_string(plan.limit) + " frames";
        return false;
    }
    if (!errors.empty()) {
        *error = "the game wrote error lines:\n" + errors;
        return false;
    }
    return true;
}

// The expectation on the play is not fatal, so the comparison still runs after a failure and shows
// how far the state got. The returned text lets a test compare two runs with each other.
std::string ReplayFixture_Check(const std::string& name)
{
    GameHarness game;
    std::string actual, error;
    EXPECT_TRUE(ReplayFixture_Play(game, name, &actual, &error)) << error;
    const std::string path = kReplayFixtureDir + name + ".expect";
    // Being set is enough, whatever the value; nothing is compared in this mode.
    if (getenv("OSTREL_REPLAY_RECORD") != nullptr) {
        std::ofstream(path, std::ios::binary) << actual;
        printf("Recorded %s\n", path.c_str());
        return actual;
    }
    std::string expected;
    ReplayFixture_ReadFile(path, &expected);
    EXPECT_EQ(actual, expected) << "the end state of " << name
                                << " changed; if the game meant to change it, re-record with OSTREL_REPLAY_RECORD=1";
    return actual;
}
