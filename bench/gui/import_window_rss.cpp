// The memory of the main window's Import Names... on one file:
//   import_window_rss FILE
// prints the names imported, the resident memory before the import, the peak
// during the process's life and the resident memory once the import is done
// (Linux, /proc/self/status). The file is made beforehand (make_corpus, gzip),
// so that nothing but the window and its import adds to the peak.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/list/WordLists.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/workspace/EngineState.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FileChooser.h"

using namespace velkarn;

namespace {

long StatusKiB(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':')
            value = std::strtol(line + n + 1, nullptr, 10);
    std::fclose(f);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: import_window_rss FILE\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    MemoryProfileStore store;
    EngineState engine;
    WordLists words;
    CMainDlg dlg(engine, words, store);
    dlg.SetProgramFolder(ToPath(dir.path()));
    dlg.show();
    QApplication::processEvents();
    const long before = StatusKiB("VmRSS");
    testing::QueueChooserFile(QString::fromLocal8Bit(argv[1]));
    dlg.OnCommand(res::IDC_IMPORT_NAMES);
    const size_t names = engine.GetCount(ListId::Input);
    std::printf("names %zu\nrss_before_kib %ld\npeak_kib %ld\nrss_done_kib %ld\n", names, before,
                StatusKiB("VmHWM"), StatusKiB("VmRSS"));
    engine.EmptyList(ListId::Input);  // nothing to save when the window goes
    return 0;
}
