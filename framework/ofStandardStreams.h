#pragma once

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that the program was
// started without. The window set-up calls it before GLUT connects to the X server:
// otherwise the first descriptors the program opens itself take their numbers, so that the console would read the bytes of
// the X server's connection as typed input and write its prompts into it.
void keepStandardStreamsOpen();
