/*
 * Registers the command line options that fill a LaunchSettings. Each handler holds settings by
 * reference, so settings must outlive every use of the table's handlers. A handler returns an
 * empty string when it took the value and a message when it refused it; the two parsing helpers
 * write their target only after the text has passed.
 */
#include "player/playerOptions.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <string>

namespace {

constexpr long kLowestPort = 1;
constexpr long kHighestPort = 65535;

std::string takePort(const std::string& value, int& port) {
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "80x" leaves end on the x and is
    // refused. A number too large for long comes back as the largest long and fails the upper
    // bound.
    if (value.empty() || *end != '\0' || number < kLowestPort || number > kHighestPort) {
        return "\"" + value + "\" is not a port from 1 to 65535";
    }
    port = static_cast<int>(number);
    return {};
}

std::string takeListenAddress(const std::string& value, std::string& address) {
    in_addr parsed{};
    // inet_pton takes numeric addresses only, so a host name such as localhost is refused.
    if (::inet_pton(AF_INET, value.c_str(), &parsed) != 1) return "\"" + value + "\" is not a dotted IPv4 address";
    address = value;
    return {};
}

}  // namespace

void addPlayerOptions(OptionTable& table, LaunchSettings& settings) {
    table.add(
        {"--port", "N", "listen for commands on UDP port N (default 12345)", [&settings](const std::string& value) {
             settings.portAsked = true;
             return takePort(value, settings.port);
         }});
    table.add({"--reply-port", "N",
               "send the file command's Done reply to UDP port N (default " + std::to_string(kReplyPort) +
                   "); a second visualizer and controller pair takes another",
               [&settings](const std::string& value) { return takePort(value, settings.replyPort); }});
    table.add({"--listen", "ADDR",
               "listen on IPv4 address ADDR (default 127.0.0.1); beyond loopback, named loads stay in the "
               "working directory",
               [&settings](const std::string& value) {
                   // Asking for an address also counts as asking for the port: --listen alone sets
                   // the flag and leaves port at its value.
                   settings.portAsked = true;
                   return takeListenAddress(value, settings.listenAddress);
               }});
    table.add({"--play", "", "start playing at once", [&settings](const std::string&) {
                   settings.play = true;
                   return std::string();
               }});
    table.addOperand(
        {"FILE", "load this CSV file at start, as /pathorb/load does", [&settings](const std::string& value) {
             settings.file = value;
             return std::string();
         }});
}
