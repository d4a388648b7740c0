#pragma once
// Switching the interface language while pages are built: every label under the root
// whose text is a table text of the old language gets the same key's text in the new one,
// so the pages on screen change at once. Texts a page composes itself (a name, a balance,
// "V 1.6.9") are its own to refresh, which pages do each time they are shown.

#include <string_view>

namespace platform {
class Node;
}

namespace shell {

// False, nothing changed, when the language is not in the table.
bool SwitchLanguage(platform::Node& root, std::string_view language);

}  // namespace shell
