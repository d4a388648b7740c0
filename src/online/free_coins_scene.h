#pragma once
// The free-coin dialogs of the main-menu scene and the routing of the server's "afc"
// answers to them (added with the connection, which carries their requests).

namespace platform {
class Node;
}

namespace online {

class ConnectionController;

// Adds DialogFreeCoins, DialogWatchRewardedVideo and the bankrupt notice, wires the main
// menu's, the zone pages' and the coins-not-enough dialog's buttons to them, and routes
// "afc" answers: a free match's ("gt" "ads") to the coins-not-enough dialog while it waits
// for one, the others to the free-coins dialog when it is on screen, else to the offer
// dialog when it is. A request of the free-coins dialog's own kinds ("rwf", "bkr", "fbl")
// that goes out while it is closed (after a reconnection, say) opens it 0.1 s later, and
// its answer waits for the end of that entrance. An answer that pays while none of them is
// on screen still sets the balance the server reports.
void AddFreeCoinsNodes(platform::Node& root, ConnectionController& controller);

}  // namespace online
