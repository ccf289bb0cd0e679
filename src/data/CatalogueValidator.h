#pragma once
// The catalogue rules the game itself trusts without checking: indices into the catalogue's
// lists, the number of levels, the enemy pools a level draws from, the roster's shop costs and
// the ranges of the fighters' and enemies' stats.
// `kezo validate` runs these checks.
#include <string>
#include <vector>

namespace KEZO {

struct LevelData;

// Levels a job may have: the level selection and the roster make something for each at once.
inline constexpr int kMaxLevels = 1000;

// One broken rule: the field's path in the catalogue ("myReskinJob[1].playerListLeng"), what is
// wrong, and whether the game itself would hang or abort on it (the loader
// refuses those; `kezo validate` refuses every fault).
struct CatalogueFault {
    std::string field;
    std::string what;
    bool fatal = false;
};
// Every broken rule of `data`; the map scenes are checked against `buildScenes` when given.
std::vector<CatalogueFault> FindCatalogueFaults(const LevelData& data,
                                                const std::vector<std::string>* buildScenes);

// One "FILE: FIELD: problem" line for every broken rule of `data`; `file` names the catalogue in
// the lines and `buildScenes` holds the scene names of the build list ("Level_Street").
std::vector<std::string> CheckCatalogue(const LevelData& data, const std::vector<std::string>& buildScenes,
                                        const std::string& file);

// True when a roster slot's shop cost is one the menu understands: 0 free, 999 a rewarded ad, a
// price in diamonds (1 to 99999), or -n a lock until level n is passed with n below `numberLevel`.
bool IsSensibleShopCost(int shopCost, int numberLevel);

// Appends one line per problem of the game's assets under `assetsDir`: the sound library, the
// animation library, the game settings and the catalogue with the scenes of the build list.
void ValidateGameAssets(const std::string& assetsDir, std::vector<std::string>& problems);

}  // namespace KEZO
