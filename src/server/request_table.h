#pragma once
// Every request a client may send, in one table: its kind, whether it is allowed
// before login, the keys it must or may carry with their types, and the zone's
// handler. A request that breaks its shape closes the connection with the reason.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/zone.h"
#include "wire/message.h"

namespace server {

struct Need {
    std::string_view key;
    wire::ValueType type;
    bool required = true;
};

struct RequestShape {
    wire::MessageKind kind;
    bool beforeLogin;  // Login, Resume, KeepAlive
    std::vector<Need> needs;
    Zone::RequestHandler handler;
};

struct RequestTable {
    static std::span<const RequestShape> All();
    static const RequestShape* Find(wire::MessageKind kind);  // null: not a request
    // Empty when the body fits the shape, else why not ("Login needs \"u\"").
    static std::string CheckShape(const RequestShape& shape, const wire::Object& body);
};

}  // namespace server
