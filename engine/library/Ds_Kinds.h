// The clean-up that walks every kind of data structure (the kind-by-kind code
// sits above the pools, so that the pools need none of the kinds).
#pragma once

// Clean-up at shut-down and before a game change: every structure of every
// kind destroyed (maps first, so their marked children go with them), slots
// nulled, used counts kept; async_load names no map afterwards.
void DS_FreeAll();
