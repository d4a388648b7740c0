#include "server/extension.h"

#include <spdlog/spdlog.h>

#include "wire/codec.h"

namespace server {

bool EncodeExtensionResponse(std::string_view cmd, const wire::Object& params, int32_t roomId,
                             std::string& frame) {
    wire::Object body;
    body.PutUtfString(wire::key::Command, std::string(cmd));
    // The body only lives for the encoding: it refers to params without copying them
    // (a shared pointer with no owner), so a relayed move is not copied per frame.
    body.Put(wire::key::Params, wire::ObjectPtr(std::shared_ptr<void>(), &params));
    body.PutInt(wire::key::RoomId, roomId);
    if (wire::EncodeFrame(wire::MessageKind::ExtensionResponse, body, frame)) return true;
    spdlog::error("extension response \"{}\" could not be encoded", cmd);
    return false;
}

void SendExtensionResponse(const UserPtr& user, std::string_view cmd, const wire::Object& params,
                           int32_t roomId) {
    std::string frame;
    if (EncodeExtensionResponse(cmd, params, roomId, frame)) user->SendFrame(frame);
}

}  // namespace server
