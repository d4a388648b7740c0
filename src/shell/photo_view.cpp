#include "shell/photo_view.h"

#include "platform/sprite.h"
#include "shell/game_util_session.h"

namespace shell {

namespace {

PhotoLoader& Loader() {
    static PhotoLoader loader;
    return loader;
}

}  // namespace

std::string PhotoSpriteName(std::string_view photoId) {
    return "photo:" + std::string(photoId);
}

void SetPhotoLoader(PhotoLoader loader) {
    Loader() = std::move(loader);
}

bool HasPhotoLoader() {
    return static_cast<bool>(Loader());
}

void ShowPlayerPhoto(platform::Sprite& image, const std::string& photoId,
                     const std::string& defaultSprite) {
    if (photoId.empty()) return;
    if (photoId == GameSession::DEFAULT_PHOTO) {
        image.SetSprite(defaultSprite);
        if (PhotoLoader& loader = Loader()) loader(image, "");  // it waits for no photo now
        return;
    }
    std::string shown = PhotoSpriteName(photoId);
    if (image.spriteName == shown) return;
    // Another player's photo never stays while this one loads, nor when it fails to.
    if (image.spriteName.rfind(PhotoSpriteName(""), 0) == 0) image.SetSprite(defaultSprite);
    if (PhotoLoader& loader = Loader()) loader(image, photoId);
}

}  // namespace shell
