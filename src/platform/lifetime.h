#pragma once
// Ownership tokens for deferred work. Every delayed task, sequence, tween and listener is
// bound to a Lifetime (a node's or a service's); when the Lifetime ends the work it owns is
// dropped without running, so a late callback never touches a destroyed object.

#include <cstdint>
#include <memory>

namespace platform {

// A weak view of a Lifetime, held by the work it owns.
class LifeToken {
public:
    LifeToken() = default;
    bool Alive() const { return !alive.expired(); }
    std::uint64_t Id() const { return id; }

private:
    friend class Lifetime;
    LifeToken(std::weak_ptr<const char> a, std::uint64_t i) : alive(std::move(a)), id(i) {}
    std::weak_ptr<const char> alive;
    std::uint64_t id = 0;
};

class Lifetime {
public:
    Lifetime();
    ~Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    LifeToken Token() const { return {alive, id}; }
    bool Alive() const { return alive != nullptr; }
    std::uint64_t Id() const { return id; }
    void End() { alive.reset(); }  // drops everything this lifetime owns; cannot be undone

private:
    std::shared_ptr<const char> alive;
    std::uint64_t id;
};

}  // namespace platform
