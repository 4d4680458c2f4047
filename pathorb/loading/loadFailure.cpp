#include "loading/loadFailure.h"

#include <cctype>

#include "player/launchSettings.h"

namespace {

constexpr const char kLineWord[] = "line ";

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
    return end == std::string::npos ? failure : failure.substr(0, end);
}
