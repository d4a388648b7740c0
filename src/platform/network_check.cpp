/*
 * Combines two views of the machine: the interface list from getifaddrs and the route tables as
 * text. The route parsers reduce the tables to interface names, and HasNetwork joins both sides by
 * name. Parsing and the rule take plain values, so both can run on made-up input; only
 * ReadNetworkInterfaces and ReadAll touch the system. Failures to read yield empty results, which
 * end as "no network".
 */
#include "platform/network_check.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

constexpr unsigned long kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;  // RTF_REJECT

// A file that can't be opened gives an empty string, so a machine without the IPv6 table simply
// adds no IPv6 routes.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    return fields;
}

// The whole field must be hex: strtoul stops at the first other character, so "00g1" fails the end
// test. flags is written even then, so use it only when this returns true.
bool HexFlags(const std::string& text, unsigned long& flags) {
    char* end = nullptr;
    flags = std::strtoul(text.c_str(), &end, 16);
    return !text.empty() && end && *end == '\0';
}

void AddOnce(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

std::vector<NetworkInterface> ReadNetworkInterfaces() {
    std::vector<NetworkInterface> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const NetworkInterface& n) { return n.name == a->ifa_name; });
        // getifaddrs repeats a name for each address, so entries merge here. The insert may move
        // the vector's storage, hence the new iterator.
        if (it == out.end()) it = out.insert(out.end(), NetworkInterface{a->ifa_name});
        it->up = it->up || (a->ifa_flags & IFF_UP);
        it->running = it->running || (a->ifa_flags & IFF_RUNNING);
        it->loopback = it->loopback || (a->ifa_flags & IFF_LOOPBACK);
        // ifa_addr is null for an interface without an address.
        if (a->ifa_addr &&
            (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6))
            it->hasAddress = true;
    }
    freeifaddrs(list);
    return out;
}

std::vector<std::string> RoutedInterfaces(std::string_view ipv4Table, std::string_view ipv6Table) {
    std::vector<std::string> names;
    // IPv4: a header line, then "Iface Destination Gateway Flags ...".
    std::istringstream v4{std::string(ipv4Table)};
    std::string line;
    std::getline(v4, line);
    while (std::getline(v4, line)) {
        auto f = Fields(line);
        unsigned long flags = 0;
        if (f.size() < 4 || !HexFlags(f[3], flags)) continue;
        // Flags "0003" pass; "0201" has the up bit but also the reject bit, so it is left out.
        if ((flags & kRouteUp) && !(flags & kRouteReject)) AddOnce(names, f[0]);
    }
    // IPv6: "dest plen src plen nexthop metric refcnt use flags iface", no header.
    std::istringstream v6{std::string(ipv6Table)};
    while (std::getline(v6, line)) {
        auto f = Fields(line);
        unsigned long flags = 0;
        if (f.size() < 10 || f[0].size() != 32 || !HexFlags(f[8], flags)) continue;
        if (!(flags & kRouteUp) || (flags & kRouteReject)) continue;
        // An interface gets these routes merely by having IPv6 enabled, so counting them would
        // report a network with no router present.
        if (f[0].compare(0, 4, "fe80") == 0 || f[0].compare(0, 2, "ff") == 0) continue;
        AddOnce(names, f[9]);
    }
    return names;
}

bool HasNetwork(const std::vector<NetworkInterface>& interfaces,
                const std::vector<std::string>& routed) {
    for (const NetworkInterface& n : interfaces) {
        // Loopback can appear among the routed names, so it has to be excluded here.
        if (n.loopback || !n.up || !n.running || !n.hasAddress) continue;
        if (std::find(routed.begin(), routed.end(), n.name) != routed.end()) return true;
    }
    return false;
}

bool MachineHasNetwork(const std::filesystem::path& procNet) {
    return HasNetwork(ReadNetworkInterfaces(), RoutedInterfaces(ReadAll(procNet / "route"),
                                                                ReadAll(procNet / "ipv6_route")));
}

}  // namespace platform
