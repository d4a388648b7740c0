#pragma once
// Player photos in images. The web client installs the loader at start-up (the photo
// cache, else a download); without one (local play, tests of the lower layers) an image
// keeps its default picture.
//
// A cached or downloaded photo is a sprite of its own, named PhotoSpriteName(id), so an
// image "already showing that id" is one whose sprite has that name, and no photo id can
// replace a sprite of the game's own art.

#include <functional>
#include <string>
#include <string_view>

namespace platform {
class Sprite;
}

namespace shell {

// Shows photoId in the image once it is there; an empty id: the image waits for no photo
// any more (it shows a default picture now).
using PhotoLoader = std::function<void(platform::Sprite& image, const std::string& photoId)>;

std::string PhotoSpriteName(std::string_view photoId);  // "photo:" + id
void SetPhotoLoader(PhotoLoader loader);                // empty: no loader
bool HasPhotoLoader();

// The rule for showing a photo: an empty id needs nothing, nor an image already showing
// it; the default id "avatar_red" shows defaultSprite; any other id goes to the loader,
// the image showing defaultSprite meanwhile when it showed another photo.
void ShowPlayerPhoto(platform::Sprite& image, const std::string& photoId,
                     const std::string& defaultSprite);

}  // namespace shell
