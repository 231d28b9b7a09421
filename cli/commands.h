// The loads and downloads velmora-cli offers, each with its help and its options.
#pragma once

#include "cli/options.h"
#include "data/tdm.h"
#include "frame/download_frame.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora::cli {

struct OptionHelp {
    std::string name;  // "--encabezados"
    std::string text;  // the tab's own words
    bool takesValue = false;
    bool required = false;  // a run without it is a usage error
};

// Checks of a command's options that need no database (a usage error is thrown).
using OptionCheck = std::function<void(const CommandLine&)>;

struct LoadCommand {
    std::string name;
    std::string description;
    std::vector<std::string> templateColumns;  // as the tab lists them
    std::vector<OptionHelp> options;
    std::function<RunResult(Tdm&, UserPort&, LoadLog&, const LoadRequest&, const CommandLine&)> run;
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

const std::vector<LoadCommand>& loadCommands();
const std::vector<DownloadCommand>& downloadCommands();

}  // namespace velmora::cli
