#pragma once

// The pictures the simulated video device sends: colour bars with a box that
// moves, a running clock and the frame's number as a row of blocks, or the
// bars alone for the still input. Every shape is a solid rectangle whose left
// edge and width are even, so that the picture survives 4:2:2 sampling, and
// the number can be read back from a coded picture.

#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

namespace vorlinex {

enum class PatternKind { Moving, Still };

struct PatternRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

inline constexpr int kPatternFramesPerSecond = 25;
inline constexpr int kPatternNumberBits = 24;

// The bars under everything, the same in every frame.
std::vector<PatternRect> patternBackground(int width, int height);
// What lies over the bars in frame `number`; empty for the still input.
std::vector<PatternRect> patternForeground(PatternKind kind, std::uint32_t number, int width, int height);

// The whole frame as 24-bit RGB.
QImage patternImage(PatternKind kind, std::uint32_t number, int width, int height);

// The number a moving frame shows, read from a picture of the frame's size
// (after JPEG or chroma losses); nothing when the blocks are not there.
std::optional<std::uint32_t> readPatternNumber(const QImage &picture);

} // namespace vorlinex
