#pragma once
// Helpers of the web API's request handlers: reading one field, answering JSON, text or
// an error in the one shape every endpoint uses.

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

namespace server::web {

inline void SendJson(httplib::Response& res, const nlohmann::json& body, int status = 200) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

inline void SendText(httplib::Response& res, const std::string& text, int status = 200) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

// The error answer: a status and {"error": why}, with any extra keys the endpoint's
// client reads (update_pinfo.php's "updated": "0").
inline void Fail(httplib::Response& res, int status, const std::string& why,
                 nlohmann::json extra = nlohmann::json::object()) {
    extra["error"] = why;
    SendJson(res, extra, status);
}

enum class FieldStatus { Ok, Missing, Twice };

// The one value of a field, from the query, the URL-encoded form or a multipart part.
inline FieldStatus Field(const httplib::Request& req, const std::string& name, std::string& out) {
    size_t n = req.params.count(name) + req.files.count(name);
    if (n == 0) return FieldStatus::Missing;
    if (n > 1) return FieldStatus::Twice;
    if (auto it = req.params.find(name); it != req.params.end())
        out = it->second;
    else
        out = req.files.find(name)->second.content;
    return FieldStatus::Ok;
}

// Reads a required field; answers 400 and returns false when it is missing or twice.
inline bool Required(const httplib::Request& req, httplib::Response& res, const std::string& name,
                     std::string& out, const nlohmann::json& extra = nlohmann::json::object()) {
    FieldStatus st = Field(req, name, out);
    if (st == FieldStatus::Ok) return true;
    Fail(res, 400,
         "\"" + name + "\" is " + (st == FieldStatus::Missing ? "missing" : "given twice"), extra);
    return false;
}

// Reads an optional field; a field given twice answers 400 and returns false.
inline bool Optional(const httplib::Request& req, httplib::Response& res, const std::string& name,
                     std::string& out, const std::string& fallback = "") {
    FieldStatus st = Field(req, name, out);
    if (st == FieldStatus::Missing) out = fallback;
    if (st != FieldStatus::Twice) return true;
    Fail(res, 400, "\"" + name + "\" is given twice");
    return false;
}

// A field that broke its form: 400 naming the field and the rule.
inline bool Check(httplib::Response& res, const std::string& name, const std::string& why,
                  const nlohmann::json& extra = nlohmann::json::object()) {
    if (why.empty()) return true;
    Fail(res, 400, "\"" + name + "\": " + why, extra);
    return false;
}

}  // namespace server::web
