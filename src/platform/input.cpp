/*
 * Turns canvas pointer positions, key releases and typed text into calls on nodes of one tree. A
 * press hit-tests the tree and keeps the node as a NodeRef; moves are offered from that node up
 * its parents, and the release decides whether a click follows. Back and backspace releases wait
 * as pending until BeginFrame turns them into flags that EndFrame clears, so the two calls must
 * bracket the code that polls them.
 */
#include "platform/input.h"

#include "platform/node.h"

namespace platform {

NodeRef::NodeRef(Node* n) : node(n), token(n ? n->Life().Token() : LifeToken{}) {}

Node* NodeRef::Get() const {
    return node && token.Alive() ? node : nullptr;
}

// ---- Hit-testing ------------------------------------------------------------------------

namespace {

enum class Hit { None, Taken, Blocked };

// Transforms all four corners, so a rotated rectangle yields its enclosing upright box: a 10 x 10
// square turned by 45 degrees gives one about 14.1 wide. Clipping by a rotated node is therefore
// looser than its real outline.
Rect WorldBoundsOf(const Node& n, const Affine& world) {
    Rect r = n.LocalRect();
    Vec2 a = world.Apply({r.x, r.y}), b = world.Apply({r.x + r.w, r.y + r.h});
    Vec2 c = world.Apply({r.x, r.y + r.h}), d = world.Apply({r.x + r.w, r.y});
    float x0 = std::min({a.x, b.x, c.x, d.x}), x1 = std::max({a.x, b.x, c.x, d.x});
    float y0 = std::min({a.y, b.y, c.y, d.y}), y1 = std::max({a.y, b.y, c.y, d.y});
    return {x0, y0, x1 - x0, y1 - y0};
}

// Searches n's subtree from the top of the paint order down.
Hit Search(Node& n, const Affine& parentWorld, Rect clip, Vec2 p, Node*& out) {
    if (!n.ActiveSelf() || !n.visible || n.IsDestroyed()) return Hit::None;
    Affine world = parentWorld * n.LocalTransform();
    // Narrows the clip for the children only; the node itself is tested against the clip it was
    // given.
    Rect childClip = n.ClipsChildren() ? clip.Intersect(WorldBoundsOf(n, world)) : clip;
    auto order = n.PaintOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Hit h = Search(**it, world, childClip, p, out);
        // Blocked ends the search as Taken does but leaves out null, so the caller sees no hit.
        if (h != Hit::None) return h;
    }
    if (n.tappable && clip.Contains(p)) {
        Affine inverse;
        // Testing in local space keeps rotated and scaled nodes exact; a transform without an
        // inverse cannot be hit.
        if (world.Invert(inverse) && n.LocalRect().Contains(inverse.Apply(p))) {
            out = &n;
            return Hit::Taken;
        }
    }
    return n.modal ? Hit::Blocked : Hit::None;
}

// The back key from the top down; true when a node used it or a modal stopped it.
bool OfferBack(Node& n) {
    if (!n.ActiveSelf() || !n.visible || n.IsDestroyed()) return false;
    auto order = n.PaintOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (OfferBack(**it)) return true;
    // OnBack runs before the modal test, so a modal can act on the key as well as stop it.
    return n.OnBack() || n.modal;
}

}  // namespace

Node* HitTestWorld(Node& root, Vec2 world) {
    Node* out = nullptr;
    // Lets root be any subtree: the ancestors' transform counts, but their visibility and clips
    // are not checked.
    Affine above = root.Parent() ? root.Parent()->WorldTransform() : Affine{};
    Search(root, above, Rect::Canvas(), world, out);
    return out;
}

Node* InputRouter::HitTest(Vec2 canvas) const {
    return HitTestWorld(world, CanvasToWorld(canvas));
}

// ---- Pointer ----------------------------------------------------------------------------

void InputRouter::PointerDown(Vec2 canvas) {
    Node* hit = HitTest(canvas);
    if (Node* f = focus.Get(); f && f != hit) SetFocus(nullptr);
    pressed = NodeRef(hit);
    dragTaker = NodeRef();
    pressPoint = lastPointer = canvas;
    dragging = false;
    if (hit) hit->OnPointerDown(CanvasToWorld(canvas));
}

void InputRouter::PointerMove(Vec2 canvas) {
    if (!dragging) {
        Vec2 d = canvas - pressPoint;
        // Compares squares to avoid a root: (9, 7) gives 130, within 144, and is ignored; (9, 8)
        // gives 145 and starts the drag. lastPointer stays at the press point until then.
        if (d.x * d.x + d.y * d.y <= kDragThreshold * kDragThreshold) return;
        dragging = true;  // the first drag carries the whole movement since the press
    }
    Vec2 w = CanvasToWorld(canvas);
    Vec2 delta = w - CanvasToWorld(lastPointer);
    lastPointer = canvas;
    // Once a node has taken the drag it gets every later move, whatever its OnDrag returns.
    if (Node* taker = dragTaker.Get()) {
        taker->OnDrag(w, delta);
        return;
    }
    Node* p = pressed.Get();
    for (Node* n = p; n; n = n->Parent()) {
        if (!n->OnDrag(w, delta)) continue;
        if (n != p) {
            // An ancestor (a scroll panel) took the drag: the press becomes a drag.
            p->OnPointerUp(w, false);
            pressed = NodeRef();
        }
        // If the pressed node itself took the drag, pressed is kept, so a release over it still
        // clicks.
        dragTaker = NodeRef(n);
        return;
    }
}

void InputRouter::PointerUp(Vec2 canvas) {
    Vec2 w = CanvasToWorld(canvas);
    Node* p = pressed.Get();
    pressed = NodeRef();
    dragTaker = NodeRef();
    if (!p) return;
    // Tested before OnPointerUp, whose handler may move or remove nodes.
    bool inside = HitTest(canvas) == p;
    p->OnPointerUp(w, inside);
    if (inside && !p->IsDestroyed()) p->OnClick(w);
}

Node* InputRouter::Tap(Vec2 canvas) {
    Node* hit = HitTest(canvas);
    PointerDown(canvas);
    PointerUp(canvas);
    return hit;
}

// ---- Back key ---------------------------------------------------------------------------

void InputRouter::BackKey() {
    if (!OfferBack(world)) backPending = true;
}

void InputRouter::BackspaceKey() {
    Node* f = focus.Get();
    // A focused input on an inactive branch does not hold the key back.
    if (f && dynamic_cast<TextReceiver*>(f) && f->ActiveInHierarchy()) return;
    backspacePending = true;
}

// ---- Text -------------------------------------------------------------------------------

void InputRouter::SetFocus(Node* node) {
    Node* old = focus.Get();
    if (old == node) return;
    // The old receiver is told while it is still the focus, the new one after it has been stored,
    // so Focused() returns the node being notified in both calls.
    if (auto* r = dynamic_cast<TextReceiver*>(old)) r->OnFocusChanged(false);
    auto* receiver = dynamic_cast<TextReceiver*>(node);
    focus = NodeRef(receiver ? node : nullptr);
    if (receiver) receiver->OnFocusChanged(true);
}

bool InputRouter::TypeText(std::string_view utf8) {
    auto* r = dynamic_cast<TextReceiver*>(focus.Get());
    if (!r || !focus.Get()->ActiveInHierarchy()) return false;
    r->OnText(utf8);
    return true;
}

bool InputRouter::PressTextKey(TextKey key) {
    auto* r = dynamic_cast<TextReceiver*>(focus.Get());
    if (!r || !focus.Get()->ActiveInHierarchy()) return false;
    r->OnTextKey(key);
    return true;
}

// ---- Main loop --------------------------------------------------------------------------

void InputRouter::BeginFrame() {
    // Several releases before a frame merge into one flag, and one that arrives during the frame
    // waits for the next.
    backThisFrame = backPending;
    backPending = false;
    backspaceThisFrame = backspacePending;
    backspacePending = false;
}

void InputRouter::EndFrame() {
    backThisFrame = false;
    backspaceThisFrame = false;
}

}  // namespace platform
