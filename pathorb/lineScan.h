#pragma once

// Scans of a point file's bytes many at a time: countLineFeeds counts the line feeds of a
// range; plainLineEnd finds where a line ends and how many separators it holds;
// markLineBytes marks where separators and line feeds are. Each gives exactly what a scan
// byte by byte gives (sixteen bytes at a time where SSE2 is at hand, eight otherwise).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The line feeds in [begin, end).
inline std::size_t countLineFeeds(const char* begin, const char* end) {
    std::size_t count = 0;
#ifdef __SSE2__
    // Each 16-byte block adds one to a byte counter a lane for each line feed; the
    // counters are summed before any can overflow.
    constexpr std::ptrdiff_t kBlock = 16;
    constexpr std::ptrdiff_t kMostBlocks = 255;
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (end - begin >= kBlock) {
        const std::ptrdiff_t blocks = std::min(kMostBlocks, (end - begin) / kBlock);
        __m128i counters = zero;
        for (std::ptrdiff_t block = 0; block < blocks; ++block, begin += kBlock) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, lineFeed));
        }
        const __m128i sums = _mm_sad_epu8(counters, zero);
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    return count + static_cast<std::size_t>(std::count(begin, end, '\n'));
}

namespace lineScan {

constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7F;

// The high bit of each byte of word that equals c, and no other bit.
inline std::uint64_t bytesEqual(std::uint64_t word, char c) {
    const std::uint64_t zeroWhereEqual = word ^ (kEveryByte * static_cast<unsigned char>(c));
    return ~(((zeroWhereEqual & kLowSevenBits) + kLowSevenBits) | zeroWhereEqual | kLowSevenBits);
}

// The bytes of a mask of high bits, as bytesEqual gives.
inline std::size_t highBitsSet(std::uint64_t mask) {
    return static_cast<std::size_t>(((mask >> 7) * kEveryByte) >> 56);
}

// From kFirstBytesSet + 16 - n, sixteen bytes of which the first n are all ones.
inline constexpr char kFirstBytesSet[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace lineScan

// Bytes markLineBytes looks at from its cursor.
constexpr std::ptrdiff_t kMarkedBytes = 64;

// A bit for each of the kMarkedBytes bytes from cursor (bit i for cursor[i]) that is the
// separator, and one for each that is a line feed.
inline void markLineBytes(const char* cursor, char separator, std::uint64_t& separators, std::uint64_t& lineFeeds) {
    separators = 0;
    lineFeeds = 0;
#ifdef __SSE2__
    const __m128i separatorByte = _mm_set1_epi8(separator);
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (int block = 0; block < kMarkedBytes / 16; ++block) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cursor + 16 * block));
        separators |=
            static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, separatorByte))))
            << (16 * block);
        lineFeeds |=
            static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed))))
            << (16 * block);
    }
#else
    // The high bits of a word's bytes gathered into its low eight bits, the first byte's lowest.
    const auto gather = [](std::uint64_t highBits) { return ((highBits >> 7) * 0x0102040810204080) >> 56; };
    for (int word = 0; word < kMarkedBytes / 8; ++word) {
        std::uint64_t bytes;
        std::memcpy(&bytes, cursor + 8 * word, sizeof bytes);
        separators |= gather(lineScan::bytesEqual(bytes, separator)) << (8 * word);
        lineFeeds |= gather(lineScan::bytesEqual(bytes, '\n')) << (8 * word);
    }
#endif
}

// Bytes plainLineEnd may look at from its cursor.
constexpr std::ptrdiff_t kPlainLineReadable = 64;

// The line feed that ends the line at cursor when one does within kPlainLineReadable
// bytes (which must be readable) and no carriage return comes before it; nullptr
// otherwise. `separators` is then the count of the line's bytes that are separator, or
// that are a space or a tab when blanksSeparate.
inline const char* plainLineEnd(const char* cursor, char separator, bool blanksSeparate, std::size_t& separators) {
#ifdef __SSE2__
    // Sixteen bytes at a time; a byte counter a lane counts the separators, summed once
    // the line end is found.
    constexpr std::ptrdiff_t kBlock = 16;
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i oneSeparator = _mm_set1_epi8(blanksSeparate ? ' ' : separator);
    const __m128i otherSeparator = _mm_set1_epi8(blanksSeparate ? '\t' : separator);
    __m128i counters = _mm_setzero_si128();
    for (std::ptrdiff_t offset = 0; offset < kPlainLineReadable; offset += kBlock) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cursor + offset));
        const __m128i separatorBytes =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, oneSeparator), _mm_cmpeq_epi8(bytes, otherSeparator));
        const auto lineEnds = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn))));
        if (lineEnds != 0) {
            const int endByte = __builtin_ctz(lineEnds);
            const char* const lineEnd = cursor + offset + endByte;
            if (*lineEnd != '\n') return nullptr;
            const __m128i beforeEnd =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(lineScan::kFirstBytesSet + kBlock - endByte));
            counters = _mm_sub_epi8(counters, _mm_and_si128(separatorBytes, beforeEnd));
            const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
            separators = static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                         static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
            return lineEnd;
        }
        counters = _mm_sub_epi8(counters, separatorBytes);
    }
    return nullptr;
#else
    using lineScan::bytesEqual;
    std::size_t counted = 0;
    for (std::ptrdiff_t offset = 0; offset < kPlainLineReadable; offset += 8) {
        std::uint64_t word;
        std::memcpy(&word, cursor + offset, sizeof word);
        const std::uint64_t lineEnds = bytesEqual(word, '\n') | bytesEqual(word, '\r');
        std::uint64_t separatorBytes =
            blanksSeparate ? bytesEqual(word, ' ') | bytesEqual(word, '\t') : bytesEqual(word, separator);
        if (lineEnds != 0) {
            const int endBit = __builtin_ctzll(lineEnds);
            const char* const lineEnd = cursor + offset + (endBit >> 3);
            if (*lineEnd != '\n') return nullptr;
            separatorBytes &= (std::uint64_t{1} << endBit) - 1;
            separators = counted + lineScan::highBitsSet(separatorBytes);
            return lineEnd;
        }
        counted += lineScan::highBitsSet(separatorBytes);
    }
    return nullptr;
#endif
}
