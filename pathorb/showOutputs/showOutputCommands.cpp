/*
 * Connects one ShowOutputs to the player's OSC commands, launch options and status report. A
 * command checks its arguments, changes the outputs and replies with the values now in force; a
 * refused one replies with the reason. Options start from text instead and return an empty string
 * when taken, else the error to show. Both routes share the same range checks, so a rate or scale
 * refused as a command is refused at launch too. The handlers hold references into the
 * ShowOutputs, which therefore has to outlive the tables and the list of status sources.
 */
#include "showOutputs/showOutputCommands.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "player/launchSettings.h"

namespace {

constexpr const char* kTargetsAreLocal = "targets are set from this machine only";
constexpr const char* kPsnRateRefusal = "the rate is 60 to 1000 frames a second";
constexpr const char* kAdmOscRateRefusal = "the rate is above 0 and at most 1000 a second";
constexpr const char* kScaleRefusal = "the scale is a number other than 0";

// count finite numbers separated by commas, or nothing.
std::optional<std::vector<double>> numbersIn(const std::string& text, std::size_t count) {
    std::vector<double> numbers;
    std::size_t start = 0;
    for (;;) {
        // The last field has no comma after it and runs to the end of the text: "1,2" gives "1",
        // then "2". A trailing comma leaves an empty last field, so "1,2," is refused, as is an
        // empty text.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string field = text.substr(start, comma - start);
        char* end = nullptr;
        // strtod sets errno for a number out of range but does not clear it on success, so an
        // older error would otherwise refuse a good number.
        errno = 0;
        const double value = std::strtod(field.c_str(), &end);
        // strtod stops at the first character it cannot use: "1x" leaves end at the x and is
        // refused. It also reads "inf" and "nan", which the isfinite test turns away.
        if (field.empty() || *end != '\0' || errno != 0 || !std::isfinite(value)) return std::nullopt;
        numbers.push_back(value);
        if (comma == text.size()) break;
        start = comma + 1;
    }
    // The count is compared after the whole text has parsed, so "1,2" for a count of 3 gives
    // nothing rather than a short list that callers would index past.
    if (numbers.size() != count) return std::nullopt;
    return numbers;
}

// NaN fails these comparisons and infinity the upper bound, here and in isAdmOscRate. A scale has
// no such range, so isScale tests for a finite value itself; it may be negative, which mirrors the
// positions.
bool isPsnRate(double rate) { return rate >= kPsnLowestRate && rate <= kPsnHighestRate; }
bool isAdmOscRate(double rate) { return rate > 0 && rate <= kAdmOscHighestRate; }
bool isScale(double scale) { return std::isfinite(scale) && scale != 0; }

// Each axis's low end below its high end.
std::optional<DataBox> boxOf(const std::vector<double>& numbers) {
    // The low corner comes first, then the high one. Six entries are read without a check, so
    // callers count them beforehand. The three false flags mark no axis as empty.
    DataBox box{{numbers[0], numbers[1], numbers[2]}, {numbers[3], numbers[4], numbers[5]}, {false, false, false}};
    for (int axis = 0; axis < 3; ++axis) {
        // Negating the comparison refuses NaN along with equal or swapped ends: 0 0 0 0 1 1 fails
        // on x, because 0 is not below 0. A box that passes has some width on each axis to map to
        // -1..1.
        if (!(box.lowest[axis] < box.highest[axis])) return std::nullopt;
    }
    return box;
}

std::vector<ReplyValue> boxValues(const std::optional<DataBox>& box) {
    // With no box set, ADM-OSC spans the data's own box, and the reply holds the word "data" in
    // place of six numbers.
    if (!box) return {std::string("data")};
    std::vector<ReplyValue> values;
    for (const double value : box->lowest) values.emplace_back(static_cast<float>(value));
    for (const double value : box->highest) values.emplace_back(static_cast<float>(value));
    return values;
}

std::vector<double> numberArguments(const ofxOscMessage& message) {
    std::vector<double> numbers;
    for (int i = 0; i < message.getNumArgs(); ++i) numbers.push_back(numberArgument(message, i));
    return numbers;
}

CommandOutcome psnCommand(PsnOutput& psn, PlayerCall& call) {
    // Any number but 0 switches on. The reply below is read back from the settings, so it tells
    // the state after the switch and not merely what was asked.
    const std::string why = switchPsn(psn, numberArgument(call.message, 0) != 0);
    if (!why.empty()) return CommandOutcome::fail(why);
    return CommandOutcome::done({psn.settings.enabled ? 1 : 0, psn.settings.target.text()});
}

CommandOutcome psnTargetCommand(PsnOutput& psn, PlayerCall& call) {
    // The sender is checked before the text is parsed, so another machine gets the same refusal
    // whatever target it names.
    if (call.context.settings.isRemoteSender(call.sender)) return CommandOutcome::fail(kTargetsAreLocal);
    const std::string text = stringArgument(call.message, 0);
    // The port may be left out here: "HOST" becomes HOST:56565, and the reply spells out the port
    // that was filled in.
    const auto target = parseHostAndPort(text, kPsnPort);
    if (!target) return CommandOutcome::fail("\"" + text + "\" is not ADDRESS[:PORT]");
    const std::string why = aimPsn(psn, *target);
    if (!why.empty()) return CommandOutcome::fail(why);
    return CommandOutcome::done({target->text()});
}

CommandOutcome psnRateCommand(PsnOutput& psn, PlayerCall& call) {
    const double rate = numberArgument(call.message, 0);
    if (!isPsnRate(rate)) return CommandOutcome::fail(kPsnRateRefusal);
    psn.settings.rate = rate;
    // The sender is given the rate as well as the setting, which is why this command is not a
    // plain numberSetting: that would write the setting alone.
    psn.sender.setRate(rate);
    return CommandOutcome::done({static_cast<float>(rate)});
}

CommandOutcome admOscCommand(AdmOscOutput& admOsc, PlayerCall& call) {
    if (call.context.settings.isRemoteSender(call.sender)) return CommandOutcome::fail(kTargetsAreLocal);
    const std::string text = stringArgument(call.message, 0);
    // ADM-OSC has no port to fall back on, so "HOST" alone is refused, unlike a PosiStageNet
    // target.
    const auto target = parseHostAndPort(text);
    if (!target) return CommandOutcome::fail("\"" + text + "\" is not HOST:PORT");
    const std::string why = addAdmOscDestination(admOsc, *target);
    if (!why.empty()) return CommandOutcome::fail(why);
    // The reply ends with the number of destinations after the addition, as the replies to a
    // removal do, so a client can follow the count.
    return CommandOutcome::done({target->text(), static_cast<int32_t>(admOsc.destinations.size())});
}

CommandOutcome admOscRemoveCommand(AdmOscOutput& admOsc, PlayerCall& call) {
    const std::string text = stringArgument(call.message, 0);
    auto& destinations = admOsc.destinations;
    // Tested before parsing, since "all" has no port and would not parse as a destination.
    if (text == "all") {
        destinations.clear();
        return CommandOutcome::done({0});
    }
    const auto target = parseHostAndPort(text);
    // Text that does not parse matches no destination and ends in the same refusal as an unknown
    // one. Hosts are compared as written, so a name does not match its own address, while the port
    // is compared as a number.
    const auto named =
        std::find_if(destinations.begin(), destinations.end(),
                     [&](const AdmOscDestination& destination) { return target && destination.target == *target; });
    if (named == destinations.end()) return CommandOutcome::fail("no destination \"" + text + "\"");
    destinations.erase(named);
    return CommandOutcome::done({static_cast<int32_t>(destinations.size())});
}

CommandOutcome admOscBoxCommand(AdmOscOutput& admOsc, std::optional<DataBox> box) {
    admOsc.settings.box = box;
    // What was sent under the old box was mapped to other values, so each destination's sent
    // record is emptied along with the change.
    for (AdmOscDestination& destination : admOsc.destinations) destination.sent.clear();
    return CommandOutcome::done(boxValues(admOsc.settings.box));
}

// A command that sets one number when check takes it.
CommandHandler numberSetting(double& setting, std::function<bool(double)> check, std::string refusal) {
    // The handler owns its check and refusal but refers to the setting, which must stay where it
    // is while the table is in use. The setting keeps the double; the reply carries it as a float.
    return [&setting, check = std::move(check), refusal = std::move(refusal)](PlayerCall& call) {
        const double value = numberArgument(call.message, 0);
        if (!check(value)) return CommandOutcome::fail(refusal);
        setting = value;
        return CommandOutcome::done({static_cast<float>(value)});
    };
}

// An option that sets one number when check takes it.
OptionHandler numberOption(double& setting, std::function<bool(double)> check, std::string what) {
    // An empty string means the option was taken. It is written std::string() because both returns
    // of the lambda must have one type for its return type to be deduced.
    return [&setting, check = std::move(check), what = std::move(what)](const std::string& value) {
        const auto numbers = numbersIn(value, 1);
        if (!numbers || !check((*numbers)[0])) return "\"" + value + "\" is not " + what;
        setting = (*numbers)[0];
        return std::string();
    };
}

}  // namespace

void addShowOutputCommands(CommandTable& table, ShowOutputs& outputs) {
    PsnOutput& psn = outputs.psn;
    AdmOscOutput& admOsc = outputs.admOsc;
    table.add({"/pathorb/psn", "b", "send every visible track as a PosiStageNet tracker (1) or stop (0)",
               [&psn](PlayerCall& call) { return psnCommand(psn, call); }, DuringLoads::answerAtOnce});
    table.add({"/pathorb/psn/target", "s", "where PosiStageNet goes: \"ADDRESS[:PORT]\" (default 236.10.10.10:56565)",
               [&psn](PlayerCall& call) { return psnTargetCommand(psn, call); }, DuringLoads::answerAtOnce});
    table.add({"/pathorb/psn/scale", "n", "PosiStageNet's metres a unit of the data (default 1)",
               numberSetting(psn.settings.scale, isScale, kScaleRefusal), DuringLoads::answerAtOnce});
    table.add({"/pathorb/psn/origin", "nnn", "the data's point at PosiStageNet's origin (default 0 0 0)",
               [&psn](PlayerCall& call) {
                   // The three indexes rely on the "nnn" pattern above having let through exactly
                   // three numbers.
                   const std::vector<double> numbers = numberArguments(call.message);
                   psn.settings.origin = {numbers[0], numbers[1], numbers[2]};
                   return CommandOutcome::done({static_cast<float>(numbers[0]), static_cast<float>(numbers[1]),
                                                static_cast<float>(numbers[2])});
               },
               DuringLoads::answerAtOnce});
    table.add({"/pathorb/psn/rate", "n",
               "PosiStageNet data frames a second, 60 to 1000 (default 60), whatever the frame rate",
               [&psn](PlayerCall& call) { return psnRateCommand(psn, call); }, DuringLoads::answerAtOnce});
    table.add({"/pathorb/adm-osc", "s",
               "send every visible track as ADM-OSC object /adm/obj/N/xyz to \"HOST:PORT\" too",
               [&admOsc](PlayerCall& call) { return admOscCommand(admOsc, call); }, DuringLoads::answerAtOnce});
    table.add({"/pathorb/adm-osc/remove", "s",
               "stop sending ADM-OSC to \"HOST:PORT\", or to every destination (\"all\")",
               [&admOsc](PlayerCall& call) { return admOscRemoveCommand(admOsc, call); }, DuringLoads::answerAtOnce});
    table.add({"/pathorb/adm-osc/rate", "n", "ADM-OSC positions a second at most (default 50)",
               numberSetting(admOsc.settings.rate, isAdmOscRate, kAdmOscRateRefusal), DuringLoads::answerAtOnce});
    // Six numbers, as "n*" takes them: six number arguments would be 4^6 forms of type tags.
    table.add({"/pathorb/adm-osc/box", "n*",
               "the box x0 y0 z0 x1 y1 z1 of the data that ADM-OSC's -1..1 spans, each low end below its high end",
               [&admOsc](PlayerCall& call) {
                   const std::vector<double> numbers = numberArguments(call.message);
                   // "n*" does not fix the count, so it is checked here before boxOf reads six
                   // entries. Five numbers and a box with swapped ends get the same refusal.
                   const auto box = numbers.size() == 6 ? boxOf(numbers) : std::nullopt;
                   if (!box)
                       return CommandOutcome::fail("the box is x0 y0 z0 x1 y1 z1, each low end below its high end");
                   return admOscBoxCommand(admOsc, box);
               },
               DuringLoads::answerAtOnce});
    // Setting no box goes through the same path as setting one, so the sent records are emptied
    // here too.
    table.add({"/pathorb/adm-osc/box/data", "", "ADM-OSC's -1..1 spans the box of every visible track's rows (default)",
               [&admOsc](PlayerCall&) { return admOscBoxCommand(admOsc, std::nullopt); }, DuringLoads::answerAtOnce});
}

void addShowOutputStatus(std::vector<StatusSource>& sources, const ShowOutputs& outputs) {
    // The source reads the outputs each time a status is gathered, so the pairs appear and vanish
    // as an output is switched on or off, with no new registration.
    sources.push_back([&outputs](const PlayerContext&, StatusPairs& pairs) {
        if (outputs.psn.settings.enabled) {
            pairs.emplace_back("psn-target", outputs.psn.settings.target.text());
            pairs.emplace_back("psn-trackers", static_cast<int32_t>(outputs.psn.lastTrackers));
        }
        if (!outputs.admOsc.destinations.empty()) {
            pairs.emplace_back("adm-osc-destinations", admOscDestinationsText(outputs.admOsc));
            pairs.emplace_back("adm-osc-objects", static_cast<int32_t>(outputs.admOsc.lastObjects));
        }
    });
}

void addShowOutputOptions(OptionTable& table, ShowOutputs& outputs) {
    // The PosiStageNet options write settings and touch neither the socket nor the sender, so
    // their order on the command line does not matter: --psn may come before or after
    // --psn-target.
    PsnSettings& psn = outputs.psn.settings;
    AdmOscOutput& admOsc = outputs.admOsc;
    table.add({"--psn", "", "send every visible track as a PosiStageNet tracker", [&psn](const std::string&) {
                   psn.enabled = true;
                   return std::string();
               }});
    table.add({"--psn-target", "ADDRESS[:PORT]", "where PosiStageNet goes (default 236.10.10.10:56565)",
               [&psn](const std::string& value) {
                   const auto target = parseHostAndPort(value, kPsnPort);
                   if (!target) return "\"" + value + "\" is not ADDRESS[:PORT]";
                   psn.target = *target;
                   return std::string();
               }});
    table.add({"--psn-scale", "F", "PosiStageNet's metres a unit of the data (default 1)",
               numberOption(psn.scale, isScale, "a scale (a number other than 0)")});
    table.add({"--psn-origin", "X,Y,Z", "the data's point at PosiStageNet's origin (default 0,0,0)",
               [&psn](const std::string& value) {
                   const auto numbers = numbersIn(value, 3);
                   if (!numbers) return "\"" + value + "\" is not X,Y,Z";
                   psn.origin = {(*numbers)[0], (*numbers)[1], (*numbers)[2]};
                   return std::string();
               }});
    table.add({"--psn-rate", "HZ",
               "PosiStageNet data frames a second, 60 to 1000 (default 60), whatever the frame rate",
               numberOption(psn.rate, isPsnRate, "a rate of 60 to 1000")});
    table.add({"--adm-osc", "HOST:PORT",
               "send every visible track as ADM-OSC object /adm/obj/N/xyz there (again for more)",
               [&admOsc](const std::string& value) {
                   const auto target = parseHostAndPort(value);
                   if (!target) return "\"" + value + "\" is not HOST:PORT";
                   // Unlike --psn-target, this adds the destination at once, so a failure to add
                   // it surfaces as this option's error. Repeating the option adds further
                   // destinations.
                   const std::string why = addAdmOscDestination(admOsc, *target);
                   return why.empty() ? why : "--adm-osc " + value + ": " + why;
               }});
    table.add({"--adm-osc-rate", "HZ", "ADM-OSC positions a second at most (default 50)",
               numberOption(admOsc.settings.rate, isAdmOscRate, "a rate above 0 and at most 1000")});
    table.add({"--adm-osc-box", "X0,Y0,Z0,X1,Y1,Z1", "the box of the data ADM-OSC's -1..1 spans (default: the data's)",
               [&admOsc](const std::string& value) {
                   const auto numbers = numbersIn(value, 6);
                   // numbersIn has already insisted on six numbers, so boxOf can index them:
                   // "0,0,0,10,5,4" gives the low corner 0 0 0 and the high corner 10 5 4.
                   const auto box = numbers ? boxOf(*numbers) : std::nullopt;
                   if (!box) return "\"" + value + "\" is not X0,Y0,Z0,X1,Y1,Z1 with each low end below its high end";
                   admOsc.settings.box = box;
                   return std::string();
               }});
}
