/*
 * Shows or edits the word lists kept in one file: show prints them, while add and remove change
 * one list in memory and save all of them back. RunWords checks the action and the number of
 * arguments before it touches the file, then loads every list, because the save is handed the
 * whole set. Messages from loading become warnings for each action. After them show still prints
 * what was read, but an edit stops.
 */
#include <filesystem>
#include <optional>
#include <string>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/OutputBuffer.h"
#include "cli/RunOptions.h"
#include "core/filters/LookalikeMatcher.h"
#include "core/input/ImportNames.h"
#include "core/input/NameEncoding.h"
#include "core/list/ListFiles.h"
#include "core/list/SerStringArray.h"
#include "core/list/WordLists.h"

namespace fs = std::filesystem;

namespace velkarn::cli {

namespace {

// The result points into lists, so an edit through it is what RunWords later saves. Names must
// match exactly ("Start" is unknown), and an unknown one gives null.
CSerStringArray* ByName(WordLists& lists, std::string_view name) {
    if (name == "start")
        return &lists.m_startWords;
    if (name == "any")
        return &lists.m_anyWords;
    if (name == "end")
        return &lists.m_endWords;
    if (name == "exclude")
        return &lists.m_excludeWords;
    if (name == "watch")
        return &lists.m_watchWords;
    return nullptr;
}

// The heading carries the count, so an empty list still prints a line, such as "# any words: 0".
void PrintList(OutputBuffer& out, std::string_view heading, const CSerStringArray& list) {
    out.Line("# " + std::string(heading) + ": " + std::to_string(list.GetSize()), "\n");
    for (size_t i = 0; i < list.GetSize(); ++i)
        out.Line(list.ItemView(i), "\n");
}

}  // namespace

int RunWords(const CliContext& ctx, const CommandLine& cl) {
    const RunOptions options = RunOptions::Read(cl);
    const std::optional<std::string>& file = options.wordsFile;
    if (cl.operands.empty())
        throw CliError::Usage("words needs show, add or remove");
    const std::string& action = cl.operands[0];
    if (action != "show" && action != "add" && action != "remove")
        throw CliError::Usage("unknown words action '" + action + "' (show, add or remove)");
    if (action == "show" && cl.operands.size() != 1)
        throw CliError::Usage("words show takes no arguments");
    // The action, the list's name and at least one WORD make three operands; the code below reads
    // operands 1 and 2 onward without checking again.
    if (action != "show" && cl.operands.size() < 3)
        throw CliError::Usage("words " + action +
                              " needs a list (start, any, end, exclude or watch) and a WORD");

    const fs::path path = file ? fs::path(*file) : DefaultWordListsPath();
    const std::string shown = file ? *file : path.string();
    WordLists lists;
    const LoadResult loaded = LoadWordLists(path, lists);
    std::error_code ec;
    // Only a file that exists but did not open is an error. With no file there, the command goes
    // on with the lists as they stand. If the existence check itself fails, it gives false and
    // counts as no file.
    if (!loaded.opened && fs::exists(path, ec))
        throw CliError::File("cannot open '" + shown + "'");
    for (const std::string& message : loaded.messages)
        Warn(ctx, shown + ": " + message);

    if (action == "show") {
        OutputBuffer out(ctx.out);
        PrintList(out, "start words", lists.m_startWords);
        PrintList(out, "any words", lists.m_anyWords);
        PrintList(out, "end words", lists.m_endWords);
        // Shown once there are any, so the listing of files without them is as before.
        if (!lists.m_excludeWords.IsEmpty())
            PrintList(out, "exclude words", lists.m_excludeWords);
        if (!lists.m_watchWords.IsEmpty())
            PrintList(out, "watch words", lists.m_watchWords);
        if (!out.Flush())
            throw CliError::File("cannot write standard output");
        // The listing is printed either way; the exit code tells a script that loading gave
        // messages and the listing may be incomplete.
        return loaded.messages.empty() ? kExitOk : kExitFile;
    }

    CSerStringArray* list = ByName(lists, cl.operands[1]);
    if (!list)
        throw CliError::Usage("unknown word list '" + cl.operands[1] +
                              "' (start, any, end, exclude or watch)");
    // Saving what could be read of a damaged file would silently drop the rest.
    if (!loaded.messages.empty())
        throw CliError::File("'" + shown + "' is damaged; it was not changed");

    if (action == "add") {
        // A WORD is taken as the window's Add... button takes typed text: cut
        // at the import separators, each piece added unless already there.
        const auto store = options.settings.OpenStore();
        // A watch word keeps its marks (paypal:2, ups:0+).
        const SeparatorSet seps = list == &lists.m_watchWords
                                      ? DefaultSeparators(*store).Keeping(kWatchWordMarks)
                                      : DefaultSeparators(*store);
        // A word typed where the command line is in the ANSI code page
        // (Windows) comes as Windows-1252.
        std::string converted;
        // Each operand from the third on is a WORD, so one call can add several.
        for (size_t i = 2; i < cl.operands.size(); ++i)
            SplitNames(cl.operands[i], seps, [list, &converted](std::string_view word) {
                list->AddName(NameAsUtf8(word, converted));
                return true;
            });
    } else {
        // Unlike add, this does not cut the operand at separators: it must name one entry whole. A
        // word that is not found only gives a warning; the others are still removed and the exit
        // code stays kExitOk.
        for (size_t i = 2; i < cl.operands.size(); ++i)
            if (!list->RemoveName(cl.operands[i]))
                Warn(ctx, "'" + cl.operands[i] + "' is not in the " + cl.operands[1] + " words");
    }
    // The file is saved even when no list changed. An empty refusal leaves the error message
    // ending after the path.
    std::string refusal;
    if (!SaveWordLists(path, lists, &refusal))
        throw CliError::File("cannot write '" + shown + "'" +
                             (refusal.empty() ? "" : ": " + refusal));
    return kExitOk;
}

}  // namespace velkarn::cli
