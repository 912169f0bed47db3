#pragma once

#include <string>
#include <vector>

namespace kw::seed {

struct Dish {
    std::string title;
    std::vector<std::string> ingredients;  // the recipe's lines as written
    std::vector<std::string> tags;
};

// A painted picture of the dish seen from above, as SVG text: the vessel follows the kind of
// dish, the colours its ingredients. Plain shapes and gradients only, so that Qt's SVG renderer
// draws it as a browser would. The same dish gives the same picture every time.
std::string dishPicture(const Dish& dish);

// "<title-words>-<content hash>.svg": the name changes whenever the picture does, so an answer
// for a name may be cached for ever.
std::string pictureName(const std::string& title, const std::string& svg);

}  // namespace kw::seed
