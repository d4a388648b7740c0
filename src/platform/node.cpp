/*
 * Implements the scene tree: linking nodes, searching, switching activity, destroying in two
 * stages, geometry and the per-frame walks. Activity changes from SetActive and AddChild both go
 * through PropagateActive, which calls the enable and disable hooks. Destroy only marks a subtree
 * and ends its lifetimes; SweepDestroyed later runs the remaining hooks and frees the nodes. Walks
 * that call hooks on living nodes iterate over a copy of the child list, because a hook may add
 * children and reallocate the vector.
 */
#include "platform/node.h"

#include <algorithm>
#include <cassert>

namespace platform {

Node::Node(std::string n) : name(std::move(n)) {}

Node::~Node() = default;

// ---- Tree -------------------------------------------------------------------------------

Node* Node::AddChild(std::unique_ptr<Node> child) {
    assert(child && !child->parent);
    child->parent = this;
    children.push_back(std::move(child));
    Node* added = children.back().get();
    // The new parent's state is pushed down even if it is inactive, so a node moved from an active
    // parent to an inactive one gets its OnDisable here. Between two active parents `enabled`
    // suppresses a second OnEnable.
    if (!added->destroyed && added->activeSelf) added->PropagateActive(ActiveInHierarchy());
    return added;
}

std::unique_ptr<Node> Node::Detach() {
    if (!parent) return nullptr;
    auto& siblings = parent->children;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const auto& c) { return c.get() == this; });
    assert(it != siblings.end());
    // Ownership leaves the vector before the erase; otherwise erasing the slot would delete this
    // node in the middle of its own method.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent = nullptr;
    return self;
}

void Node::SetParent(Node* newParent) {
    if (newParent == parent) return;
    assert(newParent);
    // Walks from the new parent up to its root. Meeting this node on the way would mean a cycle
    // that no root owns.
    for (Node* p = newParent; p; p = p->parent)
        assert(p != this && "a node cannot move below itself");
    std::unique_ptr<Node> self = Detach();
    assert(self && "only an attached node can be moved");
    newParent->AddChild(std::move(self));
}

Node* Node::Root() {
    Node* n = this;
    while (n->parent) n = n->parent;
    return n;
}

Application* Node::App() {
    return Root()->OwningApp();
}

// ---- Finding ----------------------------------------------------------------------------

Node* Node::FindChild(std::string_view childName) const {
    for (auto& c : children)
        if (!c->destroyed && c->name == childName) return c.get();
    return nullptr;
}

Node* Node::Find(std::string_view descendantName, bool includeInactive) const {
    for (auto& c : children) {
        if (c->destroyed) continue;
        // Skips the whole branch, so an active node below an inactive one is not found either.
        if (!includeInactive && !c->activeSelf) continue;
        if (c->name == descendantName) return c.get();
        if (Node* found = c->Find(descendantName, includeInactive)) return found;
    }
    return nullptr;
}

Node* Node::FindPath(std::string_view path) const {
    const Node* n = this;
    while (n && !path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (head.empty()) continue;  // tolerate "a//b" and a leading '/'
        n = n->FindChild(head);
    }
    // An empty path or "/" never leaves this node and gives nullptr, not the node itself.
    return const_cast<Node*>(n == this ? nullptr : n);
}

std::string Node::Path() const {
    // The root contributes no name, so root > "a" > "b" gives "a/b", and a detached node gives an
    // empty string.
    if (!parent) return {};
    std::string above = parent->Path();
    return above.empty() ? name : above + "/" + name;
}

// ---- Activity ---------------------------------------------------------------------------

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent)
        if (!n->activeSelf || n->destroyed) return false;
    return true;
}

void Node::SetActive(bool active) {
    if (active == activeSelf) return;
    // A node without a parent counts as having an active one, so a root can be switched too. Under
    // an inactive parent only the flag changes, and the hooks wait until the parent becomes
    // active.
    bool parentActive = !parent || parent->ActiveInHierarchy();
    activeSelf = active;
    if (parentActive && !destroyed) PropagateActive(active);
}

// Runs OnEnable/OnDisable through the part of the subtree whose hierarchy state flipped;
// `enabled` keeps the two alternating.
void Node::PropagateActive(bool becameActive) {
    if (becameActive && !enabled) {
        enabled = true;
        OnEnable();
    }
    std::vector<Node*> snapshot;
    for (auto& c : children) snapshot.push_back(c.get());
    // Children switched off themselves keep their state. Enabling runs parent before children,
    // disabling runs children before parent.
    for (Node* c : snapshot)
        if (c->activeSelf && !c->destroyed) c->PropagateActive(becameActive);
    if (!becameActive && enabled) {
        enabled = false;
        OnDisable();
    }
}

// ---- Life -------------------------------------------------------------------------------

void Node::Destroy() {
    if (destroyed) return;
    MarkDestroyed();
}

void Node::MarkDestroyed() {
    destroyed = true;
    // Tasks tied to the lifetime stop now, while OnDisable and OnDestroy wait for the sweep.
    life.End();
    for (auto& c : children) c->MarkDestroyed();
}

void Node::RunOnDestroy() {
    // Children finish first, so a parent's OnDestroy runs while its child objects still exist.
    for (auto& c : children) c->RunOnDestroy();
    if (enabled) {
        enabled = false;
        OnDisable();
    }
    OnDestroy();
}

void Node::SweepDestroyed() {
    // OnDestroy runs while the node is still in the tree; anything it destroys in turn is
    // deleted in the next sweep.
    std::vector<Node*> doomed;
    for (auto& c : children)
        if (c->destroyed) doomed.push_back(c.get());
    for (Node* d : doomed) d->RunOnDestroy();
    // Matches against the collected list, not the `destroyed` flag: a sibling marked during the
    // hooks above has not had its own OnDestroy yet and must stay.
    std::erase_if(children, [&](const std::unique_ptr<Node>& c) {
        return std::find(doomed.begin(), doomed.end(), c.get()) != doomed.end();
    });
    for (auto& c : children) c->SweepDestroyed();
}

// ---- Geometry ---------------------------------------------------------------------------

Affine Node::LocalTransform() const {
    return Affine::Trs({position.x, position.y}, rotation, {scale.x, scale.y});
}

Affine Node::WorldTransform() const {
    Affine t = LocalTransform();
    // Each ancestor is multiplied on the left, so a point passes through the node's own transform
    // first and the root's last.
    for (const Node* p = parent; p; p = p->parent) t = p->LocalTransform() * t;
    return t;
}

Vec2 Node::WorldPosition() const {
    return WorldTransform().Apply({0, 0});
}

Vec2 Node::WorldCentre() const {
    Rect r = LocalRect();
    return WorldTransform().Apply({r.x + r.w / 2, r.y + r.h / 2});
}

Rect Node::LocalRect() const {
    // A size of 100 x 40 with pivot (0.5, 0.5) gives {-50, -20, 100, 40}; with pivot (0, 0) the
    // rectangle starts at the origin.
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

bool Node::ContainsWorldPoint(Vec2 world) const {
    Affine inverse;
    // A transform that cannot be inverted contains no point.
    if (!WorldTransform().Invert(inverse)) return false;
    return LocalRect().Contains(inverse.Apply(world));
}

// ---- Main loop --------------------------------------------------------------------------

void Node::RunUpdate(float dt) {
    if (!activeSelf || destroyed) return;
    if (!started) {
        started = true;
        Start();
        // Start may have switched the node off or destroyed it, in which case the first Update
        // must not run.
        if (!activeSelf || destroyed) return;
    }
    Update(dt);
    std::vector<Node*> snapshot;
    for (auto& c : children) snapshot.push_back(c.get());
    for (Node* c : snapshot) {
        // Checked before each child, since an earlier child's update can deactivate or destroy
        // this node.
        if (!activeSelf || destroyed) return;
        c->RunUpdate(dt);
    }
}

void Node::RunFixedUpdate() {
    if (!activeSelf || destroyed) return;
    FixedUpdate();
    std::vector<Node*> snapshot;
    for (auto& c : children) snapshot.push_back(c.get());
    for (Node* c : snapshot) {
        if (!activeSelf || destroyed) return;
        c->RunFixedUpdate();
    }
}

std::vector<Node*> Node::PaintOrder() const {
    std::vector<Node*> order;
    for (auto& c : children) order.push_back(c.get());
    // Depths 1, 0, 1 give the second child, then the first, then the third. Inactive and destroyed
    // children are included.
    std::stable_sort(order.begin(), order.end(),
                     [](Node* a, Node* b) { return a->depth < b->depth; });
    return order;
}

}  // namespace platform
