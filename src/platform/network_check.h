#pragma once
// Whether this machine has a network, read from the kernel's own tables: an interface
// other than loopback that is up and running, holds an address, and carries a route
// (/proc/net/route for IPv4, /proc/net/ipv6_route for IPv6; link-local and multicast
// routes do not count, nor do reject routes). It is the phone's "Wi-Fi or mobile data is
// on" and says nothing of any one server: a server that does not answer is a failed
// connection, not a missing network. Cheap (a few file reads); any thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct NetworkInterface {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool hasAddress = false;  // an IPv4 or IPv6 address
};

// The interfaces as getifaddrs lists them, one entry per name.
std::vector<NetworkInterface> ReadNetworkInterfaces();
// The interfaces that carry a usable route in the two tables' text.
std::vector<std::string> RoutedInterfaces(std::string_view ipv4RouteTable,
                                          std::string_view ipv6RouteTable);
// The rule itself.
bool HasNetwork(const std::vector<NetworkInterface>& interfaces,
                const std::vector<std::string>& routedInterfaces);
// The rule on this machine's tables (procNet holds "route" and "ipv6_route").
bool MachineHasNetwork(const std::filesystem::path& procNet = "/proc/net");

}  // namespace platform
