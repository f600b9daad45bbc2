#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/InputFiles.h"
#include "cli/NameReader.h"
#include "cli/OutputBuffer.h"
#include "cli/SettingsOptions.h"
#include "core/engine/ImportNames.h"

namespace velkarn::cli {

int RunSplit(const CliContext& ctx, const CommandLine& cl) {
    SettingsOptions settingsOptions;
    for (const Option& opt : cl.options)
        settingsOptions.Take(opt);
    const auto store = settingsOptions.OpenStore();
    const SeparatorSet seps = DefaultSeparators(*store);
    const InputFiles inputs(ctx, cl.operands);

    OutputBuffer out(ctx.out);
    NameReader reader(seps);
    inputs.ReadNames(reader, [&out](std::string_view name) { out.Line(name, "\n"); });
    if (!out.Flush())
        throw CliError::File("cannot write standard output");
    return kExitOk;
}

}  // namespace velkarn::cli
