#pragma once
// One load-generator connection: frames go out through a queue with one write in flight
// (frames queued meanwhile share the next write), frames come in through the parser and
// reach the owner one by one. Runs on the io_context it was connected on, never shared
// between threads.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "asio/io_context.hpp"
#include "asio/ip/tcp.hpp"
#include "wire/codec.h"

namespace loadgen {

class FrameLink {
public:
    enum class Failure { Connect, Read, Write, Frame };
    using Endpoints = asio::ip::tcp::resolver::results_type;

    // Called for each frame that arrives, in order.
    std::function<void(const wire::Message&)> onMessage;
    // Called once the link stops for the reason given ("read: ...", "bad frame: ...").
    std::function<void(Failure, const std::string&)> onFail;

    // Opens a socket on io, connects with TCP_NODELAY, starts reading, then calls connected.
    void Connect(asio::io_context& io, const Endpoints& endpoints, std::function<void()> connected);
    // Queues one frame; nothing once the link is closed.
    void Send(wire::MessageKind kind, const wire::Object& body);
    // Closes the socket (for the end of a run: what fails after it is no failure).
    void Close();

    bool closed = false;  // set by the owner when it gives the link up: nothing more is sent

private:
    void Write();
    void Read();

    std::unique_ptr<asio::ip::tcp::socket> socket_;
    wire::FrameParser parser_;
    std::array<char, 8192> buf_;
    std::string pending_, writing_;
    bool writeInFlight_ = false;
};

}  // namespace loadgen
