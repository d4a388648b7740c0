// The names of the code-drawn sprite catalogue, in a file of its own: the art header and
// the widget headers both define a text-alignment type.

#include <string>
#include <vector>

#include "art/art.h"

namespace match::test {

std::vector<std::string> CatalogueNames() {
    std::vector<std::string> names;
    for (const art::SpriteSpec& sprite : art::SpriteSpecs()) names.push_back(sprite.name);
    return names;
}

}  // namespace match::test
