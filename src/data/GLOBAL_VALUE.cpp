/*
 * Ties each stored property to a key and a default in the preferences store. Single values use a
 * fixed key, while values kept per fighter or per level append the name or number to a prefix.
 * Getters hand their default to the store on each read and setters overwrite without comparing, so
 * rules such as keeping the best result belong to the callers. Changing a key string detaches the
 * values that players have already saved under it.
 */
#include "data/GLOBAL_VALUE.h"

#include "platform/store/PersistentStore.h"

namespace KEZO {

using kezo::platform::Prefs;

namespace {
// The stored format: key names and the values read when a key was never written.
constexpr const char* kLevelReach = "levelReach";
constexpr const char* kCurrentLevel = "currentLevel";
constexpr const char* kVolumeMusic = "volumeMusic";
constexpr const char* kVolumeVoice = "volumeVoice";
constexpr const char* kRewardChoose = "RewardChoose";
constexpr const char* kDiamond = "Diamond";
constexpr const char* kCurrentCharNameShop = "currentCharName_shop";
// The prefixes are joined without a separator, so a template named "Max" is stored under
// "boughtMax".
constexpr const char* kBoughtPrefix = "bought";
constexpr const char* kStarsPrefix = "stars";
constexpr const char* kBestComboPrefix = "bestCombo";
constexpr const char* kControlOpacity = "controlOpacity";
constexpr const char* kControlSize = "controlSize";
}  // namespace

int GLOBAL_VALUE::levelReach() {
    return Prefs::GetInt(kLevelReach, 1);
}
// A lower value replaces a higher one, so replaying an early level must not write its number here
// unchecked.
void GLOBAL_VALUE::levelReach(int value) {
    Prefs::SetInt(kLevelReach, value);
}

int GLOBAL_VALUE::currentLevel() {
    return Prefs::GetInt(kCurrentLevel, 1);
}
void GLOBAL_VALUE::currentLevel(int value) {
    Prefs::SetInt(kCurrentLevel, value);
}

float GLOBAL_VALUE::Volume_Music() {
    return Prefs::GetFloat(kVolumeMusic, 0.5f);
}
void GLOBAL_VALUE::Volume_Music(float value) {
    Prefs::SetFloat(kVolumeMusic, value);
}

float GLOBAL_VALUE::Volume_Voice() {
    return Prefs::GetFloat(kVolumeVoice, 1.0f);
}
void GLOBAL_VALUE::Volume_Voice(float value) {
    Prefs::SetFloat(kVolumeVoice, value);
}

int GLOBAL_VALUE::RewardChoose() {
    return Prefs::GetInt(kRewardChoose, 0);
}
void GLOBAL_VALUE::RewardChoose(int value) {
    Prefs::SetInt(kRewardChoose, value);
}

int GLOBAL_VALUE::Diamond() {
    return Prefs::GetInt(kDiamond, 0);
}
// Sets the whole balance and adds nothing: to grant DiamondReward on a balance of 25, the caller
// reads 25 and writes 35.
void GLOBAL_VALUE::Diamond(int value) {
    Prefs::SetInt(kDiamond, value);
}

std::string GLOBAL_VALUE::currentCharName_shop() {
    return Prefs::GetString(kCurrentCharNameShop, "");
}
void GLOBAL_VALUE::currentCharName_shop(const std::string& value) {
    Prefs::SetString(kCurrentCharNameShop, value);
}

bool GLOBAL_VALUE::isBought(const std::string& item) {
    return Prefs::GetInt(kBoughtPrefix + item, 0) == 1;
}
// Repeating the call changes nothing, as the same 1 is written again.
void GLOBAL_VALUE::Bought(const std::string& item) {
    Prefs::SetInt(kBoughtPrefix + item, 1);
}

int GLOBAL_VALUE::Stars(int level) {
    return Prefs::GetInt(kStarsPrefix + std::to_string(level), 0);
}
// Level 3 is stored under "stars3". A worse result overwrites a better one, so compare with
// Stars(level) before writing.
void GLOBAL_VALUE::Stars(int level, int value) {
    Prefs::SetInt(kStarsPrefix + std::to_string(level), value);
}

int GLOBAL_VALUE::BestCombo(int level) {
    return Prefs::GetInt(kBestComboPrefix + std::to_string(level), 0);
}
// As with Stars, the caller must compare first to keep the longest chain.
void GLOBAL_VALUE::BestCombo(int level, int value) {
    Prefs::SetInt(kBestComboPrefix + std::to_string(level), value);
}

// The default of 1 is a neutral factor that leaves the authored look as it is.
float GLOBAL_VALUE::Control_Opacity() {
    return Prefs::GetFloat(kControlOpacity, 1.0f);
}
void GLOBAL_VALUE::Control_Opacity(float value) {
    Prefs::SetFloat(kControlOpacity, value);
}

float GLOBAL_VALUE::Control_Size() {
    return Prefs::GetFloat(kControlSize, 1.0f);
}
void GLOBAL_VALUE::Control_Size(float value) {
    Prefs::SetFloat(kControlSize, value);
}

}  // namespace KEZO
