#pragma once
// The retained scene tree: named nodes with a local transform, activity, colour and
// opacity, depth and size. Pages, dialogs, widgets and controllers are Nodes.
//
// Rules that hold for every node:
// - Main thread only.
// - A parent owns its children. Destroy() ends the node's Lifetime at once (its tasks and
//   tweens stop) and marks the subtree; the main loop deletes marked nodes at the end of
//   the frame, so pointers held during a frame stay valid and destroying from inside a
//   callback is safe. Find functions skip destroyed nodes.
// - Depth orders siblings: a higher depth paints above and is hit first; equal depths keep
//   sibling order. A subtree paints together, right after its parent.
// - The node's rectangle is `size` around `pivot` (0.5, 0.5 = centred on its position).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/lifetime.h"

namespace platform {

class Application;
class DrawList;
struct DrawContext;

class Node {
public:
    explicit Node(std::string name = {});
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- Plain state (read and write freely) --------------------------------------------
    std::string name;
    Vec3 position;  // local, relative to the parent's origin
    Vec3 scale{1, 1, 1};
    float rotation = 0;      // degrees, counter-clockwise about the axis facing the viewer
    Vec2 size;               // local width and height
    Vec2 pivot{0.5f, 0.5f};  // where `position` sits inside the rectangle
    Color color;             // the node's own tint; only drawing widgets use it
    float opacity = 1;       // multiplies into the whole subtree
    int depth = 0;
    bool visible = true;       // false: neither drawn nor hit, children included
    bool tappable = false;     // takes taps (buttons, inputs, sliders, link labels)
    bool modal = false;        // while active, taps outside its subtree reach nothing below it
    bool dontDestroy = false;  // survives scene loads (see SceneManager)

    // ---- Tree ---------------------------------------------------------------------------
    Node* Parent() const { return parent; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children; }
    Node* AddChild(std::unique_ptr<Node> child);
    template <class T = Node, class... Args>
    T* Add(std::string childName, Args&&... args) {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        child->name = std::move(childName);
        return static_cast<T*>(AddChild(std::move(child)));
    }
    std::unique_ptr<Node> Detach();   // from the parent; nullptr when it has none
    void SetParent(Node* newParent);  // moves the node, keeping its local transform
    Node* Root();

    // ---- Finding ------------------------------------------------------------------------
    Node* FindChild(std::string_view childName) const;  // direct children only
    // Depth-first search of the subtree below this node (not the node itself).
    Node* Find(std::string_view descendantName, bool includeInactive = true) const;
    // "a/b/c": child a, its child b, its child c.
    Node* FindPath(std::string_view path) const;
    template <class T>
    T* FindAs(std::string_view descendantName) const {
        return dynamic_cast<T*>(Find(descendantName));
    }
    std::string Path() const;  // names from the root's child down, joined by '/'

    // ---- Activity -----------------------------------------------------------------------
    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const;
    // OnEnable runs whenever the node becomes active in its tree (also when it is added
    // active under an active parent), OnDisable when it stops being so, and before
    // OnDestroy; the two always alternate, starting with OnEnable.
    void SetActive(bool active);

    // ---- Life ---------------------------------------------------------------------------
    void Destroy();  // see the rules above
    bool IsDestroyed() const { return destroyed; }
    Lifetime& Life() { return life; }
    // The application of the tree this node is in, or nullptr while it is detached.
    Application* App();

    // ---- Geometry -----------------------------------------------------------------------
    Affine LocalTransform() const;
    Affine WorldTransform() const;
    Vec2 WorldPosition() const;
    Vec2 WorldCentre() const;  // the centre of the rectangle (what `tap NAME` taps)
    Rect LocalRect() const;    // size around pivot, in local space
    // Whether a world point lies inside the node's rectangle.
    bool ContainsWorldPoint(Vec2 world) const;

    // ---- Hooks for subclasses -----------------------------------------------------------
    virtual void Start() {}               // once, before the first Update while active
    virtual void Update(float /*dt*/) {}  // every frame while active
    virtual void FixedUpdate() {}         // every fixed step (0.02 s) while active
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}  // when the node is deleted at the frame's end
    // Input, delivered by InputRouter to the node the tap hit.
    virtual void OnPointerDown(Vec2 /*world*/) {}
    virtual void OnPointerUp(Vec2 /*world*/, bool /*inside*/) {}
    virtual void OnClick(Vec2 /*world*/) {}
    // A drag of the pressed pointer; return false to offer it to the parent.
    virtual bool OnDrag(Vec2 /*world*/, Vec2 /*delta*/) { return false; }
    // The back key; return true when the node used it (searched from the top of the tree).
    virtual bool OnBack() { return false; }
    // Drawing: append this node's own items (children are visited by the caller).
    virtual void Draw(DrawList& /*list*/, const DrawContext& /*context*/) const {}
    // Clipping: a node returning true clips its children to its rectangle.
    virtual bool ClipsChildren() const { return false; }

    // ---- Main loop (called by Application) ----------------------------------------------
    void RunUpdate(float dt);
    void RunFixedUpdate();
    void SweepDestroyed();  // deletes destroyed descendants
    bool Started() const { return started; }

    // Children in paint order (stable by depth).
    std::vector<Node*> PaintOrder() const;

protected:
    virtual Application* OwningApp() { return nullptr; }  // the root overrides this

private:
    void PropagateActive(bool becameActive);
    void MarkDestroyed();
    void RunOnDestroy();

    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    Lifetime life;
    bool activeSelf = true;
    bool started = false;
    bool enabled = false;  // OnEnable ran last (not OnDisable)
    bool destroyed = false;
};

}  // namespace platform
