#pragma once
// A text resource as a field: scene and template files name it ("enemyNamesList": "EnemyNames.txt")
// and it loads once from assets/text/ through the resource loader, shared by every user.
#include <memory>
#include <string>

namespace kezo::platform {

struct TextAsset {
    std::string name;  // resource name, as written
    std::string text;  // the whole file

    // The text resource of this name, loaded on first use and shared; nullptr when missing
    // (the reason goes to `error` when given, else to the log).
    static std::shared_ptr<TextAsset> Load(const std::string& name, std::string* error = nullptr);
};

}  // namespace kezo::platform
