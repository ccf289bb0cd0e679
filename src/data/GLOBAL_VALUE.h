#pragma once
// The only gateway to the player's stored progress and preferences. Every read goes to the
// persistent store with its key and default, every write is stored at once; nothing is cached,
// so all parts of the game see the stored value. Values are not validated: callers keep them in
// range. Each property is a pair of overloads: `levelReach()` reads, `levelReach(v)` writes.
#include <string>

namespace KEZO {

class GLOBAL_VALUE {
  public:
    // Diamonds granted for one rewarded advertisement watched for diamonds; not stored.
    static constexpr int DiamondReward = 10;

    // Highest level unlocked, 1-based ("levelReach", default 1).
    static int levelReach();
    static void levelReach(int value);
    // Level being played or to be played next, 1-based ("currentLevel", default 1).
    static int currentLevel();
    static void currentLevel(int value);
    // Music volume 0 to 1 ("volumeMusic", default 0.5).
    static float Volume_Music();
    static void Volume_Music(float value);
    // Sound-effect volume 0 to 1 ("volumeVoice", default 1.0).
    static float Volume_Voice();
    static void Volume_Voice(float value);
    // Reserved reward choice ("RewardChoose", default 0); nothing in the game uses it.
    static int RewardChoose();
    static void RewardChoose(int value);
    // Diamond balance ("Diamond", default 0).
    static int Diamond();
    static void Diamond(int value);
    // Object name of the roster button whose unlock panel is open ("currentCharName_shop",
    // default empty).
    static std::string currentCharName_shop();
    static void currentCharName_shop(const std::string& value);

    // Whether the fighter whose template is named `item` is bought: the integer under
    // "bought" + item equals 1 (absent counts as 0).
    static bool isBought(const std::string& item);
    // Marks the fighter whose template is named `item` as bought (stores 1 under "bought" + item).
    static void Bought(const std::string& item);

    // Most stars (1 to 3) earned in level `level`, 1-based ("stars" + level, default 0: not
    // cleared since stars were kept).
    static int Stars(int level);
    static void Stars(int level, int value);
    // Longest chain of the fighter's hits in level `level` ("bestCombo" + level, default 0).
    static int BestCombo(int level);
    static void BestCombo(int level, int value);
    // Opacity factor of the touch controls over their authored look ("controlOpacity",
    // default 1.0); TouchControlsSettings keeps it in range where it is applied.
    static float Control_Opacity();
    static void Control_Opacity(float value);
    // Size factor of the touch controls ("controlSize", default 1.0).
    static float Control_Size();
    static void Control_Size(float value);
};

}  // namespace KEZO
