#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/filters/FilterSettings.h"
#include "core/input/ImportNames.h"
#include "core/input/InputFile.h"
#include "core/input/InputForm.h"

namespace velkarn {

class ReadCancel;
class ReferenceNames;

// Reads the files of a reject or keep list into one set of names. Each file
// is opened by InputFile and read as an input is (gzip known by its first
// bytes, the encoding by its byte-order mark, text cut at the
// separators, zone files by their first lines, or as the form given), and
// each name cleaned by the run's own cleaning steps and length test, so
// that "WWW.Shop.com" in a list is "shop.com" of the input. A name the
// length test rejects is left out: no input name of that form can pass.
class ReferenceFiles {
public:
    struct Result {
        std::shared_ptr<const ReferenceNames> names;  // null unless the load succeeded
        std::string error;       // "cannot read '<file>': <reason>" when it failed
        bool cancelled = false;  // the progress hook asked to stop
    };

    // Called after each chunk read: the file, its bytes taken so far
    // (compressed ones for gzip data), its size (0 when unknown), and the
    // distinct names so far over all files. Returning false stops the load.
    using ProgressHook =
        std::function<bool(const std::string& file, uint64_t bytes, uint64_t size, uint64_t names)>;

    // The settings of the run the names are for (their lists are not used).
    ReferenceFiles(const FilterSettings& settings, const SeparatorSet& seps,
                   InputForm form = InputForm::Detect);

    void SetProgressHook(ProgressHook hook) { m_progress = std::move(hook); }
    // Zone warnings, "<file>: <message>", once per kind and file.
    void SetWarningHook(std::function<void(const std::string&)> warn) { m_warn = std::move(warn); }
    // A named pipe or a device is refused unless this is set: the window
    // would wait for a writer for ever, while a command line may well be
    // handed a process substitution.
    void AllowPipes(bool allow) { m_bAllowPipes = allow; }
    // Pipes are opened with this, so that another thread can stop a read
    // that waits for a writer: the load then ends as cancelled.
    void SetCancel(const ReadCancel* cancel) { m_cancel = cancel; }
    // The threads a load cleans and adds the names on, the reading one among
    // them; 0 (the default): as many as the CPUs the process may use. The
    // set is the same on any number.
    void SetThreads(unsigned threads) { m_threads = threads; }

    // The union of the names of the files. Fails, naming the file, when one
    // cannot be opened or read, holds broken compressed data, or memory runs out.
    Result Load(const std::vector<std::string>& files) const;

    // Only whether each file could be opened for reading, as Load would open
    // it: the error Load would give for the first that cannot, empty when all can.
    std::string CheckReadable(const std::vector<std::string>& files) const;

private:
    PipePolicy Pipes() const;
    unsigned Threads() const;

    FilterSettings m_settings;
    const SeparatorSet& m_seps;
    InputForm m_form;
    ProgressHook m_progress;
    std::function<void(const std::string&)> m_warn;
    bool m_bAllowPipes = false;
    const ReadCancel* m_cancel = nullptr;
    unsigned m_threads = 0;
};

}  // namespace velkarn
