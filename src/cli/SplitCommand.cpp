#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/InputFiles.h"
#include "cli/OutputBuffer.h"
#include "cli/SettingsOptions.h"
#include "core/input/ImportNames.h"
#include "core/input/NameReader.h"

namespace velkarn::cli {

int RunSplit(const CliContext& ctx, const CommandLine& cl) {
    SettingsOptions settingsOptions;
    InputForm form = InputForm::Detect;
    for (const Option& opt : cl.options) {
        if (opt.Name() == "--zone")
            form = InputForm::Zone;
        else if (opt.Name() == "--text")
            form = InputForm::Text;
        else
            settingsOptions.Take(opt);
    }
    const auto store = settingsOptions.OpenStore();
    const SeparatorSet seps = DefaultSeparators(*store);
    const InputFiles inputs(ctx, cl.operands, form);

    OutputBuffer out(ctx.out);
    NameReader reader(seps);
    inputs.ReadNames(reader, [&out](std::string_view name) { out.Line(name, "\n"); });
    if (!out.Flush())
        throw CliError::File("cannot write standard output");
    return kExitOk;
}

}  // namespace velkarn::cli
