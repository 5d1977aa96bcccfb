// The video built-ins (video_open, video_draw, video_get_status, ...) over
// the player of runner/Run_Video.h.
#pragma once

void Video_RegisterBuiltins();
