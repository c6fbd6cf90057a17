#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// The gnuplot primitives every chart is built from, and the look every chart
// shares, whichever study it draws.

// Every chart is drawn at this size, in pixels for the PNG.
inline constexpr int chartWidth = 960;
inline constexpr int chartHeight = 600;

// A chart tells at most this many lines (sizes, or team sizes) apart; beyond
// it, that many are drawn, evenly spaced, and the chart says so.
inline constexpr std::size_t mostChartLines = 20;

// An axis of at most this many team sizes has a tic at each; more would
// overlap at the chart's width.
inline constexpr int mostTicsAtEveryTeam = 16;

// The legend above the plot, boxed, under a heading that reads as a key: far
// from the x axis's label, so that no one takes it for a second one; across
// the chart's width, so that long entries leave the plot its width and the
// title, centred on the plot, stays whole.
std::string keyApart(const std::string& heading);

// Text as a single-quoted gnuplot string, in which only a quote is special
// (written twice). A line break or other control character would end the
// command early: such text is refused with std::invalid_argument.
std::string gnuplotQuoted(const std::string& text);

// A figure as a data file or a command holds it: every digit a float keeps,
// and no more.
std::string gnuplotNumber(double value);

struct DataFile {
    std::string name;
    std::string content;
};

// What draws one benchmark's charts: data files to put into `workDirectory`,
// and gnuplot commands that read them there and write every chart there too.
struct ChartPlan {
    std::vector<DataFile> dataFiles;
    std::string commands;
    std::string note;                // what the charts leave out, if anything
    std::vector<std::string> files;  // the charts it draws into `workDirectory`
};

// Commands that come once, before every plan's.
std::string scriptPreamble();

// The colour of line `index` of `count`, evenly spaced along one ramp.
std::string lineColour(std::size_t index, std::size_t count);

// A title of two lines: what is drawn, then how to read it.
std::string twoLineTitle(const std::string& first, const std::string& second);

// Commands that send what follows to `file` as a PNG (the terminal the
// preamble chose), and that draw it again into `file` as an SVG.
std::string pngOutput(const std::filesystem::path& file);
std::string svgOutput(const std::filesystem::path& file);
