/*
 * Reads a C3D motion capture into one table per point, with a row and a residual for every frame.
 * C3dReader takes the header and parameters in order from a stream, then the frames by offset on
 * several threads. Its read finds the processor type first, since the other numbers depend on it;
 * readParameters collects the parameters, layOut joins them with the header into a Layout and
 * holds it against the file's size, and readFrames sizes the tables before decoding pieces into
 * them. readC3dFrom and readC3dBytes differ in where the bytes come from.
 */
#include "paths/c3dFile.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "namedFileBytes.h"
#include "paths/longFormFile.h"

namespace {

// The unit a C3D file is laid out in: the header is one block, and the places of the parameters
// and the data are given as block numbers counted from 1.
constexpr std::size_t kBlock = 512;
constexpr unsigned char kKey = 0x50;
constexpr std::size_t kReadBuffer = std::size_t{1} << 20;

// The largest residual kept: what a float holds.
constexpr double kLargestValue = std::numeric_limits<float>::max();

// The values are those of the fourth byte of the parameter section, so read casts that byte
// straight to this type once it is known to be 84 to 86.
enum class Processor { intel = 84, dec = 85, mips = 86 };

// The frames are read and decoded in pieces of about this many bytes, on several threads.
constexpr std::uint64_t kPieceBytes = std::uint64_t{4} << 20;

// Fills size bytes at into from the file's bytes at offset; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, unsigned char* into, std::size_t size)>;

// Runs work(index) for every index below count on `threads` threads (the caller's among
// them), each taking the next index not yet taken.
template <typename Work>
void forEachOnThreads(std::size_t count, unsigned threads, Work&& work) {
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        // fetch_add gives each index to one thread alone; a thread that draws one at or past count
        // stops.
        for (std::size_t index; (index = next.fetch_add(1)) < count;) work(index);
    };
    std::vector<std::thread> helpers;
    // Starts at 1 because the caller is a worker too: 8 threads for 3 indexes start 2 helpers, and
    // a count of 0 or 1 starts none.
    for (unsigned helper = 1; helper < std::min<std::size_t>(threads, count); ++helper) helpers.emplace_back(worker);
    worker();
    // The helpers use next and work by reference, so they must end before this returns.
    for (std::thread& helper : helpers) helper.join();
}

// Numbers as the file's processor wrote them.
class Numbers {
public:
    explicit Numbers(Processor processor) : processor(processor) {}

    // Only MIPS puts the high byte first; DEC shares Intel's order for 16-bit words and differs in
    // floats alone.
    std::uint16_t unsigned16(const unsigned char* at) const {
        return processor == Processor::mips ? static_cast<std::uint16_t>(at[0] << 8 | at[1])
                                            : static_cast<std::uint16_t>(at[1] << 8 | at[0]);
    }
    std::int16_t signed16(const unsigned char* at) const { return static_cast<std::int16_t>(unsigned16(at)); }
    float float32(const unsigned char* at) const {
        std::uint32_t bits;
        if (processor == Processor::mips) {
            bits = std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
        } else if (processor == Processor::intel) {
            bits = std::uint32_t{at[3]} << 24 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[1]} << 8 | at[0];
        } else {
            // A VAX F float: its two 16-bit words high first, each little-endian, and an
            // exponent that reads as IEEE's times 4.
            bits = std::uint32_t{at[1]} << 24 | std::uint32_t{at[0]} << 16 | std::uint32_t{at[3]} << 8 | at[2];
        }
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // For example, the DEC bytes 80 40 00 00 make the bits 0x40800000, which IEEE reads as 4,
        // and a quarter of that is the 1 that was written.
        return processor == Processor::dec ? value / 4 : value;
    }

private:
    Processor processor;
};

// The bytes a ReadBytes gives, taken in order.
class ByteStream {
public:
    // Keeps a reference to read, which must outlive the stream.
    explicit ByteStream(const ReadBytes& read) : read(read), buffer(kReadBuffer) {}

    // False when the bytes run out first; those copied up to then are used up.
    bool take(unsigned char* into, std::size_t count) {
        while (count > 0) {
            if (at == end && !refill()) return false;
            const std::size_t taken = std::min(count, end - at);
            std::memcpy(into, buffer.data() + at, taken);
            at += taken;
            into += taken;
            count -= taken;
        }
        return true;
    }
    // The source gives its bytes only in order, so skipping reads them and lets them go.
    bool skip(std::uint64_t count) {
        while (count > 0) {
            if (at == end && !refill()) return false;
            const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(count, end - at));
            at += taken;
            count -= taken;
        }
        return true;
    }
    // The position in the file, not what was read ahead: after one refill of 1048576 bytes and a
    // take of 512, 1048064 are still unread and this gives 512. layOut relies on it to know where
    // the parameters end.
    std::uint64_t taken() const { return consumed - (end - at); }

private:
    // Overwrites the buffer, so it may be called only when all of it has been taken. A read of 0
    // bytes is the end.
    bool refill() {
        at = 0;
        end = read(buffer.data(), buffer.size());
        consumed += end;
        return end > 0;
    }

    const ReadBytes& read;
    std::vector<char> buffer;
    std::size_t at = 0, end = 0;
    std::uint64_t consumed = 0;
};

struct Parameter {
    int type = 0;  // -1 characters, 1 bytes, 2 16-bit integers, 4 floats
    std::vector<std::size_t> dimensions;
    std::vector<unsigned char> data;

    // No dimensions make a single value, since the product starts at 1; a dimension of 0 makes
    // none. Dimensions 4 and 30 make 120.
    std::size_t count() const {
        std::size_t values = 1;
        for (const std::size_t dimension : dimensions) values *= dimension;
        return values;
    }
};

using Parameters = std::map<std::string, Parameter>;

// Group and parameter names are stored in capitals, so that lookups such as "POINT:USED" match
// however the file spells them.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The groups and parameters of the parameter blocks, by "GROUP:NAME"; or why not.
std::optional<std::string> readParameters(const std::vector<unsigned char>& blocks, const Numbers& numbers,
                                          Parameters& into) {
    const char* const overrun = "its parameters run past their blocks";
    // A group's record carries its id negated and a parameter's the plain id of its group: a
    // record with id -3 names the group that parameters with id 3 belong to.
    std::map<int, std::string> groups;
    struct Pending {
        int group;
        std::string name;
        Parameter parameter;
    };
    // Parameters wait here until all records are read, because one may come before the record that
    // names its group.
    std::vector<Pending> pending;
    // The section's own four bytes, block count and processor among them, come before the first
    // record.
    std::size_t at = 4;
    while (at + 2 <= blocks.size()) {
        // The length is signed, a negative one marking a locked entry, so -5 is a name of 5
        // characters just as 5 is.
        const auto nameLength = static_cast<std::size_t>(std::abs(static_cast<int8_t>(blocks[at])));
        const int id = static_cast<int8_t>(blocks[at + 1]);
        // A record without a name or an id ends the list, as the zeros that fill up the last block
        // do.
        if (nameLength == 0 || id == 0) break;
        const std::size_t offsetAt = at + 2 + nameLength;
        if (offsetAt + 2 > blocks.size()) return overrun;
        const std::string name = upper(std::string(blocks.begin() + at + 2, blocks.begin() + offsetAt));
        // Counted from where this number itself stands. A record at 4 with a 5-letter name has it
        // at 11, so a value of 20 puts the next record at 31.
        const int next = numbers.signed16(&blocks[offsetAt]);
        const std::size_t body = offsetAt + 2;
        if (id < 0) {
            groups[-id] = name;
        } else {
            if (body + 2 > blocks.size()) return overrun;
            Parameter parameter;
            parameter.type = static_cast<int8_t>(blocks[body]);
            const std::size_t rank = blocks[body + 1];
            if (body + 2 + rank > blocks.size()) return overrun;
            // Each dimension is one unsigned byte, so none exceeds 255.
            for (std::size_t d = 0; d < rank; ++d) parameter.dimensions.push_back(blocks[body + 2 + d]);
            const std::size_t dataAt = body + 2 + rank;
            // The type's size is its absolute value, characters being -1: 3 by 4 floats take 12 *
            // 4 = 48 bytes.
            const std::size_t bytes = parameter.count() * static_cast<std::size_t>(std::abs(parameter.type));
            if (dataAt + bytes > blocks.size()) return overrun;
            parameter.data.assign(blocks.begin() + dataAt, blocks.begin() + dataAt + bytes);
            pending.push_back({id, name, std::move(parameter)});
        }
        // Zero or less marks the last record, which has been stored by now. Stopping here also
        // keeps the walk moving forward, so it must end.
        if (next <= 0) break;
        at = offsetAt + static_cast<std::size_t>(next);
    }
    for (Pending& parameter : pending) {
        const auto group = groups.find(parameter.group);
        // A parameter whose group was never named is left out; of two with the same full name the
        // later one stays.
        if (group != groups.end()) into[group->second + ":" + parameter.name] = std::move(parameter.parameter);
    }
    return std::nullopt;
}

// A parameter's first value as a number (16-bit integers read unsigned: counts), or none.
std::optional<double> firstNumber(const Parameters& parameters, const char* key, const Numbers& numbers) {
    const auto found = parameters.find(key);
    if (found == parameters.end() || found->second.data.empty()) return std::nullopt;
    const Parameter& parameter = found->second;
    // The data was found not empty above, so a byte can be read at once, while the wider types
    // check their size first. Characters give no number.
    switch (parameter.type) {
        case 1:
            return parameter.data[0];
        case 2:
            return parameter.data.size() >= 2 ? std::optional<double>(numbers.unsigned16(parameter.data.data()))
                                              : std::nullopt;
        case 4:
            return parameter.data.size() >= 4 ? std::optional<double>(numbers.float32(parameter.data.data()))
                                              : std::nullopt;
        default:
            return std::nullopt;
    }
}

// A field of two 16-bit words, low first: a frame number past 65535.
std::optional<std::uint32_t> wideNumber(const Parameters& parameters, const char* key, const Numbers& numbers) {
    const auto found = parameters.find(key);
    if (found == parameters.end() || found->second.type != 2 || found->second.data.size() < 4) return std::nullopt;
    const unsigned char* data = found->second.data.data();
    // For example, the words 4464 and 1 make 4464 + 65536 = 70000.
    return std::uint32_t{numbers.unsigned16(data)} | std::uint32_t{numbers.unsigned16(data + 2)} << 16;
}

// A parameter of characters as its strings (the first dimension their length), spaces
// and NULs at their ends taken off.
std::vector<std::string> strings(const Parameters& parameters, const char* key) {
    std::vector<std::string> texts;
    const auto found = parameters.find(key);
    if (found == parameters.end() || found->second.type != -1) return texts;
    const Parameter& parameter = found->second;
    // Without dimensions all the data is one string. With dimensions 4 and 3, the 12 bytes are
    // three strings of 4.
    const std::size_t length = parameter.dimensions.empty() ? parameter.data.size() : parameter.dimensions[0];
    // A length of 0 would keep the loop below from advancing.
    if (length == 0) return texts;
    for (std::size_t at = 0; at + length <= parameter.data.size(); at += length) {
        std::string text(parameter.data.begin() + at, parameter.data.begin() + at + length);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
        texts.push_back(text);
    }
    return texts;
}

// Gives every point an id of its own, in the points' order. A point takes the id made from its
// label unless that is missing, not valid or taken already; then it gets its number counted from
// 1, so when the first two labels make the same id the second point becomes "point-2". Should that
// be taken too, underscores are added until it is not.
std::vector<std::string> idsOf(const std::vector<std::string>& labels, std::size_t points) {
    std::vector<std::string> ids;
    std::set<std::string> taken;
    for (std::size_t point = 0; point < points; ++point) {
        std::string id = point < labels.size() ? pathIdFrom(labels[point]) : std::string();
        if (!isPathId(id) || taken.count(id)) id = "point-" + std::to_string(point + 1);
        while (taken.count(id)) id += "_";
        taken.insert(id);
        ids.push_back(id);
    }
    return ids;
}

// Where the frames lie and how to read them. layOut fills it from the header and the parameters,
// and the decoding threads then only read it.
struct Layout {
    std::size_t points = 0;
    std::uint64_t frames = 0;
    std::size_t analogWords = 0;
    double scale = 1;
    bool floats = false;
    std::uint64_t dataOffset = 0;
    double rate = 0;
    std::vector<std::string> ids;
    // Each point has four words, with the frame's analog words after all of them. 50 points and 40
    // analog words make 240 words: 480 bytes as integers, 960 as floats.
    std::uint64_t frameBytes() const { return (4 * points + analogWords) * (floats ? 4 : 2); }
};

// Good for one read, as its stream only moves forward. The order is fixed: the stream must have
// passed the parameters before layOut compares its position with the start of the data.
class C3dReader {
public:
    // read gives the file's bytes in order (its header and parameters are read so);
    // readAt those at an offset, from any thread (its frames are read so).
    C3dReader(const ReadBytes& read, ReadAt readAt, std::string name, std::uint64_t fileBytes, ParseProgress* progress)
        : stream(read), readAt(std::move(readAt)), name(std::move(name)), fileBytes(fileBytes), progress(progress) {}

    PathTablesRead read() {
        unsigned char header[kBlock];
        if (!stream.take(header, kBlock) || header[1] != kKey || header[0] < 2) return refused("is not a C3D file");
        // The first byte is the number of the block the parameters start in. Block 1, the header,
        // is already taken, so a 2 skips nothing and a 4 skips two blocks.
        if (!stream.skip((header[0] - 2) * std::uint64_t{kBlock})) return refused("ends before its parameters");
        // Taken ahead of the rest because they tell how many blocks follow and which processor
        // wrote the numbers, the header's included.
        unsigned char start[4];
        if (!stream.take(start, 4)) return refused("ends before its parameters");
        const int processor = start[3];
        if (processor < 84 || processor > 86) {
            return refused("names no processor type C3D knows (" + std::to_string(processor) + ")");
        }
        this->processor = static_cast<Processor>(processor);
        const Numbers numbers(this->processor);
        // A count of 0 is read as one block.
        const std::size_t blockCount = std::max<std::size_t>(start[2], 1);
        std::vector<unsigned char> blocks(blockCount * kBlock);
        // Put back at the front, so that readParameters counts its positions from the section's
        // start.
        std::memcpy(blocks.data(), start, 4);
        if (!stream.take(blocks.data() + 4, blocks.size() - 4)) return refused("ends before its parameters end");
        Parameters parameters;
        if (const auto why = readParameters(blocks, numbers, parameters)) return refused(*why);
        Layout layout;
        if (const auto why = layOut(header, numbers, parameters, layout)) return refused(*why);
        return readFrames(layout);
    }

private:
    PathTablesRead refused(const std::string& why) const { return {name + ": " + why, {}}; }

    std::optional<std::string> layOut(const unsigned char* header, const Numbers& numbers, const Parameters& parameters,
                                      Layout& layout) const {
        layout.points = numbers.unsigned16(header + 2);
        // The parameter, where there is one, replaces the header's count.
        if (const auto used = firstNumber(parameters, "POINT:USED", numbers)) {
            layout.points = static_cast<std::size_t>(*used);
        }
        if (layout.points == 0) return "holds no points";
        if (layout.points > kMostLongFormPaths) {
            return "holds more than " + std::to_string(kMostLongFormPaths) + " points";
        }
        layout.analogWords = numbers.unsigned16(header + 4);
        const std::uint16_t first = numbers.unsigned16(header + 6), last = numbers.unsigned16(header + 8);
        // Both ends count: frames 1 to 450 are 450. A last frame before the first gives 0, which
        // the parameters below may still put right.
        layout.frames = last >= first ? std::uint64_t{last} - first + 1 : 0;
        const auto actualStart = wideNumber(parameters, "TRIAL:ACTUAL_START_FIELD", numbers);
        const auto actualEnd = wideNumber(parameters, "TRIAL:ACTUAL_END_FIELD", numbers);
        // The header's frame numbers are 16 bits wide and cannot tell a frame past 65535, so the
        // wide fields win when both are there and in order.
        if (actualStart && actualEnd && *actualEnd >= *actualStart) {
            layout.frames = std::uint64_t{*actualEnd} - *actualStart + 1;
        } else if (const auto frames = firstNumber(parameters, "POINT:FRAMES", numbers)) {
            // Taken only when larger: a header that stops at frame 65535 gives way to a float of
            // 70000, while a smaller number changes nothing.
            if (*frames > static_cast<double>(layout.frames)) layout.frames = static_cast<std::uint64_t>(*frames);
        }
        if (layout.frames == 0) return "holds no frames";
        layout.scale = numbers.float32(header + 12);
        // The sign of the scale tells the form: -0.1 means the coordinates are floats, 0.1 that
        // they are integers to be multiplied by it. Its size is kept either way, since residuals
        // are scaled in both forms.
        layout.floats = layout.scale < 0;
        layout.scale = std::fabs(layout.scale);
        if (!std::isfinite(layout.scale)) return "holds a scale that is not a number";
        std::uint64_t dataBlock = numbers.unsigned16(header + 16);
        if (dataBlock == 0) {
            if (const auto start = firstNumber(parameters, "POINT:DATA_START", numbers)) {
                dataBlock = static_cast<std::uint64_t>(*start);
            }
        }
        if (dataBlock < 2) return "names no block its data starts at";
        // Blocks count from 1, so data in block 11 starts at byte 5120. Block 1 is the header,
        // hence the refusal of anything below 2.
        layout.dataOffset = (dataBlock - 1) * kBlock;
        layout.rate = numbers.float32(header + 20);
        // Written as a negation so that a NaN fails it too. A rate still 0 after the parameter is
        // no refusal: the tables then go without times.
        if (!(layout.rate > 0) || !std::isfinite(layout.rate)) {
            layout.rate = firstNumber(parameters, "POINT:RATE", numbers).value_or(0);
        }
        // read has taken exactly the parameter blocks by now, so this is where they end.
        if (layout.dataOffset < stream.taken()) return "starts its data inside its parameters";
        // The offset is tested first, so that the subtraction cannot wrap below zero. All this
        // comes before readFrames sizes its tables by the frame count.
        if (layout.dataOffset > fileBytes || layout.frames * layout.frameBytes() > fileBytes - layout.dataOffset) {
            return "holds fewer frames than its header says (" + std::to_string(layout.frames) + ")";
        }
        std::vector<std::string> labels = strings(parameters, "POINT:LABELS");
        const std::vector<std::string> more = strings(parameters, "POINT:LABELS2");
        // The second list carries on where the first ends, as one dimension cannot count past 255
        // labels. Points beyond both are named by number.
        labels.insert(labels.end(), more.begin(), more.end());
        layout.ids = idsOf(labels, layout.points);
        return std::nullopt;
    }

    PathTablesRead readFrames(const Layout& layout) {
        // Made at its full length before the threads start, so that no table moves while they
        // write.
        std::vector<std::pair<std::string, PathTable>> tables(layout.points);
        for (std::size_t point = 0; point < layout.points; ++point) tables[point].first = layout.ids[point];
        const unsigned threads = decodeThreads(layout);
        // Sized (and so their pages mapped and cleared) on every thread at once: for a
        // large capture that is much of the read.
        forEachOnThreads(layout.points, threads, [&](std::size_t point) {
            PathTable& table = tables[point].second;
            table.rows.resize(layout.frames);
            if (layout.rate > 0) table.times.resize(layout.frames);
            table.columns.push_back({"residual", std::vector<float>(layout.frames)});
        });
        // At least one frame, even where a frame is larger than a piece. Frames of 480 bytes go
        // 8738 to a piece, so 100000 frames make 12 pieces, the last with 3882.
        const std::uint64_t framesAPiece = std::max<std::uint64_t>(1, kPieceBytes / layout.frameBytes());
        const std::uint64_t pieces = (layout.frames + framesAPiece - 1) / framesAPiece;
        std::atomic<bool> short_{false};
        // Each piece writes only the rows of its own frames, in tables already sized, so the
        // threads need no lock between them.
        forEachOnThreads(pieces, threads, [&](std::size_t piece) {
            const std::uint64_t first = piece * framesAPiece;
            const std::uint64_t count = std::min(framesAPiece, layout.frames - first);
            std::vector<unsigned char> bytes(count * layout.frameBytes());
            // Once one piece has failed, those not yet begun are passed over.
            if (short_ || !readAt(layout.dataOffset + first * layout.frameBytes(), bytes.data(), bytes.size())) {
                short_ = true;
                return;
            }
            for (std::uint64_t at = 0; at < count; ++at) {
                decodeFrame(layout, first + at, bytes.data() + at * layout.frameBytes(), tables);
            }
        });
        // Asked before short_, because a cancelled load makes readAt fail as well and would
        // otherwise be reported as a file with too few frames.
        if (cancelled()) return refused("load cancelled");
        if (short_) return refused("holds fewer frames than its header says (" + std::to_string(layout.frames) + ")");
        // Only now are all the rows in; each table is handled by one thread.
        forEachOnThreads(layout.points, threads, [&](std::size_t point) { takeMaximaOfRows(tables[point].second); });
        return {"", std::move(tables)};
    }

    void decodeFrame(const Layout& layout, std::uint64_t frame, const unsigned char* bytes,
                     std::vector<std::pair<std::string, PathTable>>& tables) const {
        const Numbers numbers(processor);
        const std::size_t word = layout.floats ? 4 : 2;
        // Rows count from 1, whatever number the header gives the first frame.
        const double rowNumber = static_cast<double>(frame + 1);
        for (std::size_t point = 0; point < layout.points; ++point) {
            // The points stand at the front of the frame: in integer form the third starts at byte
            // 2 * 4 * 2 = 16. The analog words behind them are stepped over.
            const unsigned char* values = bytes + point * 4 * word;
            double x, y, z, fourth;
            // Floats are already in the file's units, while integers become so through the scale.
            // The fourth word is left unscaled here in both forms, as it packs two bytes.
            if (layout.floats) {
                x = numbers.float32(values), y = numbers.float32(values + 4), z = numbers.float32(values + 8);
                fourth = numbers.float32(values + 12);
            } else {
                x = numbers.signed16(values) * layout.scale, y = numbers.signed16(values + 2) * layout.scale;
                z = numbers.signed16(values + 4) * layout.scale;
                fourth = numbers.signed16(values + 6);
            }
            PathTable& table = tables[point].second;
            // A negative fourth word marks a point that was not seen in this frame. A coordinate
            // that is not finite makes a gap as well, so no such number reaches a row.
            const bool hidden = fourth < 0 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z);
            table.rows[frame] = hidden ? gapRow(rowNumber) : PointRow{rowNumber, x, y, z};
            // The fourth word is 16 bits, in either form.
            const int residual = !hidden && fourth <= 0x7fff ? static_cast<int>(fourth) & 0xff : 0;
            // The residual is the low byte: a fourth word of 773 (0x0305) gives 5, and with a
            // scale of 0.1 that is 0.5. The limit keeps a huge scale within what the float column
            // can hold; a gap gets 0.
            table.columns[0].values[frame] = static_cast<float>(std::min(residual * layout.scale, kLargestValue));
            // Seconds from the first frame, which is at 0: at a rate of 100, the row at index 250
            // is at 2.5.
            if (layout.rate > 0) table.times[frame] = static_cast<double>(frame) / layout.rate;
        }
    }

    // Threads enough for the capture's size: a small one is decoded on the caller's alone.
    static unsigned decodeThreads(const Layout& layout) {
        const std::uint64_t bytes = layout.frames * layout.frameBytes();
        // One thread for each whole piece, within what the machine has: 40 MiB asks for 10 and
        // gets 8 on 8 cores. hardware_concurrency may answer 0 when it does not know, which counts
        // as 1.
        const std::uint64_t wanted = std::max<std::uint64_t>(1, bytes / kPieceBytes);
        return static_cast<unsigned>(
            std::min<std::uint64_t>(wanted, std::max(1u, std::thread::hardware_concurrency())));
    }

    bool cancelled() const { return progress && progress->cancel; }

    ByteStream stream;
    ReadAt readAt;
    std::string name;
    std::uint64_t fileBytes;
    ParseProgress* progress;
    Processor processor = Processor::intel;
};

}  // namespace

// Narrower than the test in read: the first byte must also be below 0x20, where no printable
// character lies, so that text with a P (0x50) as its second letter is not taken for a capture.
bool looksLikeC3d(const unsigned char* bytes, std::size_t size) {
    return size >= 2 && bytes[0] >= 2 && bytes[0] < 0x20 && bytes[1] == kKey;
}

PathTablesRead readC3dFrom(int fd, const std::string& name, ParseProgress* progress) {
    NamedFileBytes file(fd, progress);
    if (!file.refusal().empty()) return {name + ": " + file.refusal(), {}};
    const ReadBytes read = file.bytes();
    const ReadAt readAt = [fd, progress](std::uint64_t offset, unsigned char* into, std::size_t size) {
        if (progress && progress->cancel) return false;
        for (std::size_t done = 0; done < size;) {
            // pread leaves the descriptor's own position alone, so several threads can read at
            // once. It may give fewer bytes than asked, hence the loop; an interrupted call is
            // repeated, and the end of the file is a failure.
            const ssize_t got = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            done += static_cast<std::size_t>(got);
        }
        if (progress) progress->bytesDone += size;
        return true;
    };
    PathTablesRead result = C3dReader(read, readAt, name, file.size(), progress).read();
    // A failure of the file itself goes before the result, since the reader sees it merely as
    // bytes that ran out.
    if (!file.failure().empty()) return {name + ": " + file.failure(), {}};
    return result;
}

// The same reader over bytes in memory; with no progress given, it cannot be cancelled.
PathTablesRead readC3dBytes(const std::string& bytes, const std::string& name) {
    const ReadBytes read = bytesOfText(bytes);
    const ReadAt readAt = [&bytes](std::uint64_t offset, unsigned char* into, std::size_t size) {
        // Testing the offset first keeps the subtraction from wrapping.
        if (offset > bytes.size() || size > bytes.size() - offset) return false;
        std::memcpy(into, bytes.data() + offset, size);
        return true;
    };
    return C3dReader(read, readAt, name, bytes.size(), nullptr).read();
}
