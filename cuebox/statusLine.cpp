#include "statusLine.h"

#include "ofUtils.h"
#include "settings.h"

std::string statusLine() { return std::string("sending osc messages to") + kTargetHost + ofToString(kCommandPort); }
