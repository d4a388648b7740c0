#pragma once
// DontDestroy: the persistence marker for objects that must survive scene loads. The
// first object marked in a run is kept across every later load; a later object marked
// while one is kept (the same object of a scene loaded again) is destroyed at once, so
// loading a scene twice never duplicates what survived the first load.

namespace platform {
class Node;
}

namespace shell {

class DontDestroy {
public:
    // Marks node to survive scene loads and returns true, or destroys it and returns
    // false when a marked object already exists.
    static bool Apply(platform::Node& node);
    static bool Created() { return created; }
    static void ResetForTest() { created = false; }

private:
    static inline bool created = false;
};

}  // namespace shell
