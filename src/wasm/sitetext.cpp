// Prints the text that the page shows from the core, a string a line: the
// two lines "Draw" writes into the picture, the window titles and the
// entry's text at the start. scripts/build-web cuts the bundled fonts down
// to these characters and the page's own; built with emcc and run under
// Node.js at build time.
#include "core/command.h"
#include "core/startup.h"

#include <cstdio>

int main()
{
    using namespace rotation;
    for (const char *text : {kFirstLine, kSecondLine, kControlPanelTitle, kDrawingWindowTitle, kStartEntry})
        std::puts(text);
}
