#pragma once

#include <QApplication>
#include <memory>

namespace velkarn {

class ProfileStore;

// The application object: names the settings root, runs the main window and
// ends the program when the window ends.
class CLarkspanApp : public QApplication {
    Q_OBJECT

public:
    CLarkspanApp(int& argc, char** argv);
    ~CLarkspanApp() override;

    // Runs the main window to its end. Always false: the program ends when
    // the window does, without a message loop of the application's own.
    bool InitInstance();

    // The user's settings store of this program.
    ProfileStore& GetProfileStore();

private:
    std::unique_ptr<ProfileStore> m_pStore;
};

}  // namespace velkarn
