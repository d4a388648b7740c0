/*
 * Translates built pages by looking up each label's text in a reverse table, from old text to key,
 * made before the language changes.
 */
#include "shell/language_switch.h"

#include <string>
#include <unordered_map>

#include "platform/label.h"
#include "platform/localization.h"

namespace shell {

namespace {

void Retranslate(platform::Node& node, const std::unordered_map<std::string, std::string>& keyOf,
                 platform::Localization& loc) {
    if (auto* label = dynamic_cast<platform::Label*>(&node))
        if (auto it = keyOf.find(label->Text()); it != keyOf.end())
            label->SetText(loc.Text(it->second));
    for (const auto& child : node.Children()) Retranslate(*child, keyOf, loc);
}

}  // namespace

bool SwitchLanguage(platform::Node& root, std::string_view language) {
    platform::Localization& loc = platform::Localization::Shared();
    const std::string old = loc.CurrentLanguage();
    if (old == language) return true;
    std::unordered_map<std::string, std::string> keyOf;
    // When two keys share one text in the old language, emplace keeps the first, so labels showing
    // that text all follow that key. A failed switch below leaves the labels untouched.
    for (const std::string& key : loc.Keys()) keyOf.emplace(loc.Text(key, old), key);
    if (!loc.SetCurrentLanguage(language)) return false;
    Retranslate(root, keyOf, loc);
    return true;
}

}  // namespace shell
