/*
 * Holds the rules for trail lengths and camera modes that the commands, keys and options share, so
 * all of them accept the same values and names.
 */
#include "view/viewSettings.h"

#include <array>
#include <cstddef>

namespace {

// Both arrays are indexed by the enum's numeric value, so their order must match CameraMode; a new
// mode needs an entry in each.
constexpr std::array<CameraMode, 4> kCameraCycle = {CameraMode::fixed, CameraMode::orbit, CameraMode::follow,
                                                    CameraMode::fit};
constexpr std::array<const char*, 4> kCameraNames = {"fixed", "orbit", "follow", "fit"};

std::size_t cameraIndex(CameraMode mode) { return static_cast<std::size_t>(mode); }

}  // namespace

bool isTrailLength(int rows) { return rows >= kTrailWhole; }

int nextTrailLength(int rows) {
    if (rows == kTrailOff) return kTrailKeyRows;
    if (rows == kTrailKeyRows) return kTrailWhole;
    return kTrailOff;
}

// The remainder closes the cycle: from fit, index 3, (3 + 1) % 4 gives 0, which is fixed.
CameraMode nextCameraMode(CameraMode mode) { return kCameraCycle[(cameraIndex(mode) + 1) % kCameraCycle.size()]; }

const char* cameraModeName(CameraMode mode) { return kCameraNames[cameraIndex(mode)]; }

std::optional<CameraMode> cameraModeNamed(const std::string& name) {
    for (std::size_t index = 0; index < kCameraNames.size(); ++index) {
        if (name == kCameraNames[index]) return kCameraCycle[index];
    }
    return std::nullopt;
}
