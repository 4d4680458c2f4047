/*
 * Turns an integer into decimal text, with a minus below zero.
 */
#include "ofUtils.h"

std::string ofToString(int value) { return std::to_string(value); }
