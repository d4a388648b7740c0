#pragma once
// Tweens: move, scale, rotate and fade a node (or drive any value) over time.
//
//   app.Tweens().MoveY(dialog, 0, 0.5).SetEase(Ease::OutBack).SetId("ShowDialogNowZ")
//       .OnComplete([&] { isActive = true; });
//
// Rules:
// - A tween belongs to its node: when the node is destroyed the tween stops without
//   completing. Value tweens belong to the Lifetime given.
// - A tween created during frame N first moves in frame N + 1; its start value is read
//   when its delay is over (so a tween queued behind another starts where that one ended).
// - Loops: SetLoops(n) plays n cycles in total (-1: without end). Restart jumps back to
//   the start value for each cycle; PingPong plays every second cycle backwards.
//   OnComplete runs once, after the last cycle; an endless tween never completes.
// - Stopping (Cancel, CancelGroup, CancelAll) leaves the value where it is and does not
//   run OnComplete. Safe from inside any callback.
// - Configure a tween right after creating it (the setters find it by id; on a tween that
//   has already ended they do nothing).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/easing.h"
#include "platform/geometry.h"
#include "platform/lifetime.h"

namespace platform {

class Node;
class TweenManager;

enum class LoopType { Restart = 0, PingPong = 1 };

class Tween {
public:
    Tween& SetEase(Ease ease);
    Tween& SetDelay(double seconds);
    Tween& SetLoops(int cycles, LoopType type = LoopType::Restart);
    Tween& SetId(std::string groupId);
    Tween& OnComplete(std::function<void()> done);
    std::uint64_t Id() const { return id; }

private:
    friend class TweenManager;
    Tween(TweenManager& m, std::uint64_t i) : manager(&m), id(i) {}
    TweenManager* manager;
    std::uint64_t id;
};

class TweenManager {
public:
    // ---- Node tweens (local values; `duration` in seconds) -------------------------------
    Tween Move(Node& node, Vec3 to, double duration);
    Tween MoveX(Node& node, float x, double duration);
    Tween MoveY(Node& node, float y, double duration);
    Tween Scale(Node& node, Vec3 to, double duration);
    Tween Rotate(Node& node, float degrees, double duration);         // to an angle
    Tween RotateBy(Node& node, float deltaDegrees, double duration);  // by an angle
    Tween Fade(Node& node, float opacity, double duration);
    Tween Tint(Node& node, Color to, double duration);
    // ---- Any value ----------------------------------------------------------------------
    Tween Value(const Lifetime& owner, float from, float to, double duration,
                std::function<void(float)> apply);

    // ---- Stopping -----------------------------------------------------------------------
    void Cancel(std::uint64_t tweenId);
    void CancelGroup(const std::string& groupId);
    void CancelAll(Node& node);
    bool IsRunning(std::uint64_t tweenId) const;
    bool IsTweening(const Node& node) const;
    std::size_t Count() const;  // live tweens

    // ---- Main loop ----------------------------------------------------------------------
    void BeginFrame(std::uint64_t frame) { currentFrame = frame; }
    void Update(double dt);
    void Sweep();

private:
    friend class Tween;
    using Apply = std::function<void(double eased)>;
    struct Entry {
        std::uint64_t id;
        LifeToken owner;
        const Node* node;              // nullptr for value tweens
        std::function<Apply()> begin;  // reads the start value, returns the setter
        Apply apply;
        double duration;
        double delay = 0;
        double elapsed = 0;
        int cycles = 1;
        LoopType loopType = LoopType::Restart;
        Ease ease = Ease::Linear;
        std::string group;
        std::function<void()> done;
        std::uint64_t bornFrame;
        bool started = false;
        bool finished = false;
        bool Live() const { return !finished && owner.Alive(); }
    };
    Tween Add(const Lifetime& owner, const Node* node, double duration,
              std::function<Apply()> begin);
    Entry* Find(std::uint64_t tweenId) const;
    void Advance(Entry& e, double dt);

    std::vector<std::unique_ptr<Entry>> entries;
    std::unordered_map<std::uint64_t, Entry*> byId;
    std::uint64_t nextId = 1;
    std::uint64_t currentFrame = 0;
};

}  // namespace platform
