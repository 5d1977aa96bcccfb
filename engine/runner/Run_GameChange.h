// Starting another game in a process of its own (game_change). A window
// cannot pass between processes: the started game opens its own at the size,
// position and full-screen state this one leaves in the shared runner block
// (platform/SharedRunnerBlock.h). The started game waits until the one that
// started it has run its ending (its save files written back). The first
// runner of a chain waits until every game started after it has ended; a
// later one ends once it has started the next.
#pragma once

#include <cstdint>

// Set only in the environment of a game this one starts: the descriptor of
// the hold the started game waits on (reads until its end) before it starts.
constexpr const char* LAUNCH_HOLD_VARIABLE = "OSTREL_LAUNCH_HOLD";

// Starts `program` (empty: this executable) with `arguments` split by the
// command-line tokeniser into an argument array (no shell), in `folder`
// (for this executable: the current folder followed directly by `folder`).
// The started game gets standard input and output and the shared block,
// nothing else this process has open. False, with a console line, when
// nothing was started; the caller's game then goes on.
bool Runner_LaunchGame(const char* program, const char* arguments, const char* folder);
// Whether this process started a game that takes over from it.
bool Runner_LaunchedGame();
// The end of a process that started a game, after its own ending has run:
// its window closes, the started game is let go on, and the first runner of
// the chain waits for every game started after it (it is their subreaper); 0.
int32_t Runner_FinishLaunch();
// The started game's side, first thing: waits until the game that started it
// has ended its own run (nothing when this game was not started so).
void Runner_AwaitLaunchHold();

// The started game's side: the window size and full-screen state to open
// with, when a runner handed its window over (else unchanged), and the place
// to move the new window to once it exists.
void Runner_TakeOverWindowSize(int32_t* width, int32_t* height);
void Runner_TakeOverWindowPlace();
