/*
 * Passes the arguments after the program's name on; the command's result becomes the exit status.
 */
#include "demos/demo_command.h"

int main(int argc, char** argv) { return runOmpDemos({argv + 1, argv + argc}); }
