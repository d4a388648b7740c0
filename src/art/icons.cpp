#include "art/recipes.h"

namespace art::detail {

void AddIconRecipes(Recipes&) {}

}  // namespace art::detail
