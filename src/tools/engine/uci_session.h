#pragma once
// One UCI conversation: reads commands, keeps the position and the options, runs the search
// on its own thread (so "stop" and "isready" are answered while it thinks) and writes the
// replies. Every line of output goes through one lock.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "engine/engine.h"

namespace uci {

class UciSession {
public:
    using Output = std::function<void(const std::string&)>;
    explicit UciSession(Output output);
    ~UciSession();

    // Handles one command line; false after "quit".
    bool Handle(std::string_view line);
    // Waits for a running search to finish by itself.
    void WaitForSearch();

private:
    void Send(const std::string& line);
    void SetOption(std::string_view args);
    void SetPosition(std::string_view args);
    void Go(std::string_view args);
    void StopSearch();

    Output output_;
    std::mutex outputMutex_;
    engine::Engine engine_;
    engine::PlayerView position_ = engine::PlayerView::Start(rules::Variant::ChineseChess);
    rules::Variant variant_ = rules::Variant::ChineseChess;
    engine::ThinkOptions options_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
};

}  // namespace uci
