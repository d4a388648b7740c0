// The codec's cost per message: encoding and decoding a relayed move, and the
// parser over a stream of them.

#include <benchmark/benchmark.h>

#include "wire/codec.h"

namespace {

// The move's fields sit in their own object under "p", so encoding and decoding both have to
// handle one level of nesting.
wire::Object Move() {
    wire::Object move;
    move.PutInt("gx", 1).PutInt("gy", 0).PutInt("tgx", 2).PutInt("tgy", 2).PutInt("si", 0).PutInt(
        "mi", 17);
    return wire::Object().PutUtfString("c", "mc").PutObject("p", move).PutInt("r", 42);
}

// The body is built once and out is emptied on each pass, so the loop times encoding alone and
// out.size() afterwards is the length of a single frame.
void BM_EncodeMove(benchmark::State& state) {
    wire::Object body = Move();
    std::string out;
    for (auto _ : state) {
        out.clear();
        wire::EncodeFrame(wire::MessageKind::ExtensionResponse, body, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["frame_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_EncodeMove);

// One parser serves all passes. Each pass feeds 64 whole frames and drains them until Next stops
// returning Ready, so the next Feed starts with no finished frame waiting.
void BM_ParseMoveStream(benchmark::State& state) {
    std::string one;
    wire::EncodeFrame(wire::MessageKind::ExtensionResponse, Move(), one);
    std::string stream;
    for (int i = 0; i < 64; ++i) stream += one;
    wire::FrameParser parser;
    wire::Message m;
    for (auto _ : state) {
        parser.Feed(stream.data(), stream.size());
        while (parser.Next(m) == wire::FrameParser::Status::Ready) benchmark::DoNotOptimize(m);
    }
    // These totals match the stream: 64 messages and 64 times the length of one frame for each
    // pass.
    state.SetItemsProcessed(state.iterations() * 64);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_ParseMoveStream);

// The reply is encoded once as a bare object, without a frame, so only DecodeObject is measured,
// on a mix of strings, numbers and arrays that includes multi-byte text.
void BM_DecodeLoginReply(benchmark::State& state) {
    wire::Object data;
    data.PutUtfString("pnn", "Player100001")
        .PutUtfString("ps", "N")
        .PutUtfString("ppi", "avatar_red");
    data.PutIntArray("gre", {3, 1, 2}).PutLong("con", 1000).PutUtfString("br", "1,2,2,2,1,1,1");
    data.PutUtfStringArray(
        "zl", {"1#NR1#初級場#初级场#100#50#N#T#N", "2#WR1#中級場#中级场#1000#200#R#T#Y"});
    std::string bytes;
    wire::EncodeObject(wire::Object().PutObject("p", data), bytes);
    std::string error;
    for (auto _ : state) {
        // A new object for each pass keeps earlier contents out of the decode, and its
        // construction and destruction count towards the time.
        wire::Object o;
        wire::DecodeObject(bytes, o, error);
        benchmark::DoNotOptimize(o);
    }
}
BENCHMARK(BM_DecodeLoginReply);

}  // namespace
