/*
 * Animates node fields and plain values over time. Each creating method passes Add a begin step;
 * once the delay has passed, Advance calls it a single time to read the start value and get the
 * apply function, which then runs on each advance. Cancelling only marks an entry as finished, and
 * Sweep frees what is no longer live. A Tween handle holds an id rather than a pointer, so
 * configuring a tween that has ended does nothing. Update works on raw entry pointers, so Sweep
 * must not run inside it.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/node.h"

namespace platform {

namespace {

// Elapsed times are sums of floating-point frame lengths; this close to a cycle's end counts
// as reaching it, so a 0.5 s tween ends in frame 30 at 60 Hz and not in frame 31.
constexpr double kTimeEpsilon = 1e-9;

// t is not clamped: a value outside 0 to 1 carries the result past a or b.
float Lerp(float a, float b, double t) {
    return static_cast<float>(a + (b - a) * t);
}
Vec3 Lerp(Vec3 a, Vec3 b, double t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}
Color Lerp(Color a, Color b, double t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// The begin step of a tween of one field of a node (`field` returns a reference to it):
// reads the start value when the tween starts, then sets the field between it and `to`.
template <typename Field, typename T>
std::function<std::function<void(double)>()> FieldTo(Node* n, Field field, T to) {
    // Two stages, so a delayed tween starts from the field's value at that moment, not from the
    // one at creation.
    return [n, field, to] {
        T from = field(*n);
        return std::function<void(double)>(
            [n, field, from, to](double t) { field(*n) = Lerp(from, to, t); });
    };
}

}  // namespace

// ---- Configuring ------------------------------------------------------------------------

Tween& Tween::SetEase(Ease ease) {
    if (auto* e = manager->Find(id)) e->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(double seconds) {
    if (auto* e = manager->Find(id)) e->delay = std::max(0.0, seconds);
    return *this;
}

Tween& Tween::SetLoops(int cycles, LoopType type) {
    assert(cycles == -1 || cycles >= 1);
    if (auto* e = manager->Find(id)) {
        e->cycles = cycles;
        e->loopType = type;
    }
    return *this;
}

Tween& Tween::SetId(std::string groupId) {
    if (auto* e = manager->Find(id)) e->group = std::move(groupId);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> done) {
    if (auto* e = manager->Find(id)) e->done = std::move(done);
    return *this;
}

// ---- Creating ---------------------------------------------------------------------------

Tween TweenManager::Add(const Lifetime& owner, const Node* node, double duration,
                        std::function<Apply()> begin) {
    auto e = std::make_unique<Entry>();
    e->id = nextId++;
    e->owner = owner.Token();
    e->node = node;
    e->begin = std::move(begin);
    e->duration = std::max(0.0, duration);
    // Update skips tweens born in the current frame, so a new one first advances in a later frame,
    // whatever point of the frame created it.
    e->bornFrame = currentFrame;
    byId[e->id] = e.get();
    entries.push_back(std::move(e));
    return {*this, entries.back()->id};
}

Tween TweenManager::Move(Node& node, Vec3 to, double duration) {
    return Add(node.Life(), &node, duration,
               FieldTo(
                   &node, [](Node& n) -> Vec3& { return n.position; }, to));
}

Tween TweenManager::MoveX(Node& node, float x, double duration) {
    return Add(node.Life(), &node, duration,
               FieldTo(
                   &node, [](Node& n) -> float& { return n.position.x; }, x));
}

Tween TweenManager::MoveY(Node& node, float y, double duration) {
    return Add(node.Life(), &node, duration,
               FieldTo(
                   &node, [](Node& n) -> float& { return n.position.y; }, y));
}

Tween TweenManager::Scale(Node& node, Vec3 to, double duration) {
    return Add(node.Life(), &node, duration,
               FieldTo(
                   &node, [](Node& n) -> Vec3& { return n.scale; }, to));
}

Tween TweenManager::Rotate(Node& node, float degrees, double duration) {
    return Add(node.Life(), &node, duration,
               FieldTo(
                   &node, [](Node& n) -> float& { return n.rotation; }, degrees));
}

Tween TweenManager::RotateBy(Node& node, float deltaDegrees, double duration) {
    Node* n = &node;
    return Add(node.Life(), n, duration, [n, deltaDegrees] {
        // The turn counts from the rotation at the start: if the node went from 0 to 30 during the
        // delay, RotateBy 90 ends at 120.
        float from = n->rotation;
        return Apply([n, from, deltaDegrees](double t) {
            n->rotation = Lerp(from, from + deltaDegrees, t);
        });
    });
}

Tween TweenManager::Fade(Node& node, float opacity, double duration) {
    return Add(node.Life(), &node, duration,
               FieldTo(
                   &node, [](Node& n) -> float& { return n.opacity; }, opacity));
}

Tween TweenManager::Tint(Node& node, Color to, double duration) {
    return Add(node.Life(), &node, duration,
               FieldTo(
                   &node, [](Node& n) -> Color& { return n.color; }, to));
}

Tween TweenManager::Value(const Lifetime& owner, float from, float to, double duration,
                          std::function<void(float)> apply) {
    assert(apply);
    // CancelAll and IsTweening compare nodes, so with null here they pass this tween over; it can
    // be cancelled by id or group.
    return Add(owner, nullptr, duration, [from, to, apply = std::move(apply)] {
        return Apply([from, to, apply](double t) { apply(Lerp(from, to, t)); });
    });
}

// ---- Stopping ---------------------------------------------------------------------------

TweenManager::Entry* TweenManager::Find(std::uint64_t tweenId) const {
    auto it = byId.find(tweenId);
    return it == byId.end() || !it->second->Live() ? nullptr : it->second;
}

void TweenManager::Cancel(std::uint64_t tweenId) {
    // Marked, not erased, as a callback may cancel while Update is walking its list. The field
    // keeps its last value and done is not called.
    if (Entry* e = Find(tweenId)) e->finished = true;
}

void TweenManager::CancelGroup(const std::string& groupId) {
    for (auto& e : entries)
        if (e->group == groupId) e->finished = true;
}

void TweenManager::CancelAll(Node& node) {
    for (auto& e : entries)
        if (e->node == &node) e->finished = true;
}

bool TweenManager::IsRunning(std::uint64_t tweenId) const {
    return Find(tweenId) != nullptr;
}

bool TweenManager::IsTweening(const Node& node) const {
    return std::any_of(entries.begin(), entries.end(),
                       [&](auto& e) { return e->node == &node && e->Live(); });
}

std::size_t TweenManager::Count() const {
    return std::count_if(entries.begin(), entries.end(), [](auto& e) { return e->Live(); });
}

// ---- Main loop --------------------------------------------------------------------------

void TweenManager::Update(double dt) {
    // A snapshot, because callbacks may add tweens and grow entries; the Entry objects themselves
    // stay put on the heap. Live is asked again before each step, since one tween's callback may
    // have ended another.
    std::vector<Entry*> running;
    for (auto& e : entries)
        if (e->Live() && e->bornFrame < currentFrame) running.push_back(e.get());
    for (Entry* e : running)
        if (e->Live()) Advance(*e, dt);
}

void TweenManager::Advance(Entry& e, double dt) {
    e.elapsed += dt;
    if (e.elapsed + kTimeEpsilon < e.delay) return;
    if (!e.started) {
        e.started = true;
        e.apply = e.begin();
    }
    double played = std::max(0.0, e.elapsed - e.delay);
    // Whole cycles finished: 1.2 s into 0.5 s cycles gives 2. With no duration it is infinite, so
    // a finite count is over at once.
    double cycle = e.duration > 0 ? std::floor(played / e.duration + kTimeEpsilon) : HUGE_VAL;
    bool over = e.cycles != -1 && cycle >= e.cycles;
    if (e.cycles == -1 && e.duration <= 0) over = true;  // nothing to repeat
    double progress;
    if (over) {
        // PingPong with an even count comes back: 2 cycles end at 0, 3 at 1.
        bool backwards = e.loopType == LoopType::PingPong && e.cycles % 2 == 0;
        progress = backwards ? 0 : 1;
    } else {
        // 0.7 s into 0.5 s cycles is cycle 1 at 0.4; PingPong plays odd cycles backwards, giving
        // 0.6.
        progress = (played - cycle * e.duration) / e.duration;
        if (e.loopType == LoopType::PingPong && static_cast<long long>(cycle) % 2 == 1)
            progress = 1 - progress;
    }
    e.apply(Evaluate(e.ease, progress));
    // apply can run caller code that cancels this tween; then done must not run.
    if (!over || !e.Live()) return;
    e.finished = true;
    if (e.done) {
        // finished is set first, so IsRunning is already false inside done.
        auto done = std::move(e.done);
        done();
    }
}

void TweenManager::Sweep() {
    // Ids go first: byId holds raw pointers to the objects that the erase below frees.
    for (auto& e : entries)
        if (!e->Live()) byId.erase(e->id);
    std::erase_if(entries, [](auto& e) { return !e->Live(); });
}

}  // namespace platform
