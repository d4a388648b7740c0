#include "art/recipes.h"

namespace art::detail {

void AddWidgetRecipes(Recipes&) {}

}  // namespace art::detail
