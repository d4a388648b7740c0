#include "art/recipes.h"

namespace art::detail {

void AddEffectRecipes(Recipes&) {}

}  // namespace art::detail
