// velmora: the desktop program.
#include "app/desktop.h"

int main(int argc, char** argv) { return velmora::runDesktop(argc, argv); }
