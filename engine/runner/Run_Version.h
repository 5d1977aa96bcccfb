// The runner's version text, as the start-up banner and crash reports give it.
#pragma once

inline constexpr const char kRunVersionText[] = "Zabro Works Runner v2023.8(2)[r152]";
