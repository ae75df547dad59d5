#pragma once

// The four status lamps of the main window and the colours they show. Every
// part that reports through a lamp names it with these, without knowing the
// window that draws it.

namespace vorlinex {

enum class Lamp { Capture = 1, Video = 2, Ftp = 3, Http = 4 };
enum class LampColor { Red, Blue, Green, Yellow, Magenta, Grey, Cyan, White };

} // namespace vorlinex
