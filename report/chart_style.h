#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// The look every chart shares, whichever study it draws.

// The colour of line `index` of `count`, evenly spaced along one ramp.
std::string lineColour(std::size_t index, std::size_t count);

// A title of two lines: what is drawn, then how to read it.
std::string twoLineTitle(const std::string& first, const std::string& second);

// Commands that send what follows to `file` as a PNG (the terminal the
// preamble chose), and that draw it again into `file` as an SVG.
std::string pngOutput(const std::filesystem::path& file);
std::string svgOutput(const std::filesystem::path& file);
