// velmora-cli exportar DOCUMENTO DESTINO: the document export windows run from their
// options. They share the shape of the downloads (DESTINO answers the save dialog).
#pragma once

#include "commands/commands.h"

#include <vector>

namespace velmora::cli {

const std::vector<DownloadCommand>& exportCommands();

}  // namespace velmora::cli
