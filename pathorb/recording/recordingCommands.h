#pragma once

#include <vector>

#include "player/commandTable.h"
#include "player/statusReport.h"
#include "recording/windowCapture.h"

// /pathorb/snapshot path, /pathorb/record/start path, /pathorb/record/stop (see
// windowCapture.h); and the status pair "recording" (the path being recorded to, or "").
// While commands may come from other machines, paths stay inside the working directory.
// Each acts on capture, the session's.
void addRecordingCommands(CommandTable& table, WindowCapture& capture);
void addRecordingStatus(std::vector<StatusSource>& sources, const WindowCapture& capture);
