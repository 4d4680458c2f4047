/*
 * Meters, in bytes, the replies sent while one message is answered, against an allowance per
 * datagram and one per host. An Answering opens the host's account and points answering at it;
 * send then charges what goes to that host and hands the rest straight to the sink, until the
 * Answering's end clears the pointer. The accounts outlive it, so the bucket and what a datagram
 * has left carry over from one message to the next.
 */
#include "player/replyBudget.h"

#include <algorithm>
#include <cstdio>

#include "ofxOscDecoder.h"
#include "ofxOscEncoder.h"
#include "oscText.h"
#include "player/commandTable.h"
#include "player/launchSettings.h"
#include "player/namespaceWords.h"
#include "player/routingReplies.h"

namespace {

// Hosts followed at once; past that, those whose buckets are full again are forgotten
// (a forged flood names many), else the one heard from longest ago.
constexpr std::size_t kMostHosts = 4096;
// The longest word a notice quotes, its cut mark included.
constexpr std::size_t kNoticeWordBytes = 16;
constexpr const char* kCutMark = "...";

// The word a reply answers for: a done, fail or cued reply's command; any other reply's
// own address after /pathorb/ ("status", "pong").
std::string wordOf(const ofxOscMessage& reply) {
    const std::string& address = reply.getAddress();
    const bool namesCommand = address == kDoneAddress || address == kFailAddress || address == kCuedAddress;
    if (namesCommand && reply.getNumArgs() > 0 && reply.getArgType(0) == OFXOSC_TYPE_STRING) {
        return reply.getArgAsString(0);
    }
    return commandWord(address);
}

std::string noticeWord(const ofxOscMessage& reply) {
    std::string word = validUtf8(wordOf(reply));
    if (word.size() <= kNoticeWordBytes) return word;
    // Of the 16 bytes, 3 go to the mark, so 13 are kept; if byte 13 continues a UTF-8 character
    // (10xxxxxx), the cut moves back to that character's first byte, so that none is split.
    std::size_t kept = kNoticeWordBytes - std::char_traits<char>::length(kCutMark);
    while (kept > 0 && (static_cast<unsigned char>(word[kept]) & 0xc0) == 0x80) --kept;
    return word.substr(0, kept) + kCutMark;
}

std::string datagramReason(std::size_t datagramBytes) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "replies cut: over %zu times the datagram's %zu bytes",
                  kReplyBytesPerDatagramByte, datagramBytes);
    return reason;
}

std::string rateReason() {
    char reason[96];
    std::snprintf(reason, sizeof reason, "replies cut: over %.0f bytes a second", kReplyBytesPerSecond);
    return reason;
}

// A message counts for at most one full send buffer, however long it would be encoded.
std::size_t charged(const ofxOscMessage& message) { return std::min(oscMessageSize(message), kOscSendBufferSize); }

// The most a notice takes: the longest word and the longest reason.
std::size_t noticeRoom() {
    const std::string word(kNoticeWordBytes, 'w');
    // The reason's length varies with the digits of the datagram's size, so the largest size gives
    // the widest.
    const std::size_t widest = std::max(datagramReason(kLargestOscDatagram).size(), rateReason().size());
    return charged(makeReply(kFailAddress, {word, std::string(widest, 'r')}));
}

}  // namespace

ReplyBudget::ReplyBudget(PlayerReplies& sink) : sink(sink) {}

ReplyBudget::Answering::Answering(ReplyBudget& budget, const ofxOscMessage& heard, int64_t nowMicros) : budget(budget) {
    budget.open(heard, nowMicros);
}

ReplyBudget::Answering::~Answering() { budget.answering = nullptr; }

void ReplyBudget::open(const ofxOscMessage& heard, int64_t nowMicros) {
    // Cleared first, so that after the early return below send passes everything on unmetered.
    answering = nullptr;
    const std::string& host = heard.getRemoteIp();
    if (heard.getDatagramSerial() == 0 || isLoopbackAddress(host) || isStreamTarget({host, heard.getRemotePort()}))
        return;
    // Only a new host can grow the map. Erasing here is possible because no account is being
    // answered: answering was cleared above.
    if (hosts.size() >= kMostHosts && hosts.find(host) == hosts.end()) forgetFullBuckets(nowMicros);
    const auto [found, added] = hosts.try_emplace(host);
    HostAccount& account = found->second;
    if (added) account.refilledMicros = nowMicros;
    // A clock reading earlier than the last counts as no time passed. A quarter of a second gives
    // back 16384 bytes, and the bucket stops at 65536.
    const double seconds = static_cast<double>(std::max<int64_t>(0, nowMicros - account.refilledMicros)) / 1e6;
    account.bucket = std::min(kReplyBytesPerSecond, account.bucket + seconds * kReplyBytesPerSecond);
    account.refilledMicros = nowMicros;
    // A datagram's messages may be answered apart (held behind a load, cued): its
    // allowance is granted once, by the first of them answered.
    if (heard.getDatagramSerial() > account.datagram) {
        account.datagram = heard.getDatagramSerial();
        account.datagramBytes = heard.getDatagramBytes();
        // A datagram of 40 bytes allows 320 bytes of replies.
        account.datagramLeft = kReplyBytesPerDatagramByte * account.datagramBytes;
        account.datagramCut = false;
    }
    // A pointer into an unordered_map survives rehashing and dies only with its element, and
    // elements are erased only from open.
    answering = &account;
    answeringHost = host;
}

void ReplyBudget::forgetFullBuckets(int64_t nowMicros) {
    // A host seen for the first time starts with a full bucket, so forgetting one that would be
    // full by now leaves its rate unchanged when it returns.
    const auto full = [&](const HostAccount& account) {
        const double seconds = static_cast<double>(nowMicros - account.refilledMicros) / 1e6;
        return account.bucket + seconds * kReplyBytesPerSecond >= kReplyBytesPerSecond;
    };
    for (auto account = hosts.begin(); account != hosts.end();) {
        account = full(account->second) ? hosts.erase(account) : std::next(account);
    }
    if (hosts.size() < kMostHosts) return;
    hosts.erase(std::min_element(hosts.begin(), hosts.end(), [](const auto& a, const auto& b) {
        return a.second.refilledMicros < b.second.refilledMicros;
    }));
}

void ReplyBudget::send(const ReplyTarget& target, const ofxOscMessage& message) {
    if (!answering || target.host != answeringHost) return sink.send(target, message);
    HostAccount& account = *answering;
    // Holds for the datagram's later messages too; a higher serial clears it in open.
    if (account.datagramCut) return;
    static const std::size_t room = noticeRoom();
    const std::size_t size = charged(message);
    // Rounded down to whole bytes, so that no charge takes the bucket below zero.
    const std::size_t bucket = static_cast<std::size_t>(account.bucket);
    // A reply goes out only if the widest notice would still fit after it, in both bounds.
    if (size + room <= std::min(account.datagramLeft, bucket)) {
        account.datagramLeft -= size;
        account.bucket -= static_cast<double>(size);
        return sink.send(target, message);
    }
    account.datagramCut = true;
    // When both bounds are passed, the datagram's is the one named.
    const bool datagramBound = size + room > account.datagramLeft;
    const ofxOscMessage notice = makeReply(
        kFailAddress, {noticeWord(message), datagramBound ? datagramReason(account.datagramBytes) : rateReason()});
    const std::size_t noticeSize = charged(notice);
    // A small datagram or a drained bucket may not hold even the notice; then nothing is sent or
    // charged, and the datagram stays cut.
    if (noticeSize > std::min(account.datagramLeft, bucket)) return;
    account.datagramLeft -= noticeSize;
    account.bucket -= static_cast<double>(noticeSize);
    sink.send(target, notice);
}
