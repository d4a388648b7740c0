#pragma once
// Taps, drags, the back key and typed text, routed into the node tree.
//
// Pointer positions are canvas pixels (720 x 1280, origin at the top left, y down), which
// is what the window backend (after scaling) and the headless `tap X Y` report.
//
// Hit-testing walks the tree from the top of the paint order down: the first node that is
// active, visible, tappable, contains the point and lies inside its clip rectangle takes the
// tap. An active `modal` node that did not take the tap in its own subtree stops the search,
// so nothing below an open modal overlay can be tapped.
//
// A click is a press and a release on the same node. Once the pointer has moved more than
// kDragThreshold from where it was pressed, the movement is a drag: it goes to the pressed
// node, then to its ancestors until one takes it (a scroll panel); when an ancestor takes
// it the press is cancelled and no click follows.
//
// The back key goes first to OnBack of the nodes from the top down (a modal stops the
// search as for taps); when nobody uses it, BackKeyUp() is true during the next frame for
// pages that poll it.

#include <string>
#include <string_view>

#include "platform/geometry.h"
#include "platform/lifetime.h"

namespace platform {

class Node;

// A node pointer that knows when its node has been destroyed.
class NodeRef {
public:
    NodeRef() = default;
    explicit NodeRef(Node* n);
    Node* Get() const;  // nullptr once the node is destroyed
    explicit operator bool() const { return Get() != nullptr; }

private:
    Node* node = nullptr;
    LifeToken token;
};

// Keys a focused text input understands besides text.
enum class TextKey { Backspace = 0, Enter = 1 };

// Receives typed text while focused (implemented by text inputs).
class TextReceiver {
public:
    virtual ~TextReceiver() = default;
    virtual void OnText(std::string_view utf8) = 0;
    virtual void OnTextKey(TextKey key) = 0;
    virtual void OnFocusChanged(bool /*focused*/) {}
};

class InputRouter {
public:
    static constexpr float kDragThreshold = 12;  // canvas pixels

    explicit InputRouter(Node& worldRoot) : world(worldRoot) {}

    // ---- Pointer ------------------------------------------------------------------------
    void PointerDown(Vec2 canvas);
    void PointerMove(Vec2 canvas);
    void PointerUp(Vec2 canvas);
    // Press and release at one point; returns the node that took the tap or nullptr.
    Node* Tap(Vec2 canvas);
    Node* HitTest(Vec2 canvas) const;
    bool IsPressed() const { return static_cast<bool>(pressed); }

    // ---- Back key -----------------------------------------------------------------------
    void BackKey();  // a release of the back key (Escape)
    bool BackKeyUp() const { return backThisFrame; }
    // A release of backspace while no text input has the focus (a focused input takes the
    // key as a deletion); true during the next frame. Some dialogs treat it as the back key.
    void BackspaceKey();
    bool BackspaceKeyUp() const { return backspaceThisFrame; }

    // ---- Text ---------------------------------------------------------------------------
    // The focused node must also be a TextReceiver; focus moves away on a tap elsewhere.
    void SetFocus(Node* node);
    Node* Focused() const { return focus.Get(); }
    bool TypeText(std::string_view utf8);  // false when nothing is focused
    bool PressTextKey(TextKey key);

    // ---- Main loop ----------------------------------------------------------------------
    void BeginFrame();
    void EndFrame();

private:
    Node& world;
    NodeRef pressed;
    NodeRef dragTaker;
    Vec2 pressPoint;
    Vec2 lastPointer;
    bool dragging = false;
    NodeRef focus;
    bool backPending = false;
    bool backThisFrame = false;
    bool backspacePending = false;
    bool backspaceThisFrame = false;
};

// The node that would take a tap at a world point under `root`, or nullptr.
Node* HitTestWorld(Node& root, Vec2 world);

}  // namespace platform
