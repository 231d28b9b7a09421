/*
 * Joins each family's load and download tables into the two lists velmora-cli offers. Each list is
 * built on its first call and kept for the rest of the run, and offersDryRun decides which loads
 * accept a dry run.
 */
#include "commands/commands.h"

namespace velmora::cli {

bool offersDryRun(const LoadCommand& command) {
    // rfind from position 0 matches only at the start, so this is a prefix test: "politica-x" is a
    // policy load and "x-politica-" is not.
    const bool policy = command.name.rfind("politica-", 0) == 0;
    return !policy && command.name != "rfc-lco";
}

namespace {

// The tables of every tab, one after the other.
template <typename Command>
std::vector<Command> joined(std::initializer_list<std::vector<Command>> tables) {
    std::vector<Command> commands;
    for (const std::vector<Command>& table : tables) commands.insert(commands.end(), table.begin(), table.end());
    return commands;
}

}  // namespace

const std::vector<LoadCommand>& loadCommands() {
    static const std::vector<LoadCommand> commands =
        joined<LoadCommand>({placeLoads(), articleLoads(), articleMasterLoads(), classifierLoads(), keyLoads(),
                             {imageLoad()}, partnerLoads(), policyLoads()});
    return commands;
}

const std::vector<DownloadCommand>& downloadCommands() {
    static const std::vector<DownloadCommand> commands =
        joined<DownloadCommand>(
        {placeDownloads(), articleDownloads(), keyDownloads(), {imageDownload()}, partnerDownloads()});
    return commands;
}

}  // namespace velmora::cli
