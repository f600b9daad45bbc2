// The new-registrations job in the real main window, offscreen: today's zone
// imported into the input list through Import Names..., yesterday's as the
// reject list, Go, and Go once more with nothing changed:
//   zone_window_bench YESTERDAY TODAY
// prints one line of figures: the input names, the seconds and the peak
// resident memory of each step (the peak is reset before each, Linux's
// /proc/self/clear_refs), the resident memory after the import and the
// output names of each Go. The window's own commands run (OnCommand), with
// the settings store of a new-registrations run: no ignored characters, no
// length bounds that cut names, the delegations of the zone only, qualify at
// the start only. The files are made beforehand (make_registry_zones).
#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core/list/WordLists.h"
#include "core/run/FilterPipeline.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"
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

// The peak from here on is that of the step to come.
void ResetPeak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zone_window_bench YESTERDAY TODAY\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    MemoryProfileStore store;
    using namespace settings;
    store.WriteProfileString(kIgnoreChars.section, kIgnoreChars.name, "");
    store.WriteProfileString(kMinChars.section, kMinChars.name, "1");
    store.WriteProfileString(kMaxChars.section, kMaxChars.name, "255");
    store.WriteProfileInt(kQualifyStartOnly.section, kQualifyStartOnly.name, 1);
    store.WriteProfileInt(kZoneOwners.section, kZoneOwners.name, 1);
    store.WriteProfileString(kRejectList.section, kRejectList.name, argv[1]);
    EngineState engine;
    WordLists words;
    {
        CMainDlg dlg(engine, words, store);
        dlg.SetProgramFolder(ToPath(dir.path()));
        dlg.SetSavesLists(false);
        dlg.show();
        QApplication::processEvents();
        const long start = StatusKiB("VmRSS");

        ResetPeak();
        auto t0 = std::chrono::steady_clock::now();
        testing::QueueChooserFile(QString::fromLocal8Bit(argv[2]));
        dlg.OnCommand(res::IDC_IMPORT_NAMES);
        const double importSeconds = Since(t0);
        const long importPeak = StatusKiB("VmHWM");
        const long afterImport = StatusKiB("VmRSS");
        const size_t names = engine.GetCount(ListId::Input);

        double goSeconds[2] = {};
        long goPeak[2] = {};
        size_t output[2] = {};
        for (int go = 0; go < 2; ++go) {
            ResetPeak();
            t0 = std::chrono::steady_clock::now();
            dlg.OnCommand(res::IDC_GO);
            while (engine.Run().IsBusy()) {
                QApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            dlg.OnTimer(res::IDT_REFRESH);
            goSeconds[go] = Since(t0);
            goPeak[go] = StatusKiB("VmHWM");
            output[go] = engine.GetCount(ListId::Output);
        }
        const long afterRuns = StatusKiB("VmRSS");
        std::printf(
            "names %zu import_s %.2f import_peak_MiB %ld rss_after_import_MiB %ld "
            "bytes_per_name %.1f go1_s %.2f go1_peak_MiB %ld go2_s %.2f go2_peak_MiB %ld "
            "rss_after_runs_MiB %ld output %zu %zu start_MiB %ld\n",
            names, importSeconds, importPeak / 1024, afterImport / 1024,
            names ? static_cast<double>(afterImport - start) * 1024.0 / static_cast<double>(names)
                  : 0.0,
            goSeconds[0], goPeak[0] / 1024, goSeconds[1], goPeak[1] / 1024, afterRuns / 1024,
            output[0], output[1], start / 1024);
        std::fflush(stdout);
    }
    return 0;
}
