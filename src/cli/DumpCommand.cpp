#include <string>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/OutputBuffer.h"
#include "core/list/SerStringArray.h"
#include "core/storage/Archive.h"

namespace velkarn::cli {

// Prints every list record of the file as the program reads it, into a list
// that keeps duplicates, until the file ends.
int RunDump(const CliContext& ctx, const CommandLine& cl) {
    if (cl.operands.size() != 1)
        throw CliError::Usage(cl.operands.empty() ? "dump needs a FILE" : "dump takes one FILE");
    const std::string& path = cl.operands.front();
    FileSource source(path);
    if (!source.IsOpen())
        throw CliError::File("cannot open '" + path + "'");

    Archive ar(source);
    OutputBuffer out(ctx.out);
    CSerStringArray list(false);
    size_t reported = 0;
    for (int n = 1;; ++n) {
        // A file that ends right after a record holds no more lists.
        const auto rest = ar.RemainingHint();
        if (rest && *rest == 0)
            break;
        list.Load(ar);
        const std::string header = "# list " + std::to_string(n) + ": " +
                                   std::to_string(list.GetSize()) + " names, current " +
                                   std::to_string(list.GetCurrent());
        out.Line(header, "\n");
        for (size_t i = 0; i < list.GetSize(); ++i)
            out.Line(list.ItemView(i), "\n");
        if (ar.Messages().size() > reported) {
            // The record was cut short: the data has ended.
            out.Flush();
            for (; reported < ar.Messages().size(); ++reported)
                Warn(ctx, path + ": " + ar.Messages()[reported]);
            break;
        }
    }
    if (!out.Flush())
        throw CliError::File("cannot write standard output");
    return reported ? kExitFile : kExitOk;
}

}  // namespace velkarn::cli
