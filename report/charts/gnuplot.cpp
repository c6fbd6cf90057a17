/*
 * Builds the pieces of gnuplot script that chart plans are joined from: quoted text, numbers,
 * titles, the key, line colours and output commands. The functions only return text, but their
 * order in the script matters. scriptPreamble comes first because it sets the variable pngOutput
 * expands, and svgOutput follows a plot command because it replots the last one.
 */
#include "report/charts/gnuplot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "harness/printable_text.h"
#include "harness/text_format.h"

// Evenly spaced colours along a perceptually uniform blue-green-yellow ramp,
// stopping short of the yellow that vanishes on white.
std::string lineColour(std::size_t index, std::size_t count) {
    static const double stops[][3] = {{0x44, 0x01, 0x54},
                                      {0x3b, 0x52, 0x8b},
                                      {0x21, 0x91, 0x8c},
                                      {0x5e, 0xc9, 0x62},
                                      {0xfd, 0xe7, 0x25}};
    // A single line takes the first colour, which also avoids dividing by zero. For index 1 of 3,
    // t is 0.425 and scaled 1.7, so the colour lies 0.7 of the way from stop 1 to stop 2: #297e8c.
    const double t =
        count < 2 ? 0.0 : 0.85 * static_cast<double>(index) / static_cast<double>(count - 1);
    const double scaled = t * 4;
    // Capped at 3 so that low + 1 stays within the five stops.
    const int low = std::min(3, static_cast<int>(scaled));
    const double within = scaled - low;
    // Room for the hash, six hex digits and the terminating null.
    char text[8];
    int channel[3];
    for (int c = 0; c < 3; ++c) {
        channel[c] = static_cast<int>(
            std::lround(stops[low][c] + (stops[low + 1][c] - stops[low][c]) * within));
    }
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel[0], channel[1], channel[2]);
    return text;
}

std::string twoLineTitle(const std::string& first, const std::string& second) {
    // The line break stands in double quotes because gnuplot reads no escapes in single ones; the
    // dots join the three strings.
    return "set title " + gnuplotQuoted(first) + ".\"\\n\"." + gnuplotQuoted(second) + "\n";
}

std::string keyApart(const std::string& heading) {
    return "set key outside top center horizontal Left reverse width 2 box lc rgb '#bbbbbb' "
           "title " +
           gnuplotQuoted(heading) + " left\n";
}

std::string pngOutput(const std::filesystem::path& file) {
    return "set terminal @pngTerminal\nset output " + gnuplotQuoted(file.string()) + "\n";
}

std::string svgOutput(const std::filesystem::path& file) {
    // replot repeats the plot just sent to the PNG, and unset output closes the file so that it is
    // complete.
    return "set terminal svg size " + std::to_string(chartWidth) + "," +
           std::to_string(chartHeight) +
           " dynamic noenhanced font 'Sans,11' background '#ffffff'\nset output " +
           gnuplotQuoted(file.string()) + "\nreplot\nunset output\n";
}

std::string gnuplotQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControlByte(byte)) {
            throw std::invalid_argument("a gnuplot script cannot hold the control character in \"" +
                                        oneLineText(text) + "\"");
        }
        quoted += c;
        // The quote was added just above, so this doubles it: it's becomes 'it''s'.
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

std::string scriptPreamble() {
    const std::string size = std::to_string(chartWidth) + "," + std::to_string(chartHeight);
    return "set encoding utf8\n"
           "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
           "    pngTerminal = 'pngcairo size " +
           size +
           " noenhanced font \"Sans,11\"'\n"
           "} else {\n"
           "    pngTerminal = 'png size " +
           size +
           " noenhanced'\n"
           "}\n";
}

std::string gnuplotNumber(double value) { return printed("%.9g", value); }
