// The desktop program: parses the command line and runs the game in a window, offscreen or
// headless.
#include "app/Program.h"

int main(int argc, char** argv) {
    return kezo::app::RunProgram(argc, argv);
}
