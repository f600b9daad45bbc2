/*
 * Starts from the defaults and lets each option's apply function change them; options without one
 * are passed over.
 */
#include "cli/RunOptions.h"

namespace velkarn::cli {

RunOptions RunOptions::Read(const CommandLine& cl) {
    RunOptions o;
    for (const Option& opt : cl.options)
        if (opt.info->apply)
            opt.info->apply(o, opt);
    return o;
}

}  // namespace velkarn::cli
