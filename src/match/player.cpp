/*
 * Builds a match side from its identity, moving the strings in; isRed, coins and records keep
 * their defaults.
 */
#include "match/player.h"

#include <utility>

namespace match {

Player::Player(int index_, std::string id_, std::string nickname_, std::string photoId_,
               int version_, std::string gender_)
    : index(index_),
      id(std::move(id_)),
      nickname(std::move(nickname_)),
      photoId(std::move(photoId_)),
      gender(std::move(gender_)),
      version(version_) {}

}  // namespace match
