// rotation: watch a raster picture being rotated pixel by pixel.
#include "application.h"
#include "controlpanel.h"

#include <cstring>

int main(int argc, char **argv)
{
    PrepareWindowSystem();
    TGuardedQApplication qtApplication(argc, argv);
    TApplication application;

    // The start-up show state, as a launcher asks for it on X (the toolkit
    // options -iconic and -maximized); it applies to the drawing window.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-iconic") == 0)
            application.StartupShowState = Qt::WindowMinimized;
        else if (std::strcmp(argv[i], "-maximized") == 0)
            application.StartupShowState = Qt::WindowMaximized;
    }

    CreateProgramWindows();
    application.Run();
    DestroyProgramWindows();
    return 0;
}
