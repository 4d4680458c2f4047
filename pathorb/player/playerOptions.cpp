/*
 * Turns command-line values into LaunchSettings; each handler returns an empty string when it took
 * the value, else the words of the refusal. Ports, the address, --play and the first FILE fill
 * fields directly, while --rate, --clock and further FILEs are appended to startMessages in the
 * order their handlers run. The handlers capture settings by reference, so it must outlive the
 * table they are added to.
 */
#include "player/playerOptions.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "player/namespaceWords.h"

namespace {

constexpr long kLowestPort = 1;
constexpr long kHighestPort = 65535;

// Writes port only once the whole value has passed, so a refusal leaves the earlier port standing.
// "80x" fails because end stops at the x, and a number too long for a long is clamped by strtol to
// its limit, which the range test then refuses.
std::string takePort(const std::string& value, int& port) {
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || number < kLowestPort || number > kHighestPort) {
        return "\"" + value + "\" is not a port from 1 to 65535";
    }
    port = static_cast<int>(number);
    return {};
}

std::string takeListenAddress(const std::string& value, std::string& address) {
    in_addr parsed{};
    // The parsed form is thrown away, as only the check is wanted. inet_pton takes four decimal
    // parts and looks up no names, so "localhost" and "127.1" are both refused.
    if (::inet_pton(AF_INET, value.c_str(), &parsed) != 1) return "\"" + value + "\" is not a dotted IPv4 address";
    address = value;
    return {};
}

// Judges the form alone: -5 and 1e3 both pass, and whether such a rate is acceptable is left to
// the command. number is overwritten even on a refusal, so the returned words must be looked at
// first.
std::string takeNumber(const std::string& value, double& number) {
    char* end = nullptr;
    number = std::strtod(value.c_str(), &end);
    // An empty value needs its own test: strtod reads nothing, end points at the terminating zero
    // as after a full parse, and 0 would pass as the number.
    if (value.empty() || *end != '\0') return "\"" + value + "\" is not a number";
    return {};
}

StartMessage startMessage(const std::string& origin, const std::string& address) {
    StartMessage start{origin, {}};
    start.message.setAddress(address);
    return start;
}

// A FILE after the first is a named path whose id is the file's name without its folder
// and extension; two of one id, or the main path's, would load over each other.
std::string takePathFile(const std::string& file, LaunchSettings& settings) {
    // stem drops the last extension alone: runs/d0.csv gives "d0", d0.v2.csv gives "d0.v2". So
    // a/d0.csv and b/d0.csv clash although they are different files.
    const std::string id = std::filesystem::path(file).stem().string();
    if (id == kMainPathId) return "\"" + file + "\" would be the named path \"" + id + "\", the main path's id";
    for (const StartMessage& start : settings.startMessages) {
        // The queued messages are themselves the record of ids taken. The address is tested first
        // because --rate and --clock messages share the list, and their argument 0 is no id.
        if (start.message.getAddress() == kPathLoadCommand && start.message.getArgAsString(0) == id) {
            return "\"" + file + "\" and \"" + start.origin + "\" would both be the named path \"" + id + "\"";
        }
    }
    StartMessage load = startMessage(file, kPathLoadCommand);
    load.message.addStringArg(id);
    load.message.addStringArg(file);
    settings.startMessages.push_back(std::move(load));
    return {};
}

}  // namespace

void addPlayerOptions(OptionTable& table, LaunchSettings& settings) {
    table.add(
        {"--port", "N", "listen for commands on UDP port N (default 12345)", [&settings](const std::string& value) {
             // Kept apart from the number, so that asking for the default port can be told from
             // not asking; --listen sets it too.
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
                   settings.portAsked = true;
                   return takeListenAddress(value, settings.listenAddress);
               }});
    table.add({"--play", "", "start playing at once", [&settings](const std::string&) {
                   settings.play = true;
                   return std::string();
               }});
    table.add({"--rate", "R", "play R rows a second, as /pathorb/rate (once FILE is loaded)",
               [&settings](const std::string& value) {
                   double rate = 0.0;
                   const std::string wrong = takeNumber(value, rate);
                   if (!wrong.empty()) return wrong;
                   StartMessage start = startMessage("--rate " + value, kRateCommand);
                   start.message.addDoubleArg(rate);
                   settings.startMessages.push_back(std::move(start));
                   return std::string();
               }});
    table.add({"--clock", "MODE", "the clock: frames (default), exact or time, as /pathorb/clock (once FILE is loaded)",
               [&settings](const std::string& value) {
                   StartMessage start = startMessage("--clock " + value, kClockCommand);
                   // The word is passed on unchecked, so a wrong one is found when the command
                   // runs, not while options are read.
                   start.message.addStringArg(value);
                   settings.startMessages.push_back(std::move(start));
                   return std::string();
               }});
    table.addOperand({"FILE",
                      "load this CSV file at start, as /pathorb/load does; each FILE after it as a named path whose "
                      "id is its name without folder and extension, as /pathorb/path/load does",
                      [&settings](const std::string& value) {
                          // For a.csv b.csv c.csv, a.csv becomes settings.file, and the other two
                          // become queued loads with the ids "b" and "c".
                          if (settings.fileNamed) return takePathFile(value, settings);
                          settings.file = value;
                          settings.fileNamed = true;
                          return std::string();
                      },
                      true});
}
