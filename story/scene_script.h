// The dialogue of the game: every scene the dialogue window can show, in the
// order in which the window compares their keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scene_script {

enum class Portrait { none, heroine, boss };

struct Scene {
  std::string_view key;  // lower case
  Portrait portrait;
  // One entry a line; "{score}" and "{code}" stand for the final earnings and
  // the end code, filled in when the text is built.
  std::vector<std::string_view> lines;
};

const std::vector<Scene>& scenes();

// The first scene whose key equals `key` exactly, or nullptr.
const Scene* find(std::string_view key);

// The scene's lines joined by CR, with Module1::score and ps() in place of
// their markers, read now.
std::string text(const Scene& scene);

}  // namespace scene_script
