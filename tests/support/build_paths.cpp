/*
 * Defines each declared path from macros given to this file's compile alone; fixtures and
 * testTemplates add a fixed subfolder to the source or build folder.
 */
#include "tests/support/build_paths.h"

namespace velmora::test::paths {

const char* const source = VELMORA_PATH_SOURCE;
const char* const fixtures = VELMORA_PATH_SOURCE "/tests/fixtures";
const char* const cli = VELMORA_PATH_CLI;
const char* const cliFolder = VELMORA_PATH_CLI_FOLDER;
const char* const app = VELMORA_PATH_APP;
const char* const desktopDriver = VELMORA_PATH_DESKTOP_DRIVER;
const char* const testTemplates = VELMORA_PATH_BUILD "/test-templates";

}  // namespace velmora::test::paths
