/*
 * Reads the inputs, cuts them into names at the separators the settings give, and writes each name
 * on its own line, or ended by a zero byte with -z.
 */
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/InputFiles.h"
#include "cli/OutputBuffer.h"
#include "cli/RunOptions.h"
#include "core/input/ImportNames.h"
#include "core/input/NameReader.h"

namespace velkarn::cli {

int RunSplit(const CliContext& ctx, const CommandLine& cl) {
    const RunOptions options = RunOptions::Read(cl);
    const auto store = options.settings.OpenStore();
    const SeparatorSet seps = DefaultSeparators(*store);
    const InputFiles inputs(ctx, cl.operands, options.form, options.zeroTerminated);

    OutputBuffer out(ctx.out);
    NameReader reader(seps);
    // The length of 1 must be given: a view made from "\0" alone would stop at the zero byte and
    // be empty.
    const std::string_view lineEnd =
        options.zeroTerminated ? std::string_view("\0", 1) : std::string_view("\n");
    inputs.ReadNames(reader, [&out, lineEnd](std::string_view name) { out.Line(name, lineEnd); });
    if (!out.Flush())
        throw CliError::File("cannot write standard output");
    return kExitOk;
}

}  // namespace velkarn::cli
