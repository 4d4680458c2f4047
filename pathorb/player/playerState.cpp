/*
 * Converts the player's modes to and from their words, and measures how many rows moved during the
 * last second. One table per mode serves both directions, so the word a command takes is the word
 * status gives. The meter keeps a queue of moves and a running total, and drops aged entries both
 * when noting and when reading, which relies on times that do not run backwards.
 */
#include "player/playerState.h"

#include <array>

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;

// The match is exact, case included; an unknown word returns false and leaves mode untouched.
template <typename Mode, std::size_t Count>
bool parseWord(const std::string& word, const std::array<std::pair<const char*, Mode>, Count>& words, Mode& mode) {
    for (const auto& [name, value] : words) {
        if (word == name) {
            mode = value;
            return true;
        }
    }
    return false;
}

template <typename Mode, std::size_t Count>
const char* nameOf(Mode mode, const std::array<std::pair<const char*, Mode>, Count>& words) {
    for (const auto& [name, value] : words) {
        if (value == mode) return name;
    }
    return "";
}

constexpr std::array<std::pair<const char*, LoopMode>, 3> kLoopWords = {
    {{"loop", LoopMode::loop}, {"once", LoopMode::once}, {"pingpong", LoopMode::pingpong}}};
constexpr std::array<std::pair<const char*, ClockMode>, 3> kClockWords = {
    {{"frames", ClockMode::frames}, {"exact", ClockMode::exact}, {"time", ClockMode::time}}};
constexpr std::array<std::pair<const char*, Direction>, 2> kDirectionWords = {
    {{"forward", Direction::forward}, {"backward", Direction::backward}}};

}  // namespace

void AchievedRateMeter::note(int64_t nowMicros, int rows) {
    forgetBefore(nowMicros - kMicrosPerSecond);
    // A step that moved nothing adds no entry, but the window above has still been aged.
    if (rows == 0) return;
    moves.emplace_back(nowMicros, rows);
    total += rows;
}

double AchievedRateMeter::rowsPerSecond(int64_t nowMicros) {
    forgetBefore(nowMicros - kMicrosPerSecond);
    // The window is one second long, so its total is the rate without a division. With 30 rows
    // noted at 0 and 20 at 400000, a reading at 900000 gives 50, and one at 1000000 gives 20.
    return static_cast<double>(total);
}

void AchievedRateMeter::forgetBefore(int64_t micros) {
    while (!moves.empty() && moves.front().first <= micros) {
        total -= moves.front().second;
        moves.pop_front();
    }
}

const char* loopModeName(LoopMode mode) { return nameOf(mode, kLoopWords); }
const char* clockModeName(ClockMode mode) { return nameOf(mode, kClockWords); }
const char* directionName(Direction direction) { return nameOf(direction, kDirectionWords); }
bool parseLoopMode(const std::string& word, LoopMode& mode) { return parseWord(word, kLoopWords, mode); }
bool parseClockMode(const std::string& word, ClockMode& mode) { return parseWord(word, kClockWords, mode); }
bool parseDirection(const std::string& word, Direction& direction) {
    return parseWord(word, kDirectionWords, direction);
}
