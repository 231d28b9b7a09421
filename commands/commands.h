// The loads and downloads velmora-cli offers, each with its help and its options.
#pragma once

#include "commands/option_helpers.h"
#include "commands/options.h"
#include "data/tdm.h"
#include "documents/document_frame.h"
#include "frame/download_frame.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "sheet/values.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::cli {

// Checks of a command's options that need no database (a usage error is thrown).
using OptionCheck = std::function<void(const CommandLine&)>;

struct LoadCommand {
    std::string name;
    std::string description;
    LoadTemplate templateColumns;  // as the tab lists them, with the load's required columns
    std::vector<OptionHelp> options;
    std::function<RunResult(Tdm&, UserPort&, LoadLog&, const LoadRequest&, const CommandLine&)> run;
    // The tab's own warning before anything opens (an empty path or name), if any.
    std::function<std::optional<std::string>(const LoadRequest&, const CommandLine&)> warning = nullptr;
    // A load from a folder (pictures): CARPETA instead of ARCHIVO, no template, no --log.
    bool takesFolder = false;
    OptionCheck checkOptions = {};
};

struct DownloadCommand {
    std::string name;
    std::string description;
    std::vector<OptionHelp> options;
    std::function<DownloadResult(Tdm&, UserPort&, const CommandLine&)> run;
    // A download into a folder (pictures): CARPETA instead of DESTINO, no target dialog.
    bool takesFolder = false;
    OptionCheck checkOptions = {};
};

// A document import window run from its options (velmora-cli importar DOCUMENTO ARCHIVO).
struct ImportCommand {
    std::string name;
    std::string description;
    std::vector<std::string> labels;  // the window's template and notes
    std::vector<OptionHelp> options;
    // The window shown, its controls set from the options, its load button pressed; every
    // line of its log goes to `line`.
    std::function<documents::ImportResult(Tdm&, UserPort&, const LoadLog::Listener& line, const std::string& path,
                                          const CommandLine&)>
        run;
    OptionCheck checkOptions = {};
    // The help's exit codes when they are not those of a document created and applied.
    std::string exitCodes = {};
};

const std::vector<LoadCommand>& loadCommands();
// False for the loads that commit before their end (the policies, the RFC LCO list):
// "--validar" is a usage error for them.
bool offersDryRun(const LoadCommand& command);
const std::vector<ImportCommand>& importCommands();

const std::vector<DownloadCommand>& downloadCommands();

// The tables of each family, one unit each: article_commands.cpp, partner_commands.cpp,
// policy_commands.cpp (the loads and downloads above join them), document_commands.cpp.
std::vector<LoadCommand> placeLoads();
std::vector<DownloadCommand> placeDownloads();
std::vector<LoadCommand> partnerLoads();
std::vector<DownloadCommand> partnerDownloads();
std::vector<LoadCommand> articleLoads();
std::vector<DownloadCommand> articleDownloads();
std::vector<LoadCommand> articleMasterLoads();
std::vector<LoadCommand> classifierLoads();
std::vector<LoadCommand> keyLoads();
std::vector<DownloadCommand> keyDownloads();
LoadCommand imageLoad();
DownloadCommand imageDownload();
std::vector<LoadCommand> policyLoads();

}  // namespace velmora::cli
