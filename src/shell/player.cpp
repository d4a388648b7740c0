/*
 * Fills a player's identity; the side is red exactly when its index is 0, and records and coins
 * keep their zero defaults.
 */
#include "shell/player.h"

namespace shell {

Player::Player(int index_, std::string id_, std::string nickname_, std::string photoId_,
               std::int32_t version_, std::string gender_)
    : index(index_),
      isRed(index_ == 0),
      id(std::move(id_)),
      nickname(std::move(nickname_)),
      photoId(std::move(photoId_)),
      gender(std::move(gender_)),
      version(version_) {}

}  // namespace shell
