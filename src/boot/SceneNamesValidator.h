#pragma once
// The scene names `kezo validate` checks against the build list (assets/build.json): every scene
// the boot and the navigation load by name or build index. A name missing from the list would
// leave the boot in the Boot scene for ever, or a button that leads nowhere.
#include <string>
#include <vector>

namespace PelkMobileAds {

// Appends one line per problem: the first scene and the home scene of "AdSettingsData" and their
// review variants (the review build's first scene must be named), the scenes loaded by authored
// "loadTheScene" actions (a name, or a number for a build index) and the build indices of loading
// screens (LevelLoader) and remote-switch scenes (ReMote_Constants), in every scene and template
// under `assetsDir`. Needs the engine running on `assetsDir` (its build list).
void ValidateSceneNames(const std::string& assetsDir, std::vector<std::string>& problems);

}  // namespace PelkMobileAds
