// Play-through fixtures: an input script played into the packed game through
// the harness until a condition holds, and the end state it must reach, both
// kept as text in tests/game/fixtures/:
//
//   <name>.input    the input script (InputScript.h), frame numbers counted
//                   from the first step after start-up
//   <name>.expect   what to run and what must come out:
//       # comment                   kept as written
//       switches <runner switches>  optional ("-headless" draws nothing)
//       draw-off-in <room>          optional: draw events stop once that room
//                                   is entered (long runs under the sanitizers)
//                                   and run again once it is left
//       until room <name>           stop in the first frame this room runs
//       until global <name>         ... or in which this global is true
//       from <frame>                optional: "until" is looked at from
//                                   this frame on (a room entered twice)
//       limit <frames>              stop here at the latest
//       set <frame> <global> <value>  a number written into the global just
//                                   before that frame's step (e.g. "set 10
//                                   level 3" on the title starts stage 3)
//       global <name> <value>       a global's value at the end (its name is
//                                   what to read; the value what it must be)
//       count <object> <value>      instances of the object (and children)
//       drawn <frame> <texts>       the texts drawn (draw_text and its forms)
//                                   in that frame's step, numbered as in the
//                                   input and "set", each in double quotes
//                                   (\" \\ \n inside) in drawing order
//       drawn last <texts>          ... in the frame the run stopped in
//       frame <n>                   filled in: the frame the run stopped in
//       room <name>                 filled in: the room then
//       log <line>                  filled in: every line the game wrote to
//                                   the release console since start-up
//
// The actual result is the same text with the filled-in lines and values
// replaced; the check compares the two texts. To re-record after a change of
// the game, run the fixture's test with OSTREL_REPLAY_RECORD=1 in the
// environment: the actual text is written over <name>.expect (check the diff
// before committing it).
#pragma once

#include <string>

class GameHarness;

// Plays the fixture into a harness that is not started yet and stops it
// again; the actual end state as expect text. False with the reason in
// *error when a fixture file is missing or unreadable.
bool ReplayFixture_Play(GameHarness& game, const std::string& name, std::string* actual, std::string* error);

// Plays the fixture in a fresh harness and checks its end state against
// <name>.expect (or writes it there under OSTREL_REPLAY_RECORD=1); returns
// the actual text.
std::string ReplayFixture_Check(const std::string& name);
