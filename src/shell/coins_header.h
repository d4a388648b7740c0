#pragma once
// The top row of the online-play pages (the game selection and the zone list): the back
// button (btnBack), the saved balance on its bar (imgCoinsBar, imgCoin, lblCoins) and the
// free-coins button (btnFreeCoins), with what both pages do with them.

#include <functional>

#include "platform/input.h"
#include "platform/label.h"

namespace shell {

class DialogLoading;
class ToastMessageController;

// Builds the row on the page; the buttons call back and freeCoins (sound first). Returns
// the balance label.
platform::Label* AddCoinsHeader(platform::Node& page, std::function<void()> back,
                                std::function<void()> freeCoins);
// Shows the saved balance in the label.
void ShowSavedCoins(platform::Label& lblCoins);
// The free-coins dialog when the scene has one, else the "coming_soon" toast.
void OpenFreeCoins(const platform::NodeRef& dialogFreeCoins, ToastMessageController* toast);
// The back key on such a page, once a frame: nothing while the free-coins dialog is open
// (it takes the key), a busy indicator is closed first, else the click sound and back
// 0.1 s later (a task of the page).
void HandleHeaderBackKey(platform::Node& page, const platform::NodeRef& dialogFreeCoins,
                         DialogLoading* dialogLoading, std::function<void()> back);

}  // namespace shell
