// The dialog and high-score built-ins of the "Interaction.." area: questions,
// messages, text input and logins (modal and asynchronous), the open and save
// file dialogs, and the high-score table.
#pragma once

// Attaches their bodies; the dialogs show the game's display name as their
// caption (taken now) until the window has a caption of its own.
void Dialogs_RegisterBuiltins();
