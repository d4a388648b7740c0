/*
 * Drives one socket with two independent chains of asynchronous calls: Read starts itself again
 * after each chunk, and Write repeats until nothing is pending. An error is reported through
 * onFail and ends its own chain, since no further call is started. The owner has to set both
 * callbacks before Connect, and the object must outlive its pending operations, which hold a plain
 * this.
 */
#include "tools/loadgen/frame_link.h"

#include "asio/connect.hpp"
#include "asio/write.hpp"

namespace loadgen {

using tcp = asio::ip::tcp;

void FrameLink::Connect(asio::io_context& io, const Endpoints& endpoints,
                        std::function<void()> connected) {
    socket_ = std::make_unique<tcp::socket>(io);
    asio::async_connect(
        *socket_, endpoints,
        [this, connected = std::move(connected)](asio::error_code ec, const tcp::endpoint&) {
            if (ec) return onFail(Failure::Connect, "connect: " + ec.message());
            asio::error_code ignored;
            socket_->set_option(tcp::no_delay(true), ignored);
            Read();
            connected();
        });
}

void FrameLink::Send(wire::MessageKind kind, const wire::Object& body) {
    if (closed) return;
    wire::EncodeFrame(kind, body, pending_);
    if (!writeInFlight_) Write();
}

void FrameLink::Close() {
    asio::error_code ignored;
    if (socket_) socket_->close(ignored);
}

void FrameLink::Write() {
    if (pending_.empty() || closed) {
        writeInFlight_ = false;
        return;
    }
    writeInFlight_ = true;
    writing_.clear();
    // The buffer handed to async_write must not change until it completes, so new frames collect
    // in pending_ meanwhile.
    writing_.swap(pending_);
    asio::async_write(*socket_, asio::buffer(writing_), [this](asio::error_code ec, size_t) {
        if (ec) return onFail(Failure::Write, "write: " + ec.message());
        Write();
    });
}

void FrameLink::Read() {
    socket_->async_read_some(asio::buffer(buf_), [this](asio::error_code ec, size_t n) {
        if (ec) return onFail(Failure::Read, "read: " + ec.message());
        parser_.Feed(buf_.data(), n);
        for (;;) {
            wire::Message m;
            auto st = parser_.Next(m);
            // A chunk can hold several frames or part of one; the rest comes with a later read.
            if (st == wire::FrameParser::Status::NeedMore) break;
            if (st == wire::FrameParser::Status::Error)
                return onFail(Failure::Frame, "bad frame: " + parser_.Error());
            onMessage(m);
        }
        Read();
    });
}

}  // namespace loadgen
