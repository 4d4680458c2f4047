/*
 * Adds the view's options to the command-line table. Each handler turns its option's text into one
 * field of the shared ViewSettings and returns an empty string, or returns a message that quotes
 * the refused value and leaves the field as it was.
 */
#include "view/viewOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

// The handlers keep a reference to settings, so it must outlive every call the table makes to
// them.
void addViewOptions(OptionTable& table, ViewSettings& settings) {
    table.add({"--trail", "N", "draw the trail: the last N rows, -1 the whole path, 0 none (default)",
               [&settings](const std::string& value) {
                   char* end = nullptr;
                   // strtol sets errno on overflow but never clears it, so an old error would
                   // refuse a good number.
                   errno = 0;
                   const long rows = std::strtol(value.c_str(), &end, 10);
                   // Empty text needs its own test: strtol gives 0 with end on the terminator,
                   // which would pass as trail off. "12x" stops at the x and is refused. The
                   // INT_MAX test comes before the cast because, with a 64-bit long, 4294967295
                   // would narrow to -1, the whole path.
                   if (value.empty() || *end != '\0' || errno != 0 || rows > INT_MAX ||
                       !isTrailLength(static_cast<int>(rows))) {
                       return "\"" + value + "\" is not a trail length (-1, 0 or a number of rows)";
                   }
                   settings.trailRows = static_cast<int>(rows);
                   // Spelled as std::string because a lambda's returns must all deduce the same
                   // type, and the refusal is a std::string.
                   return std::string();
               }});
    table.add({"--overlay", "", "show the overlay (row, rate, state, file, frames per second)",
               [&settings](const std::string&) {
                   // The option takes no value, so its argument is ignored and it can only turn
                   // the overlay on.
                   settings.overlay = true;
                   return std::string();
               }});
    table.add({"--camera", "MODE", "the camera: fixed (default), orbit, follow or fit",
               [&settings](const std::string& value) {
                   const auto mode = cameraModeNamed(value);
                   // The mode is tested before it is dereferenced, so an unknown name never
                   // reaches settings.
                   if (!mode) return "\"" + value + "\" is not a camera (fixed, orbit, follow or fit)";
                   settings.camera = *mode;
                   return std::string();
               }});
    table.add({"--placement", "RULE", kPlacementHelp, [&settings](const std::string& value) {
                   const auto rule = placementRuleNamed(value);
                   if (!rule) return "\"" + value + "\" is not a placement (core or fit)";
                   settings.placement = *rule;
                   return std::string();
               }});
    table.add({"--up", "AXIS", kUpHelp, [&settings](const std::string& value) {
                   const auto up = upAxisNamed(value);
                   if (!up) return "\"" + value + "\" is not an up axis (y or z)";
                   settings.up = *up;
                   return std::string();
               }});
}
