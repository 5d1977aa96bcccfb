// Between the sprite sources (Gen_Art.cpp: the book of palettes, pixel grids
// and drawing lines) and the procedural drawings (Gen_Paint.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Gen_Assets.h"

struct GenArtBook;
struct GenLine;

// Draws another sprite of the same book (a shadow of the ship, the text of a
// banner in the font's glyphs). Refuses loops of sprites drawn from each other.
bool GenArt_DrawOther(const GenArtBook& book, const std::string& name, int32_t width, int32_t height, int32_t frameCount,
                      int32_t depth, std::vector<GenImage>& frames, std::string& error);

// Runs a "draw KIND key=value ..." line for the sprite being made.
bool GenPaint_Draw(const GenArtBook& book, const GenLine& line, const std::string& name, int32_t width, int32_t height,
                   int32_t frameCount, int32_t depth, std::vector<GenImage>& frames, std::string& error);
