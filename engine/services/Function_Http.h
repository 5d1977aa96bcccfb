// The HTTP built-ins: http_get, http_get_file, http_post_string,
// http_request and the cross-origin pair; their results arrive as
// asynchronous HTTP events (text, a file in the save area, or a buffer).
#pragma once

// Attaches their bodies and fills the sprite loader's and the asynchronous
// step's HTTP hooks.
void Http_RegisterBuiltins();
