#include "server/extension.h"

#include <spdlog/spdlog.h>

#include "wire/codec.h"

namespace server {

bool EncodeExtensionResponse(std::string_view cmd, const wire::Object& params, int32_t roomId,
                             std::string& frame) {
    wire::Object body;
    body.PutUtfString(wire::key::Command, std::string(cmd));
    body.PutObject(wire::key::Params, params);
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
