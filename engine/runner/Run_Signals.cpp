/*
 * Reads the current SIGCHLD action and replaces it only if it discards exit statuses.
 */
#include "runner/Run_Signals.h"

#include <signal.h>

void Run_KeepChildExitStatuses()
{
    struct sigaction current = {};
    if (sigaction(SIGCHLD, nullptr, &current) != 0) return;
    // SA_NOCLDWAIT discards statuses even with a handler installed.
    if (current.sa_handler != SIG_IGN && !(current.sa_flags & SA_NOCLDWAIT)) return;
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGCHLD, &fallback, nullptr);
}
