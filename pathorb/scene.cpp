#include "testApp.h"

// Scene rendering.
void testApp::draw() {}
void testApp::fillCheckerImage() {}
void testApp::uploadCheckerTexture() {}
