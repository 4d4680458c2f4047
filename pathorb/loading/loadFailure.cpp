#include "loading/loadFailure.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "player/launchSettings.h"

namespace {

constexpr const char kLineWord[] = "line ";
// Begins the folder a missing file was looked for in, which only loopback is told.
constexpr const char kLookedIn[] = " (looked for in ";

// The end of the first "line <digits>" in text from start on, or npos.
std::size_t endOfLineNumber(const std::string& text, std::size_t start) {
    for (std::size_t at = text.find(kLineWord, start); at != std::string::npos; at = text.find(kLineWord, at + 1)) {
        std::size_t end = at + sizeof kLineWord - 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end > at + sizeof kLineWord - 1) return end;
    }
    return std::string::npos;
}

}  // namespace

std::string loadFailureFor(const LaunchSettings& settings, const ReplyTarget& peer, const std::string& path,
                           const std::string& failure) {
    if (!settings.isRemoteSender(peer)) return failure;
    // The path itself may hold "line 3".
    const std::string prefix = path + ": ";
    const std::size_t start = failure.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0;
    const std::size_t end = endOfLineNumber(failure, start);
    if (end != std::string::npos) return failure.substr(0, end);
    return failure.substr(0, failure.find(kLookedIn, start));
}

std::string openFailureReason(const std::string& path, int error) {
    std::string reason = std::string("cannot be opened: ") + std::strerror(error);
    if (error != ENOENT || path.empty() || path[0] == '/') return reason;
    std::string folder(".");
    if (char* here = ::getcwd(nullptr, 0)) {
        folder = here;
        std::free(here);
    }
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) folder += "/" + path.substr(0, slash);
    return reason + kLookedIn + folder + ")";
}

bool looksLikeUtf16(const unsigned char* bytes, std::size_t size) {
    if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) return true;
    // Digits, separators and line ends in UTF-16 are a zero byte beside each character.
    constexpr std::size_t kFewestPairs = 4;
    const std::size_t pairs = size / 2;
    if (pairs < kFewestPairs) return false;
    std::size_t zeroEven = 0;
    std::size_t zeroOdd = 0;
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        zeroEven += bytes[2 * pair] == 0;
        zeroOdd += bytes[2 * pair + 1] == 0;
    }
    // Most characters of a table are ASCII: their zero bytes lie all on one side.
    const auto most = [pairs](std::size_t count) { return count * 4 >= pairs * 3; };
    const auto few = [pairs](std::size_t count) { return count * 10 <= pairs; };
    return (most(zeroOdd) && few(zeroEven)) || (most(zeroEven) && few(zeroOdd));
}

std::string utf16Refusal() {
    return "holds UTF-16 text (a \"Unicode text\" export): save it as UTF-8 (\"CSV UTF-8\") and load it again";
}
