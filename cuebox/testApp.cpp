#include "testApp.h"

#include "ofGraphics.h"

void testApp::setup() { ofBackground(40, 100, 40); }

void testApp::draw() {}
