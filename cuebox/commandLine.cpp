/*
 * Turns the program's arguments into link settings or into an exit status. parseCommandLine walks
 * them from left to right, filling a copy of the caller's link, and the first one that asks for
 * text or is wrong ends the walk. Order therefore matters: "--help --bogus" prints the help and
 * gives 0, while "--bogus --help" gives 2.
 */
#include "commandLine.h"

#include <errno.h>

#include <cstdlib>
#include <string>

#include "cueboxVersion.h"
#include "settings.h"

namespace {

constexpr int kUsageError = 2;
constexpr long kLowestPort = 1;
constexpr long kHighestPort = 65535;

constexpr const char* kUsage = "usage: cuebox [--host H] [--port N] [--reply-port N] [--help] [--version]";

// The defaults shown are the built-in constants, not the link being parsed, so "--port 9 --help"
// still prints kCommandPort.
void writeHelp(std::ostream& out) {
    out << kUsage << "\n\n"
        << "Steers the pathorb visualizer over OSC (UDP). A console dialogue asks for C, the point\n"
           "file's name and the rate, sends the file command, waits for the Done reply, asks for S\n"
           "and sends Start. Then, in the controller's window:\n\n"
           "  U    asks for a row on the console and sends Goto\n"
           "  R    asks for a whole-number rate and sends fps\n"
           "  Esc  ends the controller (the animation goes on)\n\n"
           "Options:\n"
           "  --host H        the visualizer's host, also the address pattern of every command (the\n"
           "                  visualizer answers on the host it names, so a loopback host is also\n"
           "                  where the Done reply is listened for); default "
        << kTargetHost << "\n"
        << "  --port N        the visualizer's command port; default " << kCommandPort << "\n"
        << "  --reply-port N  the port the Done reply comes to (pathorb --reply-port N); default " << kReplyPort << "\n"
        << "  --help          this text\n"
           "  --version       the version\n\n"
           "Messages sent (each one bundle, address pattern the host):\n"
           "  file s:\"file\" s:name f:rate   Start s:\"Start\"   Goto s:\"Goto\" i:row   fps s:\"fps\" f:rate\n"
           "Message taken: a one-argument \"Done\" (or \"done\", \"DONE\").\n";
}

int usageError(std::ostream& err, const std::string& problem) {
    err << program_invocation_short_name << ": " << problem << "\n" << kUsage << "\n";
    return kUsageError;
}

bool parsePort(const std::string& text, int& port) {
    // Digits only, because strtol would also take leading spaces and a sign. Five characters at
    // most keeps the value to 99999, so strtol cannot overflow; "00080" passes as 80, "000080"
    // does not.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 5) return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Catches what the digit test lets through, such as "0" and "65536"; port keeps its old value
    // on either refusal.
    if (value < kLowestPort || value > kHighestPort) return false;
    port = static_cast<int>(value);
    return true;
}

}  // namespace

std::optional<int> parseCommandLine(int argc, const char* const* argv, ControllerLink& link, std::ostream& out,
                                    std::ostream& err) {
    // Work on a copy, so that "--port 5000 --reply-port x" fails without having changed link.
    ControllerLink parsed = link;
    for (int index = 1; index < argc; ++index) {
        std::string option = argv[index];
        if (option == "--help") {
            writeHelp(out);
            return 0;
        }
        if (option == "--version") {
            out << "cuebox " << kVersion << "\n";
            return 0;
        }
        std::optional<std::string> value;
        // Splits at the first "=" only: "--host=a=b" gives the value "a=b". "--port=" gives an
        // empty value, which still counts as given and is refused by parsePort.
        if (const auto equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.erase(equals);
        }
        if (option != "--host" && option != "--port" && option != "--reply-port") {
            // Quotes argv because option may have lost its "=" part, and must run before index
            // moves on to a value.
            return usageError(err, "unknown option " + std::string(argv[index]));
        }
        if (!value) {
            if (index + 1 == argc) return usageError(err, option + " needs a value");
            // Stepping index here keeps the loop from reading the value as the next option.
            value = argv[++index];
        }
        if (option == "--host") {
            if (value->empty()) return usageError(err, "--host needs a host name");
            parsed.targetHost = *value;
        } else if (!parsePort(*value, option == "--port" ? parsed.commandPort : parsed.replyPort)) {
            return usageError(err, option + " takes a port from 1 to 65535, not \"" + *value + "\"");
        }
    }
    link = parsed;
    return std::nullopt;
}
