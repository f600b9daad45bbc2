#include <iostream>

#include "gui/LarkspanApp.h"
#include "gui/ProgramOptions.h"

int main(int argc, char* argv[]) {
    // Answered before the application object exists: it would need a display.
    if (const std::optional<int> status = velkarn::AnswerProgramOptions(argc, argv, std::cout)) {
        std::cout.flush();
        return *status;
    }
    velkarn::CLarkspanApp app(argc, argv);
    // The application object has taken its own options out of argv.
    app.InitInstance(velkarn::FileOperands(argc, argv));
    return 0;
}
