/*
 * Hands the command line to the application object, runs InitInstance and exits with 0.
 */
#include "gui/LarkspanApp.h"

int main(int argc, char* argv[]) {
    velkarn::CLarkspanApp app(argc, argv);
    app.InitInstance();
    return 0;
}
