#pragma once

#include <string>

// Writes float RGBA pixels (row 0 at the bottom, as the tracer produces them) as
// an upright 8-bit RGBA PNG. Colours are clamped to [0, 1]. Returns false when
// the file cannot be written.
bool WritePng(const std::string& path, const float* rgba, unsigned width, unsigned height);
