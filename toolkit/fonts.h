// The faces the designer named and the installed faces that stand in for
// them, for every binding: a face name alone silently falls back to whatever
// the system likes, so each named face comes with an explicit list of faces
// of the same kind.
#pragma once

#include <string>
#include <vector>

namespace tk {

// The faces to try for a designer's face name, in order; for no name, those
// of a Japanese Gothic. Empty for a name with no list: use it as it is.
const std::vector<std::string>& font_stand_ins(const std::string& face);
// Point sizes are taken at 96 dpi, so layouts are in device-independent pixels.
int font_pixel_size(double points);

}  // namespace tk
