/*
 * Passes the command line on; what run returns becomes the exit status.
 */
#include "app/program.h"

int main(int argc, char** argv) { return program::run(argc, argv); }
