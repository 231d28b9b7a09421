// The desktop program from its start to its end: main() is only this call.
#pragma once

namespace velmora {

int runDesktop(int argc, char** argv);

}  // namespace velmora
