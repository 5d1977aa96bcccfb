// Tiny skeleton and atlas texts shared by the skeleton tests and the fuzz
// target: a 3-bone chain, a region, a bounding box, two skins, an event and
// two animations.
#pragma once

// One 64x32 page with two regions (the second in the newer "bounds" form).
inline const char kSkelFixtureAtlas[] =
    "\n"
    "chain.png\n"
    "size: 64, 32\n"
    "format: RGBA8888\n"
    "filter: Linear,Linear\n"
    "repeat: none\n"
    "head\n"
    "  rotate: false\n"
    "  xy: 0, 0\n"
    "  size: 16, 16\n"
    "  orig: 16, 16\n"
    "  offset: 0, 0\n"
    "  index: -1\n"
    "eye\n"
    "  bounds: 16, 0, 32, 16\n";

// root at (5, 5); b1 10 along it turned 90 degrees; b2 10 along b1.
inline const char kSkelFixtureJson[] = R"({
  "skeleton": {"width": 40, "height": 30},
  "bones": [
    {"name": "root", "x": 5, "y": 5},
    {"name": "b1", "parent": "root", "length": 10, "x": 10, "rotation": 90},
    {"name": "b2", "parent": "b1", "length": 10, "x": 10}
  ],
  "slots": [
    {"name": "box", "bone": "b1", "attachment": "box"},
    {"name": "face", "bone": "b2", "attachment": "head", "color": "ff8000ff"},
    {"name": "empty", "bone": "root"}
  ],
  "skins": [
    {"name": "default", "attachments": {
      "box": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [-5, -5, 5, -5, 5, 5, -5, 5]}},
      "face": {"head": {"width": 16, "height": 16}, "eye": {"width": 32, "height": 16}}
    }},
    {"name": "alt", "attachments": {"face": {"head": {"path": "eye", "width": 32, "height": 16}}}}
  ],
  "events": {"step": {"int": 1, "float": 0.5, "string": "left"}},
  "animations": {
    "walk": {
      "bones": {"b1": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
      "events": [{"time": 0.25, "name": "step", "int": 3}, {"time": 0.75, "name": "step", "string": "right"}]
    },
    "jump": {
      "bones": {"b1": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 0.5, "x": 10, "y": 0}]}},
      "slots": {"face": {"attachment": [{"time": 0, "name": "eye"}]}}
    }
  }
})";
