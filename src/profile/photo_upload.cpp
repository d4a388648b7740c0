// APIUtil's photo change: a picture the player chose, scaled, shown and uploaded.

#include <spdlog/spdlog.h>

#include "platform/atomic_file.h"
#include "platform/raster.h"
#include "platform/sprite.h"
#include "profile/api_util.h"
#include "shell/game_util.h"

namespace profile {

namespace {

// "get_photo.php" answers a decimal photo number; anything else is refused (it becomes
// part of a file name and of the photo id).
bool IsPhotoNumber(const std::string& text) {
    // The length test comes first, so an empty answer fails and the loop sees at most 9
    // characters. "123456789" passes, while a tenth digit, a sign, a space or a trailing line
    // break refuses the whole answer.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// True means that the chosen picture was read, decoded and handed to the upload, not that the
// server took it. The outcome of the upload goes to the log, since no completion is passed on.
bool APIUtil::LoadPhotoFromFileWithRealPath(platform::Sprite* image, const std::string& path) {
    std::string bytes, why;
    if (platform::ReadWholeFile(path, bytes, &why, kChosenPictureLimits.maxBytes) !=
        platform::ReadResult::Ok) {
        spdlog::warn("photo: the chosen picture \"{}\" cannot be read{}{}", path,
                     why.empty() ? "" : ": ", why);
        return false;
    }
    platform::Image chosen;
    // A small file can still claim a huge picture, so the byte limit of the read is not enough. At
    // 4096 x 4096 the claimed pixels are 16777216, exactly maxPixels.
    if (!DecodePhoto(bytes, kChosenPictureLimits, &chosen, &why)) {
        spdlog::warn("photo: the chosen picture \"{}\" is refused: {}", path, why);
        return false;
    }
    // Shared ownership lets the sprite and the callbacks of both requests use the one scaled
    // picture after this method has returned.
    auto picture = std::make_shared<platform::Image>(
        platform::raster::ScaleBilinear(chosen, PhotoCache::kPhotoSide, PhotoCache::kPhotoSide));
    // The picture appears at once under the provisional id "chosen", because its real id needs the
    // number the server has yet to give. SavePhoto shows it again under that id after the upload.
    if (image) photos.ShowPicture(*image, "chosen", picture);
    SaveAndUploadPhotoNow(picture, image);
    return true;
}

void APIUtil::SaveAndUploadPhotoNow(platform::ImageRef picture, platform::Sprite* image,
                                    std::function<void(bool)> done) {
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    if (!http || !picture || util.myId.empty()) {
        spdlog::info("photo: not uploaded: {}", !http ? "no web API" : "nobody is logged in");
        if (done) done(false);
        return;
    }
    HttpFields fields = {{"pid", util.myId}, {"token", util.webToken}};
    // The sprite may be gone by the time an answer arrives, so the callbacks carry a node
    // reference and look the sprite up again.
    platform::NodeRef imageRef(image);
    http->PostForm(settings.apiServerUrl + "get_photo.php", fields, life.Token(),
                   [this, picture, imageRef, done](const HttpResponse& r) {
                       if (!r.Ok() || !IsPhotoNumber(r.body)) {
                           // At most 40 characters of a refused answer are logged, so a long error
                           // page does not fill the log.
                           spdlog::info("Error during upload: no photo number ({})",
                                        r.Ok() ? "answer \"" + r.body.substr(0, 40) + "\""
                                        : r.error.empty() ? "status " + std::to_string(r.status)
                                                          : r.error);
                           if (done) done(false);
                           return;
                       }
                       SavePhoto(picture, imageRef, r.body, done);
                   });
}

void APIUtil::SavePhoto(platform::ImageRef picture, platform::NodeRef imageRef,
                        const std::string& number, std::function<void(bool)> done) {
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    // For player "77" and number "5" the photo id is "77_5" and the uploaded file is named
    // "77_5.png", while the npid field carries the bare "5".
    std::string photoId = util.myId + "_" + number;
    // The cache file is written before the upload, and the PNG bytes it returns are the ones sent.
    // If the write fails, nothing is posted.
    auto png = photos.SavePhotoToFile(*picture, photoId, true);
    if (!png || !http) {
        spdlog::info("Error during upload: the photo could not be cached");
        if (done) done(false);
        return;
    }
    HttpFields fields = {{"pid", util.myId}, {"npid", number}, {"token", util.webToken}};
    HttpFile file{"photo", photoId + ".png", "image/png", std::move(*png)};
    http->PostMultipart(
        settings.apiServerUrl + "save_photo.php", fields, std::move(file), life.Token(),
        [this, picture, imageRef, photoId, done](const HttpResponse& r) {
            if (!r.Ok()) {
                spdlog::info("Error during upload: {}",
                             r.transportOk ? "status " + std::to_string(r.status) : r.error);
                if (done) done(false);
                return;
            }
            spdlog::info("upload done: {}", photoId);
            // The player's photo is the new one only now that the server holds it, so
            // nobody is ever shown an id that cannot be fetched.
            shell::GameUtil& util = shell::GameUtil::GetInstance();
            if (util.me) util.me->photoId = photoId;
            if (auto* image = dynamic_cast<platform::Sprite*>(imageRef.Get()))
                photos.ShowPicture(*image, photoId, picture);
            if (done) done(true);
        });
}

}  // namespace profile
