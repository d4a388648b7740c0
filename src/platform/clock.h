#pragma once
// Where the main loop reads the time. The window uses RealClock; headless mode and tests
// use VirtualClock, which moves only when told to, so every run is repeatable.

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;  // seconds from an arbitrary origin, never decreasing
};

// Monotonic wall time.
class RealClock final : public Clock {
public:
    RealClock();
    double Now() const override;

private:
    double origin;
};

// Time that advances only through Advance.
class VirtualClock final : public Clock {
public:
    double Now() const override { return now; }
    void Advance(double seconds) { now += seconds > 0 ? seconds : 0; }

private:
    double now = 0;
};

}  // namespace platform
