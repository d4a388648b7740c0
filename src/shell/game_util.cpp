/*
 * Creates the shared GameUtil on first use and joins its parts. Until SeedRandom is called, the
 * random source runs on seed 0.
 */
#include "shell/game_util.h"

namespace shell {

namespace {

std::unique_ptr<GameUtil>& Instance() {
    static std::unique_ptr<GameUtil> instance;
    return instance;
}

}  // namespace

GameUtil::GameUtil() : random(std::make_unique<rules::SeededIntSource>(0)) {}

GameUtil& GameUtil::GetInstance() {
    auto& instance = Instance();
    if (!instance) {
        instance.reset(new GameUtil());
        // Init runs after the pointer is stored, so a GetInstance call made during Init would find
        // this object instead of building another.
        instance->Init();
    }
    return *instance;
}

void GameUtil::ResetInstance() {
    Instance().reset();
}

void GameUtil::Init() {
    isOnline = true;
    isLoggedIn = false;
    betRatio = 1;
    ClassifyTheScreen();
}

void GameUtil::SeedRandom(std::uint64_t seed) {
    // This replaces the source object, so a reference taken earlier from Random() must not be
    // kept.
    random = std::make_unique<rules::SeededIntSource>(seed);
}

std::string GameUtil::SupportEmailLink() const {
    return BuildSupportEmailLink(myNickName, GetMySavedId());
}

void GameUtil::SendEmail() const {
    OpenURL(SupportEmailLink());
}

}  // namespace shell
