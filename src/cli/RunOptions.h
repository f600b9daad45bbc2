#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/InputFiles.h"
#include "cli/SettingsOptions.h"

namespace velkarn::cli {

// What the options of one command line ask for, each option applied in the
// order given by the effect the option table names for it. A command reads
// the fields of the options that apply to it; the parser has already refused
// the others.
struct RunOptions {
    // Throws CliError (usage) for a value an option does not accept.
    static RunOptions Read(const CommandLine& cl);

    SettingsOptions settings;
    std::optional<std::string> wordsFile;
    std::vector<std::string> startWords;
    std::vector<std::string> anyWords;
    std::vector<std::string> endWords;
    std::vector<std::string> excludeWords;
    std::vector<std::string> watchWords;
    std::vector<std::string> watchLists;
    std::vector<std::string> rejectLists;  // beside the files the settings name
    std::vector<std::string> keepLists;
    bool exportText = false;
    std::optional<std::string> saveLists;
    bool stats = false;
    bool statsJson = false;                // --stats=json
    std::optional<std::string> statsFile;  // --stats-file FILE
    bool jsonl = false;                    // --jsonl
    bool explain = false;                  // --explain
    InputForm form = InputForm::Detect;
    bool column = false;          // --column: every input a CSV or TSV file
    bool zeroTerminated = false;  // -z: names apart by zero bytes, in and out
    // The stages a cluster runs: --stage=test|dedup, the block's place in the
    // whole input, and --names for the dedup stage.
    std::optional<std::string> stage;
    std::optional<std::string> blockOffset;
    std::optional<std::string> inputNumber;
    bool stageNames = false;
};

}  // namespace velkarn::cli
