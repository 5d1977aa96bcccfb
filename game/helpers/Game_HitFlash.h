// The hit flash drawn over an instance just hit: its own frame once more,
// exactly over the normal draw, through the flash shader in `flash_color` at
// `flash_alpha`. Callers draw themselves first and decide when it shows.
#pragma once

struct GameCtx;

void Game_DrawHitFlash(GameCtx& c);
